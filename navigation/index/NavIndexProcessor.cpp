#include "navigation/index/NavIndexProcessor.h"

#include "navigation/SRRoot.h"
#include "navigation/SRStream.h"
#include "navigation/TimeLine.h"
#include "navigation/index/GOPBase.h"
#include "navigation/index/IDXStreamBase.h"
#include "navigation/index/NavIDXIndexStream.h"

#include <algorithm>
#include <list>
#include <map>
#include <mutex>

namespace DMX {

namespace {

// One stream's seek result from its index view: the start entry s and its
// group A.
struct StreamSeek {
    const NavIDXIndexStream& view;
    SRSeekResult& result;
    const IDXIndexEntry& start;
    const GOPBase& a;
    int32_t startIndex;
    int32_t count;
    // The entry decoding starts at.
    int32_t decodeFrom;
    // Time 0 of the segment for this stream.
    int64_t origin;

    // Entries before the group's first picture in display order whose
    // decoding starts inside the group's bytes: read, not shown.
    void AppendLeading() const {
        const int64_t first = a.GetPicture(0)->position;
        int32_t k = startIndex;
        while (k != 0 && view.GetEntry(k)->GetPosition() >= first) {
            --k;
        }
        const int64_t shown = a.GetFirstInDisplayOrder()->time;
        for (int32_t j = k + 1; j < count; ++j) {
            const IDXIndexEntry* entry = view.GetEntry(j);
            if (entry->GetTime() >= shown) {
                break;
            }
            result.seekPositions.emplace_back(entry->GetPosition(), NavIndexProcessor::kHidden);
        }
    }

    // The time of the first frame read from the group's first bytes: the
    // earliest entry that shares its packet (audio packets carry several
    // frames, and the packet's timestamp is its first frame's).
    int64_t FirstReadTime() const {
        const int64_t first = a.GetPicture(0)->position;
        int32_t k = decodeFrom;
        while (k > 0) {
            const IDXIndexEntry* before = view.GetEntry(k - 1);
            if (before == nullptr || before->GetPosition() != first) {
                break;
            }
            --k;
        }
        const IDXIndexEntry* entry = view.GetEntry(k);
        return entry != nullptr && entry->GetPosition() == first ? entry->GetTime() : a.GetPicture(0)->time;
    }

    // The group's pictures in decode order up to the stream's stop, timed
    // from the origin (the gate holds the stream until its list is used
    // up: a group running past the stop would hold it there).
    void AppendGroup() const {
        for (int32_t i = 0; i < a.GetPictureCount(); ++i) {
            const PictureBase& picture = *a.GetPicture(i);
            if (!TimeLine::IsNone(result.stopPosition) && picture.position > result.stopPosition) {
                break;
            }
            result.seekPositions.emplace_back(picture.position, TimeLine::Subtract(picture.time, origin));
        }
    }

