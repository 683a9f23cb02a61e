#pragma once
// One group of pictures while an index is built or searched: the pictures in
// decode order (the group owns them) and, beside that, by display key. From
// a run of pictures with durations it lays out display times, numbers the
// pictures in display order and answers lookups by index, key and time.
//
// The owner (an index stream or an index seek) adds pictures, finishes the
// group (times, numbering), reads it and resets it before the next group.
// Invariants: every picture is mapped under its display key, no two share
// one, and min and max key are the smallest and largest mapped key while
// the group is not empty. Times and positions are none (TimeLine::kNone)
// until set. Not thread-safe.

#include "navigation/PictureGroup.h"
#include "navigation/index/PictureBase.h"

#include <cstdint>
#include <memory>

namespace DMX {

class GOPBase {
public:
    GOPBase() = default;
    // A copy holds clones of the other group's pictures.
    GOPBase(const GOPBase& other);
    GOPBase& operator=(const GOPBase& other);
    ~GOPBase() = default;

    // Takes the picture. When its display key is already in the group (the
    // second field of a frame, say) the picture is freed and nothing
    // changes; the caller is not told. Null adds nothing.
    void AddPicture(std::unique_ptr<PictureBase> picture);

    int32_t GetPictureCount() const { return pictures_.Count(); }
    // In decode order; null when index is negative or not below the count.
    PictureBase* GetPicture(int32_t index) const { return pictures_.At(index); }
    // Smallest and largest display key; null when empty.
    PictureBase* GetFirstInDisplayOrder() const;
    PictureBase* GetLastInDisplayOrder() const;
    // The last picture added; null when empty.
    PictureBase* GetLastInDecodeOrder() const { return pictures_.LastAdded(); }
    PictureBase* FindByKey(uint32_t displayKey) const { return pictures_.Find(static_cast<int32_t>(displayKey)); }
    // The first picture in display order with a time and t in
    // [time, time + duration); null when none.
    PictureBase* FindByTime(int64_t t) const;

    int32_t GetMinDisplayKey() const { return pictures_.MinKey(); }
    int32_t GetMaxDisplayKey() const { return pictures_.MaxKey(); }

    // Display indexes 0, 1, 2, ... in display order.
    void NumberInDisplayOrder();
    // Lays out display times: the first picture whose key is not below
    // displayKey gets t, each later one the time after its predecessor, each
    // earlier one its successor's time less its own duration (with no key
    // that high every picture lies before t). Returns the time after the
    // last picture in display order.
    int64_t SetDisplayTimes(uint32_t displayKey, int64_t t);
    // The same on the time field, from the first picture shown at t; with t
    // none, from the first picture shown that has a time and is not excluded
    // as anchor, keeping its time (nothing changes when there is none). Then
    // sets the start and end time.
    void ComputeTimes(int64_t t);

    // Frees every picture; keys, positions and times stay.
    void Clear();
    // Positions and times to none, Clear, keys to 0.
    void Reset();

    // Where reading the group begins, and the position of the first picture
    // after it (set by the index seek).
    int64_t startPosition = TimeLine::kNone;
    int64_t endPosition = TimeLine::kNone;
    // From ComputeTimes: the time of the picture with the min key, and time
    // plus duration of the one with the max key.
    int64_t startTime = TimeLine::kNone;
    int64_t endTime = TimeLine::kNone;

private:
    struct KeyOf {
        int32_t operator()(const PictureBase& picture) const { return static_cast<int32_t>(picture.GetDisplayKey()); }
    };

    PictureGroup<PictureBase, KeyOf> pictures_;
};

}  // namespace DMX
