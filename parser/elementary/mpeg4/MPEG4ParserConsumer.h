#pragma once
// Turns the bytes at an MPEG-4 Part 2 video start code into the header record
// of that kind and returns its event. It keeps the last video object layer
// that parsed, across calls and resets, so that VOPs can be read; VOPs before
// the first layer give no event.

#include "parser/elementary/mpeg4/MPEG4Events.h"
#include "parser/framework/BaseParserConsumer.h"

namespace SPL_MPEG4 {

class MPEG4ParserConsumer : public SPL::BaseParserConsumer {
public:
    MPEG4ParserConsumer();
    // The events point at this consumer's own records.
    MPEG4ParserConsumer(const MPEG4ParserConsumer&) = delete;
    MPEG4ParserConsumer& operator=(const MPEG4ParserConsumer&) = delete;

    // Tries user data, GOV, VO, VOL (kept only when it parses), VOP (with the
    // kept VOL, when there is one), visual object and VOS, in that order, and
    // returns the event of the first that parses, or null.
    SPL::BaseEvent* OnHeader(uint64_t position, const uint8_t* data, int32_t available) override;

    const MPEG4HdrVidObjLayer& GetVidObjLayer() const { return vidObjLayer_; }
    const MPEG4HdrVidObjPlane& GetVidObjPlane() const { return vidObjPlane_; }

private:
    template <typename Event>
    static SPL::BaseEvent* Fill(Event& event, uint64_t position, const uint8_t* data, int32_t available) {
        event.Set(position, data, static_cast<uint32_t>(available), false, false);
        return &event;
    }

    MPEG4HdrUD userData_;
    MPEG4HdrGOV gov_;
    MPEG4HdrVidObj vidObj_;
    MPEG4HdrVidObjLayer vidObjLayer_;
    MPEG4HdrVidObjPlane vidObjPlane_;
    MPEG4HdrVisObjStart visObjStart_;
    MPEG4HdrVisObjSeqStart visObjSeqStart_;

    MPEG4UserDataEvent userDataEvent_;
    MPEG4GovEvent govEvent_;
    MPEG4VidObjEvent vidObjEvent_;
    MPEG4VidObjLayerEvent vidObjLayerEvent_;
    MPEG4VidObjPlaneEvent vidObjPlaneEvent_;
    MPEG4VisObjStartEvent visObjStartEvent_;
    MPEG4VisObjSeqStartEvent visObjSeqStartEvent_;
};

}  // namespace SPL_MPEG4
