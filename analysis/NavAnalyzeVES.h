#pragma once
// The analyser of an MPEG-1/2 video stream. Beside first time, last time and
// measured bit rate it finds whether the stream has I pictures and
// group-of-pictures headers, and the times the group-of-pictures time codes
// give for the head and the tail of the file. Its first time is that of the
// first decodable picture: a closed group's leading B pictures move it back.

#include "analysis/NavAnalyzeBase.h"
#include "analysis/NavScanerVES.h"

#include <cstdint>

namespace SPL_VES {
class VESPictureCodingExt;
}

namespace DMX {

class SRStreamVES;

class NavAnalyzeVES : public NavAnalyzeBase, public NavScanerVES {
public:
    // The rate given when no picture was counted or the frame period is 0.
    static constexpr uint32_t kFallbackRate = 3000;

    // owner: the stream record (not owned), whose collection is used.
    NavAnalyzeVES(const SPL::StreamIdentifier& streamId, NavCollection* collection, SRStreamVES* owner);

    void OnVESSeqHdr(int64_t position, int64_t packetPosition, const SPL_VES::VESSeqHdr* header) override;
    void OnVESSeqExt(int64_t position, int64_t packetPosition, const SPL_VES::VESSeqExt* header) override;
    void OnVESGop(int64_t position, int64_t packetPosition, const SPL_VES::VESGop* header) override;
    void OnVESPictureHdr(int64_t position, int64_t packetPosition, const SPL_VES::VESPictureHdr* header,
                         int64_t time) override;
    void OnVESPictureCodingExt(int64_t position, int64_t packetPosition,
                               const SPL_VES::VESPictureCodingExt* header) override;
    void Reset() override;

    bool AnalyzeHead(bool endOfData) override;
    bool AnalyzeSample() override;
    bool AnalyzeTail() override;

    // How much a picture's display lasts beyond one frame period, in half
    // periods, from its coding extension: a repeated field or frame adds, a
    // field picture (half of a frame) takes one half away.
    static int DisplayExcessHalves(const SPL_VES::VESPictureCodingExt& ext, bool progressiveSequence);

private:
    bool TimestampsUsable() const;
    bool ProgressiveSequence() const;
    // Head steps: the I, sequence and GOP counts; the first time; the rate.
    bool EnoughSeen(bool endOfData);
    bool FindStartTime();
    void WalkBackOverLeadingPictures(NavCollection::iterator picture);
    bool MeasureBitRate(bool endOfData);
    void TakeLastGopTime();

    SRStreamVES* stream_;
    int64_t lastPts_ = kNone;
    int64_t lastPicturePosition_ = kNone;
    int64_t lastGopPosition_ = kNone;
};

}  // namespace DMX
