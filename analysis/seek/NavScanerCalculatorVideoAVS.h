#pragma once
// The seek calculator of an AVS video stream: it builds no group of
// pictures (AVS slices are not picture units), so every seek it is asked
// for ends with E_FAIL and the scan processor falls back as for any failed
// stream.

#include "analysis/NavGopBase.h"
#include "analysis/seek/NavScanerCalculatorVideoBase.h"

namespace DMX {

class NavScanerCalculatorVideoAVS : public NavScanerCalculatorVideoBase<NavGopAVS> {
public:
    NavScanerCalculatorVideoAVS(NavCollection* units, SRStream* owner)
        : NavScanerCalculatorVideoBase<NavGopAVS>(units, owner), avsOwner_(owner) {}

    HRESULT CheckDiscontinuity(const It& /*earlier*/, const It& /*later*/) override { return S_OK; }
    // Leaves the group empty: no positions, no times, no pictures.
    HRESULT BuildGop(const It& /*from*/, NavGopAVS& gop, It& previous, It& next) override {
        gop.Reset();
        previous = units_->begin();
        next = units_->end();
        return S_OK;
    }
    bool IsRandomAccessGop(const NavGopAVS& /*gop*/) override { return true; }

    SRStream* GetOwner() const { return avsOwner_; }

private:
    SRStream* avsOwner_;
};

}  // namespace DMX