    // The stream ends with the stop entry and everything stored before it:
    // one byte before the next picture in decode order (the nearest later
    // position among the entries around it; display order is close to
    // decode order). None when nothing is stored after it.
    void SetStop(int32_t stopIndex) const {
        const int64_t at = view.GetEntry(stopIndex)->GetPosition();
        const int32_t low = std::max(stopIndex - NavIDXIndexStream::kWindow, 0);
        const int32_t high = stopIndex > count - 1 - NavIDXIndexStream::kWindow ? count - 1
                                                                                : stopIndex + NavIDXIndexStream::kWindow;
        int64_t next = TimeLine::kNone;
        for (int32_t k = low; k <= high; ++k) {
            const int64_t position = view.GetEntry(k)->GetPosition();
            if (position > at && position < next) {
                next = position;
            }
        }
        result.stopPosition = TimeLine::IsNone(next) ? TimeLine::kNone : next - 1;
    }
};

// Stored distances reach back to the key picture before the previous group
// for every B picture (the index cannot tell a leading one). A picture
// shown after a later picture where decoding restarts (distance 0) needs
// only that picture's group: that picture's entry, else -1.
int32_t RestartBefore(const NavIDXIndexStream& view, int32_t s) {
    const IDXIndexEntry* target = view.GetEntry(s);
    const int64_t first = std::max<int64_t>(int64_t{s} - target->GetDistance(), 0);
    for (int32_t j = s; j > first; --j) {
        const IDXIndexEntry* entry = view.GetEntry(j);
        if (entry->GetDistance() == 0 && entry->GetNumber() <= target->GetNumber()) {
            return j;
        }
    }
    return -1;
}

}  // namespace

NavIndexProcessor::NavIndexProcessor(SRRoot* registry, LPUNKNOWN outer, CCritSec* navigationLock,
                                     DurationSink duration)
    : CUnknown("NavIndexProcessor", outer),
      registry_(registry),
      navigationLock_(navigationLock),
      duration_(std::move(duration)) {}

NavIndexProcessor::~NavIndexProcessor() = default;

HRESULT STDMETHODCALLTYPE NavIndexProcessor::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IIndexConfig)) {
        return GetInterface(static_cast<IIndexConfig*>(this), object);
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

void NavIndexProcessor::TellDuration(int64_t duration, bool fromIndex) const {
    if (duration_) {
        duration_(duration, fromIndex);
    }
}

HRESULT STDMETHODCALLTYPE NavIndexProcessor::SetIndex(IUnknown* index) {
    // The host's entries are read outside every lock.
    NavIndex next;
    const bool read = next.SetIndex(index);
    if (!read) {
        next.Release();
    }
    const bool set = read && next.HasObject();
    {
        std::unique_ptr<CAutoLock> lock(navigationLock_ != nullptr ? new CAutoLock(navigationLock_) : nullptr);
        outside_.Swap(next);
        outsideSet_ = set;
        currentEntry_ = 0;
        steppingTime_ = 0;
    }
    // next now holds the old object and releases it here, outside the lock.
    TellDuration(set ? outside_.GetDuration() : TimeLine::kNone, set);
    return read ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE NavIndexProcessor::HasNoIndex() {
    return outsideSet_ || indexed_ ? 0 : 1;
}

void NavIndexProcessor::SetIndexed(bool indexed) {
    indexed_ = indexed;
    if (indexed && registry_ != nullptr) {
        TellDuration(registry_->Settings().duration, true);
    } else {
        TellDuration(TimeLine::kNone, false);
    }
}

void NavIndexProcessor::ReleaseIndex() {
    outside_.Release();
    outsideSet_ = false;
}

HRESULT NavIndexProcessor::Seek(const NavSeekPosition& start, const NavSeekPosition& stop, const ScanSeek& scan) {
    if (indexed_) {
        return SeekWithIndex(start, stop, scan);
    }
    return SeekOutside(start, scan);
}

HRESULT NavIndexProcessor::SeekOutside(const NavSeekPosition& start, const ScanSeek& scan) {
    SRStream* stream = registry_ == nullptr ? nullptr : registry_->FindStream(outside_.GetStreamId());
    if (stream == nullptr || !outside_.HasObject()) {
        return E_FAIL;
    }
    const uint32_t randomAccess = stream->kind == SRStreamKind_H264 ? NavIndexPicture_IDR : NavIndexPicture_I;
    const bool frames = start.unit == NavTimeUnit_Frame;
    const int64_t t = std::clamp<int64_t>(start.time, 0, std::max<int64_t>(outside_.GetDuration(), 0));
    const int64_t n = std::clamp<int64_t>(start.frameNumber, 0,
                                          static_cast<int64_t>(std::min<uint64_t>(outside_.GetLastFrameNumber(),
                                                                                  INT64_MAX)));
    const NavIndexRecord r = frames ? outside_.FindByNumber(static_cast<uint64_t>(n)) : outside_.FindByTime(t);
    RecordList list;
    if (r.Exists()) {
        CollectAround(outside_, r, list, randomAccess);
    }
    const NavIndexRecord* p = frames ? FindRecordByNumber(list, n) : FindRecordByTime(list, t);
    if (p == nullptr) {
        return E_FAIL;
    }
    const int64_t position = p->position;
    DropBeforeRandomAccess(list, p, randomAccess);
    NavSeekPosition target;
    target.unit = NavTimeUnit_Byte;
    target.bytePosition = position;
    target.ConvertUnits(stream->GetFrameDuration(), kScanBitRate);
    if (!scan) {
        return E_FAIL;
    }
    const HRESULT hr = scan(target);
    if (FAILED(hr)) {
        return hr;
    }
    currentEntry_ = list.front().index;
    steppingTime_ = 0;
    return S_OK;
}

void NavIndexProcessor::CollectAround(const NavIndex& index, const NavIndexRecord& r, RecordList& list,
                                      uint32_t randomAccess) {
    int seen = r.pictureType == randomAccess ? 1 : 0;
    for (uint32_t i = r.index; i-- > 0 && seen < 2;) {
        NavIndexRecord record = index.GetEntry(i);
        if (!record.Exists()) {
            break;
        }
        seen += record.pictureType == randomAccess ? 1 : 0;
        list.push_front(std::move(record));
    }
    int intra = 0;
    for (uint64_t i = r.index; i < index.GetEntryCount() && intra < 3; ++i) {
        NavIndexRecord record = index.GetEntry(static_cast<uint32_t>(i));
        if (!record.Exists()) {
            break;
        }
        intra += record.pictureType == NavIndexPicture_I ? 1 : 0;
        list.push_back(std::move(record));
    }
}

namespace {

// The first record of each number in the list, by number; the smallest
// number's is the last record that has it.
template <typename KeyOf>
const NavIndexRecord* FindRecord(const NavIndexProcessor::RecordList& list, int64_t target, KeyOf keyOf) {
    if (list.empty()) {
        return nullptr;
    }
    std::map<uint32_t, const NavIndexRecord*> byNumber;
    for (const NavIndexRecord& record : list) {
        byNumber.emplace(record.number, &record);
    }
    const NavIndexRecord* previous = nullptr;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->number == byNumber.begin()->first) {
            previous = &*it;
            break;
        }
    }
    // A target before the first number's key answers the first, not the last.
    if (keyOf(*previous) >= target) {
        return previous;
    }
    for (auto it = std::next(byNumber.begin()); it != byNumber.end(); ++it) {
        const NavIndexRecord* record = it->second;
        if (keyOf(*previous) <= target && target < keyOf(*record)) {
            return previous;
        }
        previous = record;
    }
    return previous;
}

}  // namespace

