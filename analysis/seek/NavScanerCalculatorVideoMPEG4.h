#pragma once
// The seek calculator of an MPEG-4 Part 2 video stream: groups cut at
// I-VOPs; a group is random access when its first plane in decode order is
// an I-VOP.

#include "analysis/NavCollectorMPEG4.h"
#include "analysis/seek/NavScanerCalculatorVideoIntraWalk.h"
#include "navigation/SRStreamMPEG4.h"

namespace DMX {

class NavScanerCalculatorVideoMPEG4
    : public NavScanerCalculatorVideoIntraWalk<NavGopMPEG4, SPL_MPEG4::MPEG4HdrVidObjPlane, NavUnit_MPEG4VidObjPlane> {
public:
    NavScanerCalculatorVideoMPEG4(SRStreamMPEG4* owner, NavCollection* units)
        : NavScanerCalculatorVideoIntraWalk(units, owner), mpeg4Owner_(owner) {}

    bool IsRandomAccessGop(const NavGopMPEG4& gop) override {
        const auto* p = dynamic_cast<const NavPictureMPEG4*>(gop.GetPicture(0));
        return p != nullptr && p->vop_coding_type == SPL_MPEG4::MPEG4HdrVidObjPlane::kVopI;
    }

protected:
    bool IsIntra(const SPL_MPEG4::MPEG4HdrVidObjPlane& header) const override {
        return header.vop_coding_type == SPL_MPEG4::MPEG4HdrVidObjPlane::kVopI;
    }
    void Collect(NavGopMPEG4& gop, const NavCollection& group) override {
        NavCollectorMPEG4(&gop, mpeg4Owner_->vidObjLayer).Collect(group);
    }

private:
    SRStreamMPEG4* mpeg4Owner_;
};

}  // namespace DMX
