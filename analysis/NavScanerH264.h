#pragma once
// The scanner of H.264: parameter sets, SEI, access unit delimiters and slices (with the packet time).

#include "analysis/NavScanerBase.h"

namespace DMX {

class NavScanerH264 : public NavScanerBase {
public:
    using NavScanerBase::NavScanerBase;

    void OnH264SeqParSet(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrSeqParSet* header) override;
    void OnH264PictParSet(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrPictParSet* header) override;
    void OnH264SEI(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrSEI* header) override;
    void OnH264AccessUD(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrAccessUD* header) override;
    void OnH264Slice(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrSlice* header, int64_t time) override;
};

}  // namespace DMX
