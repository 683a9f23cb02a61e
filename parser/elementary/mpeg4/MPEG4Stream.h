#pragma once
// The stream object of an MPEG-4 Part 2 video elementary stream: takes the
// header events of the parse loop, records the kind of the last one as its
// state, tells its listeners and calls one virtual handler per header kind,
// which subclasses override.

#include "parser/elementary/mpeg4/MPEG4Events.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/StreamState.h"

namespace SPL_MPEG4 {

enum E_MPEG4StreamState : int32_t {
    MPEG4StateUserData = 0,
    MPEG4StateGov = 1,
    MPEG4StateVidObj = 2,
    MPEG4StateVidObjLayer = 3,
    MPEG4StateVidObjPlane = 4,
    MPEG4StateVisObjStart = 5,
    MPEG4StateVisObjSeqStart = 6,
};

class MPEG4Stream : public SPL::BaseStream,
                    public SPL::BaseEventConsumer,
                    public SPL::StreamState<E_MPEG4StreamState> {
public:
    MPEG4Stream();
    explicit MPEG4Stream(const SPL::StreamIdentifier& identifier);

    // Each handler sets its state with the event, notifies the listeners,
    // takes 1 byte and returns true.
    virtual bool OnUserData(MPEG4UserDataEvent* event, SPL::ConsumeInfo* info);
    virtual bool OnGov(MPEG4GovEvent* event, SPL::ConsumeInfo* info);
    virtual bool OnVidObj(MPEG4VidObjEvent* event, SPL::ConsumeInfo* info);
    virtual bool OnVidObjLayer(MPEG4VidObjLayerEvent* event, SPL::ConsumeInfo* info);
    virtual bool OnVidObjPlane(MPEG4VidObjPlaneEvent* event, SPL::ConsumeInfo* info);
    virtual bool OnVisObjStart(MPEG4VisObjStartEvent* event, SPL::ConsumeInfo* info);
    virtual bool OnVisObjSeqStart(MPEG4VisObjSeqStartEvent* event, SPL::ConsumeInfo* info);

    // Dispatches to the handler of the event's type; false for any other event.
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override;
    // No payload is ever announced: nothing to take.
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override;
    void Reset() override;

private:
    bool Handle(E_MPEG4StreamState state, SPL::BaseEvent* event, SPL::ConsumeInfo* info);
};

}  // namespace SPL_MPEG4
