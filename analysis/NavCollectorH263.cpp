/*
 * Turns each H.263 picture header of a walk into a picture whose key, duration, packet position
 * and timestamp come from that one unit, and hands it to the group.
 */
#include "analysis/NavCollectorH263.h"

#include "analysis/NavCollectionUnitTemplate.h"

#include <new>

namespace DMX {

namespace {

// Values of the temporal reference.
constexpr int32_t kTemporalReferenceRange = 256;

}  // namespace

void NavCollectorH263::Collect(const NavCollection& units) {
    BeginCollect();
    references_.Reset();
    VisitAll(units);
}

void NavCollectorH263::VisitH263Picture(int64_t, const NavCollectionUnitTemplate<SPL_H263::H263HdrPicture>& unit) {
    // Unwrapping comes before the allocation, so a picture lost to lack of memory still counts in
    // references_.
    const int64_t key = references_.Unwrap(unit.header.TR, kTemporalReferenceRange);
    std::unique_ptr<NavPictureH263> picture(new (std::nothrow) NavPictureH263(unit.header, static_cast<uint32_t>(key)));
    if (picture == nullptr) {
        return;
    }
    picture->duration = unit.header.GetAvgTimePerFrame();
    picture->startPosition = unit.packetPosition;
    picture->time = unit.timestamp;
    gop_->AddPicture(std::move(picture));
}

}  // namespace DMX
