/*
 * Answers time and number queries over a stream's entries and collects the pictures needed to
 * decode one of them. Entries lie in decode order while the queries go by display order, so the
 * end times and the matches are sought among neighbours and not at a single index. The count and
 * both end times are taken once, in the constructor, and the methods work from them.
 */
#include "navigation/index/NavIDXIndexStream.h"

#include <algorithm>
#include <new>

namespace DMX {

NavIDXIndexStream::NavIDXIndexStream(const IDXIndexStream* stream) : stream_(stream) {
    if (stream_ == nullptr) {
        return;
    }
    count_ = std::max<int32_t>(stream_->GetEntryCount(), 0);
    bool seen = false;
    // With B pictures the earliest time need not be at the first entry, nor the latest at the
    // last: times 0, 120, 40, 80 have their greatest in second place.
    for (int32_t i = 0; i < std::min(count_, kMinTimeSpan); ++i) {
        if (const IDXIndexEntry* entry = stream_->GetEntry(i)) {
            minTime_ = seen ? std::min(minTime_, entry->GetTime()) : entry->GetTime();
            seen = true;
        }
    }
    seen = false;
    for (int32_t i = std::max(count_ - kMaxTimeSpan, 0); i < count_; ++i) {
        if (const IDXIndexEntry* entry = stream_->GetEntry(i)) {
            maxTime_ = seen ? std::max(maxTime_, entry->GetTime()) : entry->GetTime();
            seen = true;
        }
    }
}

const IDXIndexEntry* NavIDXIndexStream::GetEntry(int32_t index) const {
    if (stream_ == nullptr || index < 0 || index >= count_) {
        return nullptr;
    }
    return stream_->GetEntry(index);
}

int64_t NavIDXIndexStream::GetAverageDuration() const {
    if (count_ < 2 || TimeLine::IsNone(minTime_) || TimeLine::IsNone(maxTime_)) {
        return 0;
    }
    const int64_t span = TimeLine::Subtract(maxTime_, minTime_);
    if (TimeLine::IsNone(span) || span < 0) {
        return 0;
    }
    // 101 entries have 100 gaps between them, so a span of 40000000 gives 400000.
    return span / (count_ - 1);
}

int64_t NavIDXIndexStream::GetDuration() const {
    if (count_ < 2 || TimeLine::IsNone(minTime_) || TimeLine::IsNone(maxTime_)) {
        return TimeLine::kNone;
    }
    const int64_t span = TimeLine::Subtract(maxTime_, minTime_);
    if (TimeLine::IsNone(span) || span < 0) {
        return TimeLine::kNone;
    }
    // The span ends where the last picture starts, so one average duration is added: 40000000
    // becomes 40400000.
    return TimeLine::Add(span, span / (count_ - 1));
}

// Scans from first up to but not including last, clipped to the entries, for the greatest key not
// above target, or the smallest key when all are above. The later index wins a tie, and -1 means
// no entry was found. Keys 0, 120, 40, 80 with target 100 give index 3.
template <typename KeyOf>
int32_t NavIDXIndexStream::FindInWindow(int64_t first, int64_t last, int64_t target, KeyOf keyOf) const {
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, count_);
    int32_t below = -1;  // greatest key not above target
    int64_t belowKey = 0;
    int32_t lowest = -1;  // smallest key
    int64_t lowestKey = 0;
    for (int64_t i = first; i < last; ++i) {
        const IDXIndexEntry* entry = stream_->GetEntry(static_cast<int32_t>(i));
        if (entry == nullptr) {
            continue;
        }
        const int64_t key = keyOf(*entry);
        if (key <= target && (below < 0 || key >= belowKey)) {
            below = static_cast<int32_t>(i);
            belowKey = key;
        }
        if (lowest < 0 || key <= lowestKey) {
            lowest = static_cast<int32_t>(i);
            lowestKey = key;
        }
    }
    return below >= 0 ? below : lowest;
}

int32_t NavIDXIndexStream::FindIndexByTime(int64_t t) const {
    if (!IsValid()) {
        return -1;
    }
    int32_t lo = 0;
    int32_t hi = count_;
    // Times rise only roughly, so the halving just brings lo near and the window scan settles the
    // rest. kWindow must stay above 1: with hi - lo at 1, middle equals lo and the loop might not
    // end.
    while (hi - lo >= kWindow) {
        const int32_t middle = lo + (hi - lo) / 2;
        const IDXIndexEntry* entry = stream_->GetEntry(middle);
        if (entry == nullptr) {
            break;
        }
        if (entry->GetTime() == t) {
            lo = middle;
            break;
        }
        (entry->GetTime() < t ? lo : hi) = middle;
    }
    return FindInWindow(int64_t{lo} - kWindow, int64_t{lo} + kWindow, t,
                        [](const IDXIndexEntry& entry) { return entry.GetTime(); });
}

int32_t NavIDXIndexStream::FindIndexByNumber(int64_t n) const {
    if (!IsValid()) {
        return -1;
    }
    // The number serves as a guess of the index, so this relies on the two lying within kWindow of
    // each other. The limits keep the sums from overflowing.
    const int64_t first = n < INT64_MIN + kWindow ? INT64_MIN : n - kWindow;
    const int64_t last = n > INT64_MAX - kWindow ? INT64_MAX : n + kWindow;
    return FindInWindow(first, last, n, [](const IDXIndexEntry& entry) { return int64_t{entry.GetNumber()}; });
}

HRESULT NavIDXIndexStream::BuildGop(int32_t index, GOPBase& group) const {
    group.Reset();
    const IDXIndexEntry* target = GetEntry(index);
    if (target == nullptr) {
        return E_FAIL;
    }
    const auto decodeStart = [this](int32_t i) {
        return int64_t{i} - int64_t{stream_->GetEntry(i)->GetDistance()};
    };
    const int32_t start = static_cast<int32_t>(std::max<int64_t>(decodeStart(index), 0));
    int32_t end = index;
    for (int32_t j = index; j < count_; ++j) {
        end = j;
        if (decodeStart(j) > index) {
            break;
        }
    }
    try {
        // The second condition keeps the target in when it is itself the end, as with the last
        // entry of the stream.
        for (int32_t k = start; k < end || k == index; ++k) {
            const IDXIndexEntry* entry = stream_->GetEntry(k);
            auto picture = std::make_unique<PictureBase>(entry->GetNumber());
            picture->time = entry->GetTime();
            picture->position = entry->GetPosition();
            group.AddPicture(std::move(picture));
        }
    } catch (const std::bad_alloc&) {
        group.Reset();
        return E_OUTOFMEMORY;
    }
    group.startPosition = stream_->GetEntry(start)->GetPosition();
    group.endPosition = stream_->GetEntry(end)->GetPosition();
    return S_OK;
}

}  // namespace DMX
