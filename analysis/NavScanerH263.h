#pragma once
// The scanner of H.263: picture headers (with the packet time).

#include "analysis/NavScanerBase.h"

namespace DMX {

class NavScanerH263 : public NavScanerBase {
public:
    using NavScanerBase::NavScanerBase;

    void OnH263Picture(int64_t position, int64_t packetPosition, const SPL_H263::H263HdrPicture* header, int64_t time) override;
};

}  // namespace DMX
