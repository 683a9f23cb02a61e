#pragma once
// Seeks answered from an index. With the filter's own index (built or
// loaded): for each
// stream with entries, the entry at the start target, the group of pictures
// that holds it and the entry shown at the stop fill the stream's seek
// result as the scan-based seek does (start, target and stop positions:
// the stream ends with the stop entry and all stored before it; the
// seek-position list the first-sample gate consumes, the forced time
// mapping). Navigable streams without entries are then sought
// by a scan from the video start position. With a host's index handed in
// through IIndexConfig: the record at the target, backed up to the nearest
// random-access picture, gives the byte position the scan starts from, and
// reverse play steps back one random-access group at a time.
//
// Aggregated by the navigation manager (its outer unknown is the filter's).
// SetIndex and HasNoIndex run on the host's thread: the host's object is
// read outside every lock and swapped in under the navigation lock. Seeks
// and StepBack run under the navigation lock; the index streams do not
// change while a seek runs (loads hand entries over under the same lock).

#include "navigation/IIndexConfig.h"
#include "navigation/NavSeekPosition.h"
#include "navigation/Naw_SEEK_POSITION.h"
#include "navigation/index/NavIndex.h"
#include "platform/DShow.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>

namespace DMX {

class SRRoot;

class NavIndexProcessor : public CUnknown, public IIndexConfig {
public:
    // Seek-position time of a picture that is decoded but not shown.
    static constexpr int64_t kHidden = Naw_SEEK_POSITION::kHidden;
    // The forced mapping marker: the next sample maps whatever its time.
    static constexpr int64_t kMapNext = 0x3FFFFFFFFFFFFFFF;
    // Byte-position target conversion for the scan of streams without entries.
    static constexpr uint32_t kScanFrameDuration = 333333;
    static constexpr uint32_t kScanBitRate = 3'000'000;

    // The scan of every stream from a byte-unit target (the scan processor's
    // Seek over the registry and the navigation parser).
    using ScanSeek = std::function<HRESULT(const NavSeekPosition& target)>;

    // The owner's duration: (duration, from an index); INT64_MAX unknown.
    using DurationSink = std::function<void(int64_t duration, bool fromIndex)>;
    using RecordList = std::deque<NavIndexRecord>;

    // registry: the filter's stream registry (not owned); outer: the
    // filter's unknown (null: stand-alone); navigationLock: taken to swap a
    // host's index in (may be null); duration: told every index change.
    explicit NavIndexProcessor(SRRoot* registry, LPUNKNOWN outer = nullptr, CCritSec* navigationLock = nullptr,
                               DurationSink duration = nullptr);
    NavIndexProcessor(const NavIndexProcessor&) = delete;
    NavIndexProcessor& operator=(const NavIndexProcessor&) = delete;
    ~NavIndexProcessor() override;

    DECLARE_IUNKNOWN
    // IIndexConfig only; everything else (IUnknown too) E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;
    // A failed read of the object's stream drops it (no index) and gives
    // E_FAIL.
    HRESULT STDMETHODCALLTYPE SetIndex(IUnknown* index) override;
    HRESULT STDMETHODCALLTYPE HasNoIndex() override;

    // The filter has an index of its own; tells the owner the registry's
    // duration (from the index) or an unknown one.
    void SetIndexed(bool indexed);
    bool IsIndexed() const { return indexed_; }
    // Drops the host's object; its stream and sizes stay (the reset of the
    // navigation manager).
    void ReleaseIndex();

    // With the filter's own index: SeekWithIndex. With a host's index: the
    // scan from the target record's position; the current entry becomes
    // the random-access picture's. E_FAIL when no stream is the host
    // index's stream or no record is found.
    HRESULT Seek(const NavSeekPosition& start, const NavSeekPosition& stop, const ScanSeek& scan);
    // Reverse play through the host's index: the group before the current
    // entry becomes the host stream's seek result. S_FALSE when nothing is
    // before it (or no host object is set), E_FAIL when the stream or the
    // group is missing.
    HRESULT StepBack();
    uint32_t CurrentEntry() const { return currentEntry_; }
    // A host's index is set.
    bool HasHostIndex() const { return outsideSet_; }
    // The position of the first I record after the current entry in the
    // host's index (where the current group ends), else INT64_MAX.
    int64_t CurrentGroupEnd() const;

    // start and stop with every unit's form filled; the unit of start says
    // frames or time. S_OK; E_FAIL when a frame target or a stream's target
    // has no entry, or when a navigable stream without entries has no video
    // stream with entries to scan from; a failing scan's result. scan may
    // be empty when every navigable stream has entries.
    HRESULT SeekWithIndex(const NavSeekPosition& start, const NavSeekPosition& stop, const ScanSeek& scan);

    // Time reverse stepping has accumulated (100 ns); a scan-based seek
    // clears it.
    int64_t SteppingTime() const { return steppingTime_; }

    // The records around r: backwards up to the second record of type
    // randomAccess, forwards up to the third I record; both stop at an
    // absent record.
    static void CollectAround(const NavIndex& index, const NavIndexRecord& r, RecordList& list,
                              uint32_t randomAccess);
    // The record of the greatest time (number) not above the target among
    // the list's numbers in order, from the smallest; the smallest number's
    // when the target lies before it, the largest number's when beyond;
    // null for an empty list.
    static const NavIndexRecord* FindRecordByTime(const RecordList& list, int64_t t);
    static const NavIndexRecord* FindRecordByNumber(const RecordList& list, int64_t n);
    // Erases the records before the nearest record of type randomAccess at
    // or before p (walking the numbers down from p's).
    static void DropBeforeRandomAccess(RecordList& list, const NavIndexRecord* p, uint32_t randomAccess);

private:
    HRESULT SeekOutside(const NavSeekPosition& start, const ScanSeek& scan);
    void TellDuration(int64_t duration, bool fromIndex) const;

    SRRoot* registry_;
    CCritSec* navigationLock_;
    DurationSink duration_;
    NavIndex outside_;
    uint32_t currentEntry_ = 0;
    int64_t steppingTime_ = 0;
    // Read by HasNoIndex on the host's thread.
    std::atomic<bool> indexed_{false};
    std::atomic<bool> outsideSet_{false};
};

}  // namespace DMX