const NavIndexRecord* NavIndexProcessor::FindRecordByTime(const RecordList& list, int64_t t) {
    return FindRecord(list, t, [](const NavIndexRecord& r) { return r.time; });
}

const NavIndexRecord* NavIndexProcessor::FindRecordByNumber(const RecordList& list, int64_t n) {
    return FindRecord(list, n, [](const NavIndexRecord& r) { return int64_t{r.number}; });
}

void NavIndexProcessor::DropBeforeRandomAccess(RecordList& list, const NavIndexRecord* p, uint32_t randomAccess) {
    const auto at = [&list](const NavIndexRecord* record) {
        return std::find_if(list.begin(), list.end(), [record](const NavIndexRecord& r) { return &r == record; });
    };
    if (p == nullptr) {
        return;
    }
    if (p->pictureType == randomAccess) {
        list.erase(list.begin(), at(p));
        return;
    }
    for (int64_t number = int64_t{p->number} - 1; number >= 0; --number) {
        const auto record = std::find_if(list.begin(), list.end(), [number](const NavIndexRecord& r) {
            return int64_t{r.number} == number;
        });
        if (record == list.end()) {
            return;
        }
        if (record->pictureType == randomAccess) {
            list.erase(list.begin(), record);
            return;
        }
    }
}

int64_t NavIndexProcessor::CurrentGroupEnd() const {
    for (uint64_t i = uint64_t{currentEntry_} + 1; i < outside_.GetEntryCount(); ++i) {
        const NavIndexRecord record = outside_.GetEntry(static_cast<uint32_t>(i));
        if (!record.Exists()) {
            break;
        }
        if (record.pictureType == NavIndexPicture_I) {
            return record.position;
        }
    }
    return TimeLine::kNone;
}

