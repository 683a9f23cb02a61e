#pragma once
// The stream object of an AVS video elementary stream: takes the sequence
// header and picture events of the parse loop, records the kind of the last
// one as its state, tells its listeners and calls one virtual handler per
// kind, which subclasses override.

#include "parser/elementary/avs/AVSEvents.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/StreamState.h"

namespace SPL_AVS {

enum E_AVSStreamState : int32_t {
    AVSStateSeqHdr = 0,
    AVSStateSlice = 1,
};

class AVSStream : public SPL::BaseStream, public SPL::BaseEventConsumer, public SPL::StreamState<E_AVSStreamState> {
public:
    AVSStream();
    explicit AVSStream(const SPL::StreamIdentifier& identifier);

    // Each handler sets its state with the event, notifies the listeners,
    // takes the header's length (its start code) and returns true.
    virtual bool OnSeqHdr(AVSSeqHdrEvent* event, SPL::ConsumeInfo* info);
    virtual bool OnSlice(AVSSliceEvent* event, SPL::ConsumeInfo* info);

    // Dispatches to the handler of the event's type; false for any other event.
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override;
    // No payload is ever announced: nothing to take.
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override;
    void Reset() override;

private:
    bool Handle(E_AVSStreamState state, SPL::BaseEvent* event, uint8_t headerLength, SPL::ConsumeInfo* info);
};

}  // namespace SPL_AVS
