#pragma once
// Group writing of the video index builders (templates of IDXStreamBase).

#include "navigation/index/GOPBase.h"

namespace DMX {

template <typename Classify>
void IDXStreamBase::WriteGroup(GOPBase& gop, Classify typeOf) {
    gop.NumberInDisplayOrder();
    const int32_t pictures = gop.GetPictureCount();
    for (int32_t i = 0; i < pictures; ++i) {
        const PictureBase& picture = *gop.GetPicture(i);
        const Written written = typeOf(picture, i);
        if (written.stop) {
            break;
        }
        if (written.skip) {
            continue;
        }
        Append(UnitEntry(picture.displayTime, picture.time, static_cast<uint32_t>(picture.displayIndex + count_),
                         picture.position, written.type),
               written.distance);
    }
    count_ += pictures;
    gop.Reset();
}

template <typename Classify>
void IDXStreamBase::FinishGroup(GOPBase& gop, Classify typeOf) {
    if (gop.GetPictureCount() == 0) {
        return;
    }
    gop.SetDisplayTimes(static_cast<uint32_t>(gop.GetMinDisplayKey()), runningTime_);
    const PictureBase* last = gop.GetLastInDisplayOrder();
    runningTime_ = last->displayTime + last->duration;
    WriteGroup(gop, typeOf);
}

}  // namespace DMX
