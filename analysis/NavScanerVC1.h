#pragma once
// The scanner of VC-1: entry points, sequence layers and picture layers (with the packet time).

#include "analysis/NavScanerBase.h"

namespace DMX {

class NavScanerVC1 : public NavScanerBase {
public:
    using NavScanerBase::NavScanerBase;

    void OnVC1EntryPoint(int64_t position, int64_t packetPosition, const SPL_VC1::VC1HdrEntryPoint* header) override;
    void OnVC1PictureLayer(int64_t position, int64_t packetPosition, const SPL_VC1::VC1HdrPictureLayer* header, int64_t time) override;
    void OnVC1SequenceLayer(int64_t position, int64_t packetPosition, const SPL_VC1::VC1HdrSequenceLayer* header) override;
};

}  // namespace DMX
