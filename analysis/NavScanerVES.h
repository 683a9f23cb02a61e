#pragma once
// The scanner of MPEG-1/2 video: sequence headers and extensions, group-of-pictures headers, picture headers (with the packet time) and picture coding extensions.

#include "analysis/NavScanerBase.h"

namespace DMX {

class NavScanerVES : public NavScanerBase {
public:
    using NavScanerBase::NavScanerBase;

    void OnVESSeqHdr(int64_t position, int64_t packetPosition, const SPL_VES::VESSeqHdr* header) override;
    void OnVESSeqExt(int64_t position, int64_t packetPosition, const SPL_VES::VESSeqExt* header) override;
    void OnVESGop(int64_t position, int64_t packetPosition, const SPL_VES::VESGop* header) override;
    void OnVESPictureHdr(int64_t position, int64_t packetPosition, const SPL_VES::VESPictureHdr* header, int64_t time) override;
    void OnVESPictureCodingExt(int64_t position, int64_t packetPosition, const SPL_VES::VESPictureCodingExt* header) override;
};

}  // namespace DMX
