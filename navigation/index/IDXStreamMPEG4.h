#pragma once
// The index builder of an MPEG-4 Part 2 video stream: each plane carries its
// own display time (its time increment over the whole seconds counted so
// far); a group runs from one I plane to the next.

#include "navigation/index/GOPBase.h"
#include "navigation/index/IDXStreamBase.h"
#include "navigation/index/PictureBase.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjLayer.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjPlane.h"

namespace DMX {

class IDXStreamMPEG4 : public IDXStreamBase {
public:
    using Picture = PictureTemplate<SPL_MPEG4::MPEG4HdrVidObjPlane>;

    // The time resolution starts from layer's.
    IDXStreamMPEG4(const SPL::StreamIdentifier& streamId, const SPL_MPEG4::MPEG4HdrVidObjLayer& layer);

    void OnMPEG4VisObjSeqStart(int64_t, int64_t packetPosition, const SPL_MPEG4::MPEG4HdrVisObjSeqStart*) override {
        NotePending(packetPosition);
    }
    void OnMPEG4VidObjLayer(int64_t position, int64_t packetPosition,
                            const SPL_MPEG4::MPEG4HdrVidObjLayer* header) override;
    void OnMPEG4VidObjPlane(int64_t position, int64_t packetPosition, const SPL_MPEG4::MPEG4HdrVidObjPlane* header,
                            int64_t time) override;
    void Reset() override;
    void EndOfData() override { OnMPEG4VidObjPlane(0, 0, nullptr, TimeLine::kNone); }

private:
    void Write();

    GOPBase gop_;
    SPL_MPEG4::MPEG4HdrVidObjLayer layer_;
    uint32_t resolution_ = 0;
    // Ticks added for the whole seconds passed.
    int64_t timeBase_ = 0;
    int64_t lastIncrement_ = TimeLine::kNone;
};

}  // namespace DMX
