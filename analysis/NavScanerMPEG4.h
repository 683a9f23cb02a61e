#pragma once
// The scanner of MPEG-4 visual: visual object sequence starts, video objects, video object layers and planes (with the packet time).

#include "analysis/NavScanerBase.h"

namespace DMX {

class NavScanerMPEG4 : public NavScanerBase {
public:
    using NavScanerBase::NavScanerBase;

    void OnMPEG4VisObjSeqStart(int64_t position, int64_t packetPosition, const SPL_MPEG4::MPEG4HdrVisObjSeqStart* header) override;
    void OnMPEG4VidObj(int64_t position, int64_t packetPosition, const SPL_MPEG4::MPEG4HdrVidObj* header) override;
    void OnMPEG4VidObjLayer(int64_t position, int64_t packetPosition, const SPL_MPEG4::MPEG4HdrVidObjLayer* header) override;
    void OnMPEG4VidObjPlane(int64_t position, int64_t packetPosition, const SPL_MPEG4::MPEG4HdrVidObjPlane* header, int64_t time) override;
};

}  // namespace DMX
