#pragma once
// The index builder of an MPEG-1/2 video stream. A picture is held pending
// until the next picture header, since only then are its duration (from its
// picture coding extension) and a second field known; a sequence or group
// header, an I picture or the end finishes the group.

#include "navigation/index/GOPBase.h"
#include "navigation/index/IDXStreamBase.h"
#include "navigation/index/PictureBase.h"
#include "parser/elementary/ves/VESPictureHdr.h"
#include "parser/elementary/ves/VESStreamDetector.h"

#include <memory>

namespace DMX {

class IDXStreamVES : public IDXStreamBase {
public:
    using Picture = PictureTemplate<SPL_VES::VESPictureHdr>;

    // The frame period starts from the detector's sequence header.
    IDXStreamVES(const SPL::StreamIdentifier& streamId, const SPL_VES::VESStreamDetector& detector);

    void OnVESSeqHdr(int64_t position, int64_t packetPosition, const SPL_VES::VESSeqHdr* header) override;
    void OnVESSeqExt(int64_t position, int64_t packetPosition, const SPL_VES::VESSeqExt* header) override;
    void OnVESGop(int64_t position, int64_t packetPosition, const SPL_VES::VESGop* header) override;
    void OnVESPictureHdr(int64_t position, int64_t packetPosition, const SPL_VES::VESPictureHdr* header,
                         int64_t time) override;
    void OnVESPictureCodingExt(int64_t position, int64_t packetPosition,
                               const SPL_VES::VESPictureCodingExt* header) override;
    void Reset() override;
    void EndOfData() override;

private:
    void Finish();

    std::unique_ptr<Picture> pending_;
    uint8_t progressiveSequence_ = 0;
    // A sequence or group header came since the last picture header.
    uint8_t headerSeen_ = 0;
    uint32_t framePeriod_ = 0;
    uint32_t currentDuration_ = 0;
    GOPBase gop_;
    SPL_VES::VESStreamDetector detector_;
    // Entry index of the last I picture written for the previous group.
    uint32_t lastI_ = 0;
};

}  // namespace DMX
