#pragma once
// The analyser of an H.264 stream: counts the frames of the head's first run
// (slices grouped into frames) to measure the bit rate, notes whether the
// stream has I or SI slices, first time from the smallest slice time, last
// time from the tail windows. A bare stream needs 300 frames, one in a
// multiplex 100 (or the end of the data).

#include "analysis/NavAnalyzePictures.h"
#include "analysis/NavScanerH264.h"

namespace DMX {

class SRStreamH264;

class NavAnalyzeH264 : public NavAnalyzePictures, public NavScanerH264 {
public:
    static constexpr uint64_t kFramesNeededBare = 300;
    static constexpr uint64_t kFramesNeeded = 100;

    NavAnalyzeH264(const SPL::StreamIdentifier& streamId, NavCollection* collection, SRStreamH264* owner);

    void OnH264SeqParSet(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrSeqParSet* header) override;
    void OnH264PictParSet(int64_t position, int64_t packetPosition,
                          const SPL_H264::H264HdrPictParSet* header) override;
    void OnH264SEI(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrSEI* header) override;
    void OnH264AccessUD(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrAccessUD* header) override;
    void OnH264Slice(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrSlice* header,
                     int64_t time) override;
    void Reset() override;
    bool AnalyzeHead(bool endOfData) override;

private:
    SRStreamH264* record_;
};

}  // namespace DMX
