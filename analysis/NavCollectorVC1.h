#pragma once
// Builds a VC-1 group of pictures from its header units. Pictures are keyed
// by a counter in decode order; when the walk is done the keys are rewritten
// into display order (a B or BI picture is shown before the reference
// picture decoded ahead of it) and the group is rebuilt on them. Durations
// follow the sequence layer's frame rate and the pulldown fields. The caller
// resets the group.

#include "analysis/NavCollector.h"
#include "analysis/NavGopBase.h"
#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"

namespace DMX {

class NavCollectorVC1 : public NavCollector {
public:
    // layer: the stream's sequence layer (copy kept).
    NavCollectorVC1(NavGopVC1* gop, const SPL_VC1::VC1HdrSequenceLayer& layer) : gop_(gop), layer_(layer) {}

    void Collect(const NavCollection& units);

    void VisitVC1SequenceLayer(int64_t position,
                               const NavCollectionUnitTemplate<SPL_VC1::VC1HdrSequenceLayer>& unit) override;
    void VisitVC1EntryPoint(int64_t position, const NavCollectionUnitTemplate<SPL_VC1::VC1HdrEntryPoint>& unit) override;
    void VisitVC1PictureLayer(int64_t position,
                              const NavCollectionUnitTemplate<SPL_VC1::VC1HdrPictureLayer>& unit) override;

    // The display duration of picture in a sequence with this layer.
    static uint32_t DisplayDuration(const SPL_VC1::VC1HdrSequenceLayer& layer,
                                    const SPL_VC1::VC1HdrPictureLayer& picture);

private:
    void ReorderKeys();

    NavGopVC1* gop_;
    SPL_VC1::VC1HdrSequenceLayer layer_;
    uint32_t keyCounter_ = 0;
};

}  // namespace DMX
