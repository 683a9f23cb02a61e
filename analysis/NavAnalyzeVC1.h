#pragma once
// The analyser of VC-1 video: counts the pictures of the head to measure the
// bit rate (which becomes the bit-rate field too), first time from the
// smallest picture time, last time from the tail windows.

#include "analysis/NavAnalyzePictures.h"
#include "analysis/NavScanerVC1.h"

namespace DMX {

class SRStreamVC1;

class NavAnalyzeVC1 : public NavAnalyzePictures, public NavScanerVC1 {
public:
    NavAnalyzeVC1(const SPL::StreamIdentifier& streamId, NavCollection* collection, SRStreamVC1* owner);

    void OnVC1EntryPoint(int64_t position, int64_t packetPosition, const SPL_VC1::VC1HdrEntryPoint* header) override;
    void OnVC1PictureLayer(int64_t position, int64_t packetPosition, const SPL_VC1::VC1HdrPictureLayer* header, int64_t time) override;
    void OnVC1SequenceLayer(int64_t position, int64_t packetPosition, const SPL_VC1::VC1HdrSequenceLayer* header) override;
    void Reset() override;
    bool AnalyzeHead(bool endOfData) override;

private:
    SRStreamVC1* record_;
};

}  // namespace DMX
