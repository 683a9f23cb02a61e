#include "navigation/index/NavIndexProcessor.h"

#include "navigation/SRRoot.h"
#include "navigation/SRStream.h"
#include "navigation/TimeLine.h"
#include "navigation/index/GOPBase.h"
#include "navigation/index/IDXStreamBase.h"
#include "navigation/index/NavIDXIndexStream.h"

#include <algorithm>
#include <list>

namespace DMX {

namespace {

// One stream's seek result from its index view: the start entry s, the stop
// entry e and their groups A and B.
struct StreamSeek {
    const NavIDXIndexStream& view;
    SRSeekResult& result;
    const IDXIndexEntry& start;
    const IDXIndexEntry& stop;
    const GOPBase& a;
    const GOPBase& b;
    int32_t startIndex;
    int32_t count;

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

    // The group's pictures in decode order, timed from the start target;
    // those at or after the stop are not shown unless the end was reached.
    void AppendGroup(bool end) const {
        for (int32_t i = 0; i < a.GetPictureCount(); ++i) {
            const PictureBase& picture = *a.GetPicture(i);
            const bool hidden = !end && picture.time >= stop.GetTime();
            result.seekPositions.emplace_back(
                picture.position,
                hidden ? NavIndexProcessor::kHidden : TimeLine::Subtract(picture.time, start.GetTime()));
        }
    }

    // The stop lies beyond the start group: the stop position and, around
    // it, the pictures of the stop group that must not be shown.
    void AppendStop() const {
        result.stopPosition = stop.GetPosition();
        if (a.endPosition > stop.GetPosition()) {
            return;
        }
        if (b.startPosition == stop.GetPosition()) {
            // Entries that share the stop group's first bytes; B's keys are
            // numbers, so the walk is bounded by the entries.
            const int32_t from = std::min(b.GetMinDisplayKey() - 1, count - 1);
            for (int32_t k = from; k >= 1; --k) {
                const IDXIndexEntry* entry = view.GetEntry(k);
                if (entry == nullptr || entry->GetPosition() != b.startPosition) {
                    break;
                }
                result.workingPositions.emplace_back(entry->GetPosition(), TimeLine::kNone);
            }
        }
        for (int32_t i = 0; i < b.GetPictureCount(); ++i) {
            const PictureBase& picture = *b.GetPicture(i);
            if (picture.time >= stop.GetTime()) {
                result.workingPositions.emplace_back(picture.position, NavIndexProcessor::kHidden);
                result.stopPosition = std::min(result.stopPosition, picture.position);
            }
        }
    }
};

}  // namespace

NavIndexProcessor::NavIndexProcessor(SRRoot* registry) : registry_(registry) {}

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

    for (SRStream* stream : streams) {
        const NavIDXIndexStream view(stream->GetIndexStream());
        if (!view.IsValid()) {
            missing = missing || stream->IsNavigable();
            continue;
        }
        const int32_t s = view.FindIndexByTime(t0);
        const int32_t e = view.FindIndexByTime(t1);
        if (s < 0 || e < 0) {
            return E_FAIL;
        }
        // A stop past the last entry (the default stop, the duration) ends
        // the stream there: its last picture is shown.
        if (s == e || t1 > view.GetMaxTime()) {
            end = true;
        }
        GOPBase a;
        GOPBase b;
        const HRESULT hr = view.BuildGop(s, a);
        if (FAILED(hr)) {
            return hr;
        }
        view.BuildGop(e, b);
        if (a.GetPictureCount() == 0 || b.GetPictureCount() == 0) {
            continue;
        }
        SRSeekResult& result = stream->seekResult;
        result.Reset();
        const StreamSeek seek{view, result, *view.GetEntry(s), *view.GetEntry(e), a, b, s, view.GetCount()};
        if (stream->IsVideo()) {
            scanTarget = seek.start.GetPosition();
        }
        result.targetPosition = seek.start.GetPosition();
        result.startPosition = a.GetPicture(0)->position;
        seek.AppendLeading();
        seek.AppendGroup(end);
        const int64_t lastAppended = result.seekPositions.back().position;
        if (!end && lastAppended < seek.stop.GetPosition()) {
            seek.AppendStop();
        } else if (!end) {
            result.seekPositions.emplace_back(seek.stop.GetPosition(), kHidden);
            result.stopPosition = seek.stop.GetPosition();
            end = true;
        }
        result.referenceTime = kMapNext;
        result.referenceOffset = TimeLine::Subtract(seek.start.GetTime(), a.GetPicture(0)->time);
        result.segmentLength = TimeLine::Subtract(t1, t0);
    }

    if (missing) {
        if (TimeLine::IsNone(scanTarget) || !scan) {
            return E_FAIL;
        }
        NavSeekPosition target;
        target.unit = NavTimeUnit_Byte;
        target.bytePosition = scanTarget;
        target.ConvertUnits(kScanFrameDuration, kScanBitRate);
        const HRESULT hr = scan(target);
        if (FAILED(hr)) {
            return hr;
        }
        steppingTime_ = 0;
    }
    return S_OK;
}

}  // namespace DMX
