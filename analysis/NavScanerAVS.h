#pragma once
// The scanner of AVS: slices (with the packet time).

#include "analysis/NavScanerBase.h"

namespace DMX {

class NavScanerAVS : public NavScanerBase {
public:
    using NavScanerBase::NavScanerBase;

    void OnAVSSlice(int64_t position, int64_t packetPosition, const SPL_AVS::AVSHdrSlice* header, int64_t time) override;
};

}  // namespace DMX
