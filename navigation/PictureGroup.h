#pragma once
// The pictures of one group of pictures, shared by the index's group model
// and the navigation's: owned in decode order and, beside that, mapped by
// display key (display order), with the smallest and largest key added.
//
// P is a picture class with a u32 `duration`, an i64 `time` and a Clone
// that returns std::unique_ptr<P>; KeyOf is a functor giving a picture's
// display key as a signed 32-bit value.

#include "navigation/TimeLine.h"

#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <utility>

namespace DMX {

template <typename P, typename KeyOf>
class PictureGroup {
public:
    using DisplayMap = std::map<int32_t, P*>;

    PictureGroup() = default;
    PictureGroup(const PictureGroup&) = delete;
    PictureGroup& operator=(const PictureGroup&) = delete;
    ~PictureGroup() = default;

    // Takes the picture; a key already present frees it and changes nothing.
    void Add(std::unique_ptr<P> picture) {
        if (!picture) {
            return;
        }
        const int32_t key = KeyOf()(*picture);
        if (display_.count(key) != 0) {
            return;  // picture is freed here
        }
        if (decode_.empty()) {
            minKey_ = key;
            maxKey_ = key;
        } else if (key < minKey_) {
            minKey_ = key;
        } else if (key > maxKey_) {
            maxKey_ = key;
        }
        display_.emplace(key, picture.get());
        decode_.push_back(std::move(picture));
    }

    // Clear, then clones of other's pictures in its decode order (keyed as
    // they are now, so keys rewritten since they were added take effect).
    void CloneFrom(const PictureGroup& other) {
        Clear();
        for (const auto& picture : other.decode_) {
            Add(picture->Clone());
        }
    }

    // Frees every picture; the keys stay.
    void Clear() {
        display_.clear();
        decode_.clear();
    }
    void ResetKeys() {
        minKey_ = 0;
        maxKey_ = 0;
    }

    int32_t Count() const { return static_cast<int32_t>(decode_.size()); }
    // Null when index is negative or not below the count.
    P* At(int32_t index) const {
        return index < 0 || index >= Count() ? nullptr : decode_[static_cast<size_t>(index)].get();
    }
    P* LastAdded() const { return decode_.empty() ? nullptr : decode_.back().get(); }
    P* Find(int32_t key) const {
        const auto it = display_.find(key);
        return it == display_.end() ? nullptr : it->second;
    }
    int32_t MinKey() const { return minKey_; }
    int32_t MaxKey() const { return maxKey_; }
    const DisplayMap& Display() const { return display_; }
    const std::deque<std::unique_ptr<P>>& Decode() const { return decode_; }

    // Lays the pictures out on one time line through field: the first
    // picture whose key is not below key gets t, each later one the time
    // after its predecessor; before it, from its predecessor down to the
    // first, the running time (starting again at t) first drops by the
    // picture's own duration and is then its time. With no key that high
    // every picture lies before t. Returns the time after the last picture.
    int64_t Spread(int32_t key, int64_t t, int64_t P::*field) { return Spread(display_.lower_bound(key), t, field); }

    // Spread on `time`: from the first picture shown at t; with t none, from
    // the first shown picture with a time whose flag excluded is clear,
    // keeping its time. Then firstTime := the min key's time and endTime :=
    // the max key's time plus its duration. False, changing nothing, when t
    // is none and no picture can anchor.
    bool ComputeTimes(int64_t t, uint8_t P::*excluded, int64_t& firstTime, int64_t& endTime) {
        auto anchor = display_.begin();
        if (TimeLine::IsNone(t)) {
            while (anchor != display_.end() &&
                   (anchor->second->*excluded != 0 || TimeLine::IsNone(anchor->second->time))) {
                ++anchor;
            }
            if (anchor == display_.end()) {
                return false;
            }
            t = anchor->second->time;
        }
        Spread(anchor, t, &P::time);
        if (const P* first = Find(minKey_)) {
            firstTime = first->time;
        }
        if (const P* last = Find(maxKey_)) {
            endTime = TimeLine::Add(last->time, last->duration);
        }
        return true;
    }

private:
    int64_t Spread(typename DisplayMap::iterator anchor, int64_t t, int64_t P::*field) {
        int64_t forward = t;
        for (auto it = anchor; it != display_.end(); ++it) {
            it->second->*field = forward;
            forward = TimeLine::Add(forward, it->second->duration);
        }
        int64_t backward = t;
        for (auto it = std::make_reverse_iterator(anchor); it != display_.rend(); ++it) {
            backward = TimeLine::Subtract(backward, it->second->duration);
            it->second->*field = backward;
        }
        return forward;
    }

    std::deque<std::unique_ptr<P>> decode_;
    DisplayMap display_;
    int32_t minKey_ = 0;
    int32_t maxKey_ = 0;
};

}  // namespace DMX
