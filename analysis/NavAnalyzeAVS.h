#pragma once
// The analyser of AVS video: counts the pictures of the head to measure the
// bit rate (which becomes the bit-rate field too), first time from the
// smallest picture time, last time from the tail windows.

#include "analysis/NavAnalyzePictures.h"
#include "analysis/NavScanerAVS.h"

namespace DMX {

class SRStreamAVS;

class NavAnalyzeAVS : public NavAnalyzePictures, public NavScanerAVS {
public:
    NavAnalyzeAVS(const SPL::StreamIdentifier& streamId, NavCollection* collection, SRStreamAVS* owner);

    void OnAVSSlice(int64_t position, int64_t packetPosition, const SPL_AVS::AVSHdrSlice* header, int64_t time) override;
    void Reset() override;
    bool AnalyzeHead(bool endOfData) override;

private:
    SRStreamAVS* record_;
};

}  // namespace DMX