HRESULT NavIndexProcessor::StepBack() {
    // Without an object there is nothing to step back through.
    if (!outside_.HasObject()) {
        return S_FALSE;
    }
    SRStream* stream = registry_ == nullptr ? nullptr : registry_->FindStream(outside_.GetStreamId());
    if (stream == nullptr) {
        return E_FAIL;
    }
    if (currentEntry_ == 0) {
        return S_FALSE;
    }
    SRSeekResult& result = stream->seekResult;
    result.seekPositions.clear();
    const NavIndexRecord current = outside_.GetEntry(currentEntry_);
    const int64_t endPosition = current.Exists() ? current.position : TimeLine::kNone;

    const uint32_t before = currentEntry_ - 1;
    uint32_t first = before;
    while (first > 0) {
        const NavIndexRecord record = outside_.GetEntry(first);
        if (!record.Exists() || record.pictureType == NavIndexPicture_I) {
            break;
        }
        --first;
    }
    std::vector<NavIndexRecord> group;
    for (uint64_t i = first; i < outside_.GetEntryCount(); ++i) {
        NavIndexRecord record = outside_.GetEntry(static_cast<uint32_t>(i));
        if (!record.Exists() || (i > first && record.pictureType == NavIndexPicture_I)) {
            break;
        }
        group.push_back(std::move(record));
    }
    if (group.empty()) {
        return E_FAIL;
    }
    const NavIndexRecord& head = group.front();
    result.startPosition = head.position;
    const NavIndexRecord after = outside_.GetEntry(head.index + 1);
    result.endPosition = after.Exists() ? after.position : endPosition;
    result.groupStartPosition = head.position;
    currentEntry_ = head.index;
    result.seekPositions.emplace_back(head.position, steppingTime_);

    const NavIndexRecord& earliest =
        *std::min_element(group.begin(), group.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    int64_t longest = 0;
    for (const NavIndexRecord& record : group) {
        longest = std::max(longest, TimeLine::Subtract(record.time, earliest.time));
    }
    steppingTime_ = TimeLine::Add(steppingTime_, longest);
    return S_OK;
}

HRESULT NavIndexProcessor::SeekWithIndex(const NavSeekPosition& start, const NavSeekPosition& stop,
                                         const ScanSeek& scan) {
    if (registry_ == nullptr) {
        return E_FAIL;
    }
    int64_t t0 = start.time;
    int64_t t1 = stop.time;
    bool end = false;
    int64_t scanTarget = TimeLine::kNone;
    bool missing = false;
    std::list<SRStream*> streams;
    registry_->GetStreams(streams);

    if (start.unit == NavTimeUnit_Frame) {
        for (SRStream* stream : streams) {
            const NavIDXIndexStream view(stream->GetIndexStream());
            if (!view.IsValid() || !stream->IsVideo()) {
                continue;
            }
            const IDXIndexEntry* first = view.GetEntry(view.FindIndexByNumber(start.frameNumber));
            if (first == nullptr) {
                return E_FAIL;
            }
            t0 = first->GetTime();
            end = stop.frameNumber >= int64_t{view.GetCount()} - 1;
            const IDXIndexEntry* last = view.GetEntry(view.FindIndexByNumber(stop.frameNumber));
            if (last == nullptr) {
                return E_FAIL;
            }
            t1 = TimeLine::Add(last->GetTime(), view.GetAverageDuration());
            break;
        }
    }

    int64_t videoOrigin = TimeLine::kNone;
    for (SRStream* stream : streams) {
        const NavIDXIndexStream view(stream->GetIndexStream());
        if (stream->IsVideo() && view.IsValid()) {
            if (const IDXIndexEntry* entry = view.GetEntry(view.FindIndexByTime(t0)); entry != nullptr) {
                videoOrigin = entry->GetTime();
                break;
            }
        }
    }

    for (SRStream* stream : streams) {
        const NavIDXIndexStream view(stream->GetIndexStream());
        if (!view.IsValid()) {
            missing = missing || stream->IsNavigable();
            continue;
        }
        const int32_t s = view.FindIndexByTime(t0);
        const int32_t e = view.FindIndexByTime(t1);
        // The entry shown at the stop (a frame stop's time is the frame
        // after the stop frame).
        const int32_t last = start.unit == NavTimeUnit_Frame ? view.FindIndexByTime(TimeLine::Subtract(t1, 1)) : e;
        if (s < 0 || e < 0 || last < 0) {
            return E_FAIL;
        }
        // A stop past the last entry (the default stop, the duration) ends
        // the stream there: its last picture is shown.
        const bool toTheEnd = end || s == e || t1 > view.GetMaxTime();
        GOPBase a;
        const int32_t restart = RestartBefore(view, s);
        const HRESULT hr = view.BuildGop(restart >= 0 ? restart : s, a);
        if (FAILED(hr)) {
            return hr;
        }
        if (a.GetPictureCount() == 0) {
            continue;
        }
        SRSeekResult& result = stream->seekResult;
        result.Reset();
        const int32_t from =
            restart >= 0 ? restart
                         : static_cast<int32_t>(std::max<int64_t>(int64_t{s} - view.GetEntry(s)->GetDistance(), 0));
        // Every stream is timed from the video picture at the target, as
        // the scan's are; without video from its own entry at the target.
        const int64_t origin = TimeLine::IsNone(videoOrigin) ? view.GetEntry(s)->GetTime() : videoOrigin;
        const StreamSeek seek{view, result, *view.GetEntry(s), a, s, view.GetCount(), from, origin};
        if (stream->IsVideo()) {
            scanTarget = seek.start.GetPosition();
        }
        result.targetPosition = seek.start.GetPosition();
        result.startPosition = a.GetPicture(0)->position;
        if (!toTheEnd) {
            seek.SetStop(last);
        }
        seek.AppendLeading();
        seek.AppendGroup();
        result.referenceTime = kMapNext;
        // The first sample read maps to its own time from the origin.
        result.referenceOffset = TimeLine::Subtract(seek.origin, seek.FirstReadTime());
        result.segmentLength = TimeLine::Subtract(t1, t0);
    }

    if (missing) {
        if (TimeLine::IsNone(scanTarget) || !scan) {
            return E_FAIL;
        }
        // The scan seeks every stream; those with entries keep the index's
        // result.
        std::vector<std::pair<SRStream*, SRSeekResult>> kept;
        for (SRStream* stream : streams) {
            if (NavIDXIndexStream(stream->GetIndexStream()).IsValid()) {
                kept.emplace_back(stream, stream->seekResult);
            }
        }
        NavSeekPosition target;
        target.unit = NavTimeUnit_Byte;
        target.bytePosition = scanTarget;
        target.ConvertUnits(kScanFrameDuration, kScanBitRate);
        const HRESULT hr = scan(target);
        if (FAILED(hr)) {
            return hr;
        }
        for (auto& [stream, result] : kept) {
            stream->seekResult = std::move(result);
        }
        steppingTime_ = 0;
    }
    return S_OK;
}

}  // namespace DMX
