/*
 * Offers the bytes at a start code to one header parser after another and returns the event tied
 * to the record that accepted them. Records and events are members reused on each call, so an
 * event handed out earlier shows new contents once a later header of its kind parses. The layer
 * record is also input: planes are read against it.
 */
#include "parser/elementary/mpeg4/MPEG4ParserConsumer.h"

namespace SPL_MPEG4 {

MPEG4ParserConsumer::MPEG4ParserConsumer()
    : userDataEvent_(&userData_),
      govEvent_(&gov_),
      vidObjEvent_(&vidObj_),
      vidObjLayerEvent_(&vidObjLayer_),
      vidObjPlaneEvent_(&vidObjPlane_),
      visObjStartEvent_(&visObjStart_),
      visObjSeqStartEvent_(&visObjSeqStart_) {}

SPL::BaseEvent* MPEG4ParserConsumer::OnHeader(uint64_t position, const uint8_t* data, int32_t available) {
    if (data == nullptr || available < 4) {
        return nullptr;
    }
    if (userData_.Parse(data, available)) {
        return Fill(userDataEvent_, position, data, available);
    }
    if (gov_.Parse(data, available)) {
        return Fill(govEvent_, position, data, available);
    }
    if (vidObj_.Parse(data, available)) {
        return Fill(vidObjEvent_, position, data, available);
    }
    if (MPEG4HdrVidObjLayer::IsStartCode(data)) {
        // A layer that fails leaves the kept one in force.
        MPEG4HdrVidObjLayer layer;
        // Parsing into a local and copying on success keeps a half-read layer out of the planes
        // that follow.
        if (layer.Parse(data, available, nullptr)) {
            vidObjLayer_ = layer;
            return Fill(vidObjLayerEvent_, position, data, available);
        }
    }
    // The layer sets the width of plane fields such as vop_time_increment, so a plane cannot be
    // read without one.
    if (vidObjLayer_.IsValid() && vidObjPlane_.Parse(data, available, vidObjLayer_)) {
        return Fill(vidObjPlaneEvent_, position, data, available);
    }
    if (visObjStart_.Parse(data, available)) {
        return Fill(visObjStartEvent_, position, data, available);
    }
    if (visObjSeqStart_.Parse(data, available)) {
        return Fill(visObjSeqStartEvent_, position, data, available);
    }
    return nullptr;
}

}  // namespace SPL_MPEG4
