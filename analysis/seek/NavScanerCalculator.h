#pragma once
// A seek calculator turns a seek target into the byte position where its
// stream must be read again and the pictures to skip or show after the seek,
// asking for byte ranges to be scanned while the units it needs are missing.
//
// CalculateScanRange and CalculateScanRangeAt answer 0 (scan [start, end)
// and call again), 1 (the stream's seek result is written, or nothing is to
// be done) or a negative HRESULT. This base, the calculator of a stream that
// is not navigated, never asks for a scan and writes nothing.
//
// The caller (the scan processor) parses every range asked for before the
// next call, and nothing else changes the collection or the seek result
// during a computation. No lock of its own.

#include "analysis/NavCollection.h"
#include "navigation/NavSeekPosition.h"
#include "navigation/SRRootSettings.h"
#include "platform/Platform.h"

#include <cstdint>
#include <limits>

namespace DMX {

class SRStream;
struct SRSeekResult;

class NavScanerCalculator {
public:
    static constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

    NavScanerCalculator() = default;
    NavScanerCalculator(const NavScanerCalculator&) = delete;
    NavScanerCalculator& operator=(const NavScanerCalculator&) = delete;
    virtual ~NavScanerCalculator() = default;

    // The target of the next CalculateScanRange calls.
    virtual void SetSeekPosition(const NavSeekPosition& /*target*/) {}
    // Forgets the state of reverse-play stepping.
    virtual void Reset() {}
    virtual HRESULT CalculateScanRange(int64_t* /*start*/, int64_t* /*end*/) { return S_FALSE; }
    // For a follower: the target is the byte position and time (100 ns, the
    // largest value when unknown) that the leading stream's result yielded.
    virtual HRESULT CalculateScanRangeAt(int64_t* /*start*/, int64_t* /*end*/, int64_t /*position*/,
                                         int64_t /*time*/) {
        return S_FALSE;
    }

    const NavSeekPosition& GetTarget() const { return target_; }

protected:
    // owner: the stream whose seek result the calculator writes; units: its
    // collection. Neither is owned.
    NavScanerCalculator(SRStream* owner, NavCollection* units) : owner_(owner), units_(units) {}

    // The registry's settings; a private default record while the owner is
    // not yet in a registry.
    SRRootSettings& Settings();
    SRSeekResult& Result();
    // The start time of the owner's program, kNone when unknown.
    int64_t ProgramStartTime() const;
    // Copies the last asked range out.
    void CopyScanRange(int64_t* start, int64_t* end) const {
        *start = scanStart_;
        *end = scanEnd_;
    }
    void SetScanRange(int64_t start, int64_t end) {
        scanStart_ = start;
        scanEnd_ = end;
    }

    // The range the last call asked for; kNone as the end: up to the end of
    // the data.
    int64_t scanStart_ = kNone;
    int64_t scanEnd_ = kNone;
    SRStream* owner_ = nullptr;
    NavCollection* units_ = nullptr;
    NavSeekPosition target_;

private:
    SRRootSettings detachedSettings_;
};

}  // namespace DMX
