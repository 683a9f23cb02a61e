#pragma once
// The analyser of MPEG-4 visual: counts the pictures of the head to measure the
// bit rate (which becomes the bit-rate field too), first time from the
// smallest picture time, last time from the tail windows.

#include "analysis/NavAnalyzePictures.h"
#include "analysis/NavScanerMPEG4.h"

namespace DMX {

class SRStreamMPEG4;

class NavAnalyzeMPEG4 : public NavAnalyzePictures, public NavScanerMPEG4 {
public:
    NavAnalyzeMPEG4(const SPL::StreamIdentifier& streamId, NavCollection* collection, SRStreamMPEG4* owner);

    void OnMPEG4VisObjSeqStart(int64_t position, int64_t packetPosition, const SPL_MPEG4::MPEG4HdrVisObjSeqStart* header) override;
    void OnMPEG4VidObj(int64_t position, int64_t packetPosition, const SPL_MPEG4::MPEG4HdrVidObj* header) override;
    void OnMPEG4VidObjLayer(int64_t position, int64_t packetPosition, const SPL_MPEG4::MPEG4HdrVidObjLayer* header) override;
    void OnMPEG4VidObjPlane(int64_t position, int64_t packetPosition, const SPL_MPEG4::MPEG4HdrVidObjPlane* header, int64_t time) override;
    void Reset() override;
    bool AnalyzeHead(bool endOfData) override;

private:
    SRStreamMPEG4* record_;
};

}  // namespace DMX
