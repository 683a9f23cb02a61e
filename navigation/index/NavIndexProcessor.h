#pragma once
// Seeks answered from the filter's own index (built or loaded): for each
// stream with entries, the entry at the start target, the group of pictures
// that holds it and the entries around the stop fill the stream's seek
// result as the scan-based calculators do (start, target and stop
// positions, the seek-position list the first-sample gate consumes, the
// forced time mapping). Navigable streams without entries are then sought
// by a scan from the video start position.
//
// Runs under the navigation lock; the index streams do not change while a
// seek runs (loads hand entries over under the same lock).

#include "navigation/NavSeekPosition.h"
#include "platform/Platform.h"

#include <cstdint>
#include <functional>

namespace DMX {

class SRRoot;

class NavIndexProcessor {
public:
    // Seek-position time of a picture that is decoded but not shown.
    static constexpr int64_t kHidden = -1'000'000'000;
    // The forced mapping marker: the next sample maps whatever its time.
    static constexpr int64_t kMapNext = 0x3FFFFFFFFFFFFFFF;
    // Byte-position target conversion for the scan of streams without entries.
    static constexpr uint32_t kScanFrameDuration = 333333;
    static constexpr uint32_t kScanBitRate = 3'000'000;

    // The scan of every stream from a byte-unit target (the scan processor's
    // Seek over the registry and the navigation parser).
    using ScanSeek = std::function<HRESULT(const NavSeekPosition& target)>;

    // registry: the filter's stream registry (not owned).
    explicit NavIndexProcessor(SRRoot* registry);
    NavIndexProcessor(const NavIndexProcessor&) = delete;
    NavIndexProcessor& operator=(const NavIndexProcessor&) = delete;
    virtual ~NavIndexProcessor() = default;

    // The filter has an index of its own.
    void SetIndexed(bool indexed) { indexed_ = indexed; }
    bool IsIndexed() const { return indexed_; }

    // start and stop with every unit's form filled; the unit of start says
    // frames or time. S_OK; E_FAIL when a frame target or a stream's target
    // has no entry, or when a navigable stream without entries has no video
    // stream with entries to scan from; a failing scan's result. scan may
    // be empty when every navigable stream has entries.
    HRESULT SeekWithIndex(const NavSeekPosition& start, const NavSeekPosition& stop, const ScanSeek& scan);

    // Time reverse stepping has accumulated (100 ns); a scan-based seek
    // clears it.
    int64_t SteppingTime() const { return steppingTime_; }

private:
    SRRoot* registry_;
    int64_t steppingTime_ = 0;
    bool indexed_ = false;
};

}  // namespace DMX
