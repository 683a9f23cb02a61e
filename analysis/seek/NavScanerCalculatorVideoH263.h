#pragma once
// The seek calculator of an H.263 stream: groups cut at intra pictures;
// every group is random access and the timestamps are never suspect.

#include "analysis/NavCollectorH263.h"
#include "analysis/seek/NavScanerCalculatorVideoIntraWalk.h"
#include "navigation/SRStreamH263.h"

namespace DMX {

class NavScanerCalculatorVideoH263
    : public NavScanerCalculatorVideoIntraWalk<NavGopH263, SPL_H263::H263HdrPicture, NavUnit_H263Picture> {
public:
    NavScanerCalculatorVideoH263(SRStream* owner, NavCollection* units)
        : NavScanerCalculatorVideoIntraWalk(units, owner) {}

    bool IsRandomAccessGop(const NavGopH263& /*gop*/) override { return true; }

protected:
    bool IsIntra(const SPL_H263::H263HdrPicture& header) const override {
        return header.pictureType == SPL_H263::H263HdrPicture::kPictureI;
    }
    void Collect(NavGopH263& gop, const NavCollection& group) override { NavCollectorH263(&gop).Collect(group); }
};

}  // namespace DMX
