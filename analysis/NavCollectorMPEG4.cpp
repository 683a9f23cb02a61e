/*
 * Unwraps each plane's time increment against the latest layer and uses the ticks for both key and
 * coded time; after the walk the group replaces the default durations where coded times allow.
 */
#include "analysis/NavCollectorMPEG4.h"

#include "analysis/NavCollectionUnitTemplate.h"
#include "navigation/SRStreamMPEG4.h"

#include <new>

namespace DMX {

void NavCollectorMPEG4::Collect(const NavCollection& units) {
    BeginCollect();
    ticks_.Reset();
    VisitAll(units);
    gop_->DeriveDurations();
}

void NavCollectorMPEG4::VisitMPEG4VidObjLayer(int64_t,
                                              const NavCollectionUnitTemplate<SPL_MPEG4::MPEG4HdrVidObjLayer>& unit) {
    NoteSequenceLevel(unit);
    layer_ = unit.header;
}

void NavCollectorMPEG4::VisitMPEG4VidObjPlane(int64_t,
                                              const NavCollectionUnitTemplate<SPL_MPEG4::MPEG4HdrVidObjPlane>& unit) {
    const SPL_MPEG4::MPEG4HdrVidObjPlane& plane = unit.header;
    const int64_t ticks =
        ticks_.Unwrap(static_cast<int32_t>(plane.vop_time_increment), layer_.vop_time_increment_resolution);
    // A plane not coded at tick 60 gets key 61, so the group does not drop it as a duplicate of a
    // coded plane at 60. Its coded time stays that of tick 60.
    const int64_t key = ticks + (plane.vop_coded == 0 ? 1 : 0);
    const int64_t start = TakeStart(unit);
    std::unique_ptr<NavPictureMPEG4> picture(new (std::nothrow) NavPictureMPEG4(plane, static_cast<uint32_t>(key)));
    if (picture == nullptr) {
        return;
    }
    picture->codedTime = layer_.TicksTo100ns(ticks);
    picture->duration = GetMPEG4FrameDuration(layer_);
    picture->startPosition = start;
    picture->time = unit.timestamp;
    gop_->AddPicture(std::move(picture));
}

}  // namespace DMX
