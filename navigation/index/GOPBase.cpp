/*
 * Implements a group of pictures by passing storage, ordering and time layout to PictureGroup and
 * adding lookups and numbering over its display-ordered map. FindByTime reads the times that
 * ComputeTimes sets, not those of SetDisplayTimes.
 */
#include "navigation/index/GOPBase.h"

#include <utility>

namespace DMX {

GOPBase::GOPBase(const GOPBase& other) { *this = other; }

GOPBase& GOPBase::operator=(const GOPBase& other) {
    if (&other == this) {
        return *this;
    }
    pictures_.CloneFrom(other.pictures_);
    startPosition = other.startPosition;
    endPosition = other.endPosition;
    startTime = other.startTime;
    endTime = other.endTime;
    return *this;
}

void GOPBase::AddPicture(std::unique_ptr<PictureBase> picture) { pictures_.Add(std::move(picture)); }

PictureBase* GOPBase::GetFirstInDisplayOrder() const {
    const auto& display = pictures_.Display();
    return display.empty() ? nullptr : display.begin()->second;
}

PictureBase* GOPBase::GetLastInDisplayOrder() const {
    const auto& display = pictures_.Display();
    return display.empty() ? nullptr : display.rbegin()->second;
}

PictureBase* GOPBase::FindByTime(int64_t t) const {
    for (const auto& entry : pictures_.Display()) {
        const PictureBase* picture = entry.second;
        // The check for none matters: when t is none as well, IsWithin would match a picture
        // without a time. With time and duration both 400000, 799999 matches and 800000 does not.
        if (!TimeLine::IsNone(picture->time) && TimeLine::IsWithin(t, picture->time, picture->duration)) {
            return entry.second;
        }
    }
    return nullptr;
}

// Indexes are not kept up to date by AddPicture, so call this after the last picture is added.
void GOPBase::NumberInDisplayOrder() {
    uint32_t index = 0;
    for (const auto& entry : pictures_.Display()) {
        entry.second->displayIndex = index++;
    }
}

// With keys 0, 1, 2, durations of 400000, displayKey 1 and t 1000000, the times are 600000,
// 1000000 and 1400000, and 1800000 is returned.
int64_t GOPBase::SetDisplayTimes(uint32_t displayKey, int64_t t) {
    return pictures_.Spread(static_cast<int32_t>(displayKey), t, &PictureBase::displayTime);
}

void GOPBase::ComputeTimes(int64_t t) { pictures_.ComputeTimes(t, &PictureBase::anchorExcluded, startTime, endTime); }

void GOPBase::Clear() { pictures_.Clear(); }

void GOPBase::Reset() {
    startPosition = TimeLine::kNone;
    endPosition = TimeLine::kNone;
    startTime = TimeLine::kNone;
    endTime = TimeLine::kNone;
    pictures_.Clear();
    // Needed because Clear leaves the smallest and largest key as they were.
    pictures_.ResetKeys();
}

}  // namespace DMX
