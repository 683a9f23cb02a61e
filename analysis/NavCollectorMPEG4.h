#pragma once
// Builds an MPEG-4 Part 2 video group of pictures from its header units:
// every plane is keyed by its time in time-increment ticks (one more for a
// plane that is not coded, which repeats the one before), with that time as
// its coded time; the durations are derived from the coded times when the
// walk is done. A layer without a time-increment resolution gives no coded
// times and the default frame duration. The caller resets the group.

#include "analysis/NavCollector.h"
#include "analysis/NavGopBase.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjLayer.h"
#include "parser/elementary/mpeg4/MPEG4TimeState.h"

namespace DMX {

class NavCollectorMPEG4 : public NavCollector {
public:
    // layer: the stream's video object layer (copy kept).
    NavCollectorMPEG4(NavGopMPEG4* gop, const SPL_MPEG4::MPEG4HdrVidObjLayer& layer) : gop_(gop), layer_(layer) {}

    void Collect(const NavCollection& units);

    void VisitMPEG4VidObjLayer(int64_t position,
                               const NavCollectionUnitTemplate<SPL_MPEG4::MPEG4HdrVidObjLayer>& unit) override;
    void VisitMPEG4VidObjPlane(int64_t position,
                               const NavCollectionUnitTemplate<SPL_MPEG4::MPEG4HdrVidObjPlane>& unit) override;

private:
    NavGopMPEG4* gop_;
    SPL_MPEG4::MPEG4HdrVidObjLayer layer_;
    SPL_MPEG4::MPEG4TimeState ticks_;
};

}  // namespace DMX
