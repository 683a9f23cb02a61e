#pragma once
// The scanner of audio frames (MPEG audio, AC-3, AAC); a frame's unit never carries the packet time.

#include "analysis/NavScanerBase.h"

namespace DMX {

class NavScanerAudio : public NavScanerBase {
public:
    using NavScanerBase::NavScanerBase;

    void OnAESHdr(int64_t position, int64_t packetPosition, const SPL_AES::AESHdr* header, int64_t time) override;
    void OnAC3Hdr(int64_t position, int64_t packetPosition, const SPL_AC3::AC3Hdr* header, int64_t time) override;
    void OnAACHdr(int64_t position, int64_t packetPosition, const SPL_AAC::AACHdr* header, int64_t time) override;
};

}  // namespace DMX
