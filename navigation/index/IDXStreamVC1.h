#pragma once
// The index builder of a VC-1 stream: pictures in decode order, which is
// their display order, with durations from the frame period and the
// pull-down fields; the stream is one group, finished at the end.

#include "navigation/index/GOPBase.h"
#include "navigation/index/IDXStreamBase.h"
#include "navigation/index/PictureBase.h"
#include "parser/elementary/vc1/VC1HdrPictureLayer.h"

namespace DMX {

class IDXStreamVC1 : public IDXStreamBase {
public:
    using Picture = PictureTemplate<SPL_VC1::VC1HdrPictureLayer>;

    IDXStreamVC1(const SPL::StreamIdentifier& streamId, uint32_t frameDuration)
        : IDXStreamBase(streamId), framePeriod_(frameDuration) {}

    void OnVC1EntryPoint(int64_t position, int64_t packetPosition, const SPL_VC1::VC1HdrEntryPoint* header) override;
    void OnVC1PictureLayer(int64_t position, int64_t packetPosition, const SPL_VC1::VC1HdrPictureLayer* header,
                           int64_t time) override;
    void OnVC1SequenceLayer(int64_t position, int64_t packetPosition,
                            const SPL_VC1::VC1HdrSequenceLayer* header) override;
    void Reset() override;
    void EndOfData() override;

private:
    uint32_t counter_ = 0;
    uint32_t framePeriod_;
    GOPBase gop_;
    uint8_t pulldown_ = 0;
    uint8_t interlace_ = 0;
    uint8_t psf_ = 0;
};

}  // namespace DMX
