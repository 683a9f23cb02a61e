#pragma once
// The analyser of H.263 video: counts the pictures of the head to measure the
// bit rate (which becomes the bit-rate field too), first time from the
// smallest picture time, last time from the tail windows.

#include "analysis/NavAnalyzePictures.h"
#include "analysis/NavScanerH263.h"

namespace DMX {

class SRStreamH263;

class NavAnalyzeH263 : public NavAnalyzePictures, public NavScanerH263 {
public:
    NavAnalyzeH263(const SPL::StreamIdentifier& streamId, NavCollection* collection, SRStreamH263* owner);

    void OnH263Picture(int64_t position, int64_t packetPosition, const SPL_H263::H263HdrPicture* header, int64_t time) override;
    void Reset() override;
    bool AnalyzeHead(bool endOfData) override;

private:
    SRStreamH263* record_;
};

}  // namespace DMX
