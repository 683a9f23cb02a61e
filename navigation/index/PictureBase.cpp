/*
 * Copies pictures: Clone creates a plain PictureBase with the same display key, then assignment
 * carries over the other fields, since assignment leaves the target's key alone.
 */
#include "navigation/index/PictureBase.h"

namespace DMX {

PictureBase& PictureBase::operator=(const PictureBase& other) {
    if (&other != this) {
        time = other.time;
        anchorExcluded = other.anchorExcluded;
        displayTime = other.displayTime;
        duration = other.duration;
        position = other.position;
        displayIndex = other.displayIndex;
    }
    return *this;
}

std::unique_ptr<PictureBase> PictureBase::Clone() const {
    auto copy = std::make_unique<PictureBase>(GetDisplayKey());
    *copy = *this;
    return copy;
}

}  // namespace DMX
