#pragma once
// A read-only view of one stream's index, made on the stack for one seek or
// one duration query: the entry count and the time range when the view was
// made, the entries, the searches by time and by number, and the group of
// pictures that holds an entry.
//
// The viewed index stream is not owned and must not change while the view
// lives (seeks run under the navigation lock; loads hand entries over under
// it). A null stream gives an empty view: every search answers -1.

#include "navigation/index/GOPBase.h"
#include "navigation/index/IDXIndexStream.h"
#include "platform/Platform.h"

#include <cstdint>

namespace DMX {

class NavIDXIndexStream {
public:
    // Entries looked at for the smallest time (from the start) and for the
    // largest (from the end), and the half width of a search window.
    static constexpr int32_t kMinTimeSpan = 102;
    static constexpr int32_t kMaxTimeSpan = 100;
    static constexpr int32_t kWindow = 100;

    explicit NavIDXIndexStream(const IDXIndexStream* stream);
    virtual ~NavIDXIndexStream() = default;

    bool IsValid() const { return stream_ != nullptr && count_ > 0; }
    int32_t GetCount() const { return count_; }
    // Smallest time among the first entries, largest among the last ones;
    // none for an empty view.
    int64_t GetMinTime() const { return minTime_; }
    int64_t GetMaxTime() const { return maxTime_; }
    // Entry i; null outside [0, count).
    const IDXIndexEntry* GetEntry(int32_t index) const;

    // (max - min) / (count - 1): one entry's average duration; 0 with fewer
    // than two entries or an unknown or negative range.
    int64_t GetAverageDuration() const;
    // The time the entries span plus one average entry; none (unknown) with
    // fewer than two entries or a negative range. Saturates instead of
    // overflowing.
    int64_t GetDuration() const;

    // The entry with the greatest time not above t, else (t before every
    // entry) the one with the smallest time, searched in a window around
    // the binary search's landing point; equal times answer the later
    // entry. -1 for an empty view.
    int32_t FindIndexByTime(int64_t t) const;
    // The same on entry numbers, in the window around index n (numbers stay
    // close to indexes); -1 when that window holds no entry.
    int32_t FindIndexByNumber(int64_t n) const;

    // Resets group and fills it with the pictures of the group that holds
    // entry index, in decode order (key = number, time, position), from the
    // entry where decoding starts up to the first entry of a later group,
    // whose position becomes the group's end position (the last entry's
    // when none follows). E_FAIL for an empty view or an index outside the
    // entries, E_OUTOFMEMORY when a picture cannot be made.
    HRESULT BuildGop(int32_t index, GOPBase& group) const;

private:
    template <typename KeyOf>
    int32_t FindInWindow(int64_t first, int64_t last, int64_t target, KeyOf keyOf) const;

    const IDXIndexStream* stream_;
    int32_t count_ = 0;
    int64_t minTime_ = TimeLine::kNone;
    int64_t maxTime_ = TimeLine::kNone;
};

}  // namespace DMX
