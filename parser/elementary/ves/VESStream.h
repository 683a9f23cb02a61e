#pragma once
// The stream object of an MPEG-1/2 video elementary stream: takes the header
// events of the parse loop, records the kind of the last one as its state,
// tells its listeners and calls one virtual handler per header kind, which
// subclasses override.

#include "parser/elementary/ves/VESEvents.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/StreamState.h"

namespace SPL_VES {

enum E_VESStreamState : int32_t {
    VESStateSeqHdr = 0,
    VESStateSeqExt = 1,
    VESStateGop = 2,
    VESStatePictureHdr = 3,
    VESStatePictureCodingExt = 4,
    VESStateSeqDisplayExt = 5,
    VESStateUserData = 6,
};

class VESStream : public SPL::BaseStream,
                  public SPL::BaseEventConsumer,
                  public SPL::StreamState<E_VESStreamState> {
public:
    VESStream();
    explicit VESStream(const SPL::StreamIdentifier& identifier);

    // Each handler sets its state with the event, notifies the listeners,
    // takes 1 byte and returns true.
    virtual bool OnSeqHdr(VESSeqHdrEvent* event, SPL::ConsumeInfo* info);
    virtual bool OnSeqExt(VESSeqExtEvent* event, SPL::ConsumeInfo* info);
    virtual bool OnGop(VESGopEvent* event, SPL::ConsumeInfo* info);
    virtual bool OnPictureHdr(VESPictureHdrEvent* event, SPL::ConsumeInfo* info);
    virtual bool OnPictureCodingExt(VESPictureCodingExtEvent* event, SPL::ConsumeInfo* info);
    virtual bool OnSeqDisplayExt(VESSeqDisplayExtEvent* event, SPL::ConsumeInfo* info);
    virtual bool OnUserData(VESUserDataEvent* event, SPL::ConsumeInfo* info);

    // Dispatches to the handler of the event's type; false for any other event.
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override;
    // No payload is ever announced: nothing to take.
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override;
    void Reset() override;

private:
    bool Handle(E_VESStreamState state, SPL::BaseEvent* event, SPL::ConsumeInfo* info);
};

}  // namespace SPL_VES
