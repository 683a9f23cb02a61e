/*
 * Builds VC-1 pictures in decode order under counter keys, then renumbers them for display once
 * all are in, since a reference picture's place depends on the pictures decoded after it. The
 * latest sequence layer supplies the frame time for durations and stays in force for later walks.
 */
#include "analysis/NavCollectorVC1.h"

#include "analysis/NavCollectionUnitTemplate.h"
#include "parser/elementary/vc1/VC1HdrEntryPoint.h"
#include "parser/elementary/vc1/VC1HdrPictureLayer.h"

#include <algorithm>
#include <new>

namespace DMX {

uint32_t NavCollectorVC1::DisplayDuration(const SPL_VC1::VC1HdrSequenceLayer& layer,
                                          const SPL_VC1::VC1HdrPictureLayer& picture) {
    uint64_t d = layer.GetAvgTimePerFrame();
    if (layer.PULLDOWN != 0) {
        // Progressive or PSF frames repeat whole: with a frame time of 400000 and RPTFRM 2 the
        // result is 1200000. RPTFRM goes before RFF, which adds half a frame time and gives
        // 600000. Without PULLDOWN neither field counts.
        if (layer.INTERLACE == 0 || layer.PSF != 0) {
            if (picture.RPTFRM != 0) {
                d += d * picture.RPTFRM;
            } else if (picture.RFF != 0) {
                d = 3 * d / 2;
            }
        } else if (picture.RFF != 0) {
            d = 3 * d / 2;
        }
    }
    return static_cast<uint32_t>(std::min<uint64_t>(d, UINT32_MAX));
}

void NavCollectorVC1::Collect(const NavCollection& units) {
    BeginCollect();
    keyCounter_ = 0;
    VisitAll(units);
    ReorderKeys();
}

void NavCollectorVC1::VisitVC1SequenceLayer(int64_t,
                                            const NavCollectionUnitTemplate<SPL_VC1::VC1HdrSequenceLayer>& unit) {
    NoteSequenceLevel(unit);
    layer_ = unit.header;
}

void NavCollectorVC1::VisitVC1EntryPoint(int64_t, const NavCollectionUnitTemplate<SPL_VC1::VC1HdrEntryPoint>& unit) {
    NoteSequenceLevel(unit);
}

void NavCollectorVC1::VisitVC1PictureLayer(int64_t,
                                           const NavCollectionUnitTemplate<SPL_VC1::VC1HdrPictureLayer>& unit) {
    const int64_t start = TakeStart(unit);
    std::unique_ptr<NavPictureVC1> picture(new (std::nothrow) NavPictureVC1(unit.header, keyCounter_++));
    if (picture == nullptr) {
        return;
    }
    picture->duration = DisplayDuration(layer_, unit.header);
    picture->startPosition = start;
    picture->time = unit.timestamp;
    gop_->AddPicture(std::move(picture));
}

void NavCollectorVC1::ReorderKeys() {
    NavGopVC1 copy(*gop_);
    NavPictureVC1* previousReference = nullptr;
    uint32_t k = 0;
    for (int32_t i = 0; i < copy.GetPictureCount(); ++i, ++k) {
        auto* picture = dynamic_cast<NavPictureVC1*>(copy.GetPicture(i));
        if (picture == nullptr) {
            continue;
        }
        if (previousReference != nullptr && !picture->IsReferencePicture()) {
            picture->SetKey(static_cast<uint32_t>(previousReference->GetKey()));
            previousReference->SetKey(k);
        } else {
            picture->SetKey(k);
            previousReference = picture;
        }
    }
    // Assigning replaces the group's pictures with clones under the new keys, so pointers taken
    // from the group before this go stale.
    gop_->Assign(copy);
}

}  // namespace DMX
