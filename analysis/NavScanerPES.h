#pragma once
// The scanner of the packets of a stream known only by its packets (kind 3, keyed by the packet position, with the packet's time).

#include "analysis/NavScanerBase.h"

namespace DMX {

class NavScanerPES : public NavScanerBase {
public:
    using NavScanerBase::NavScanerBase;

    void OnPESHeader(int64_t packetPosition, int64_t time) override;
};

}  // namespace DMX
