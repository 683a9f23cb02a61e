#pragma once
// The stream object of a VC-1 video elementary stream: takes the header
// events of the parse loop, records the kind of the last one as its state,
// tells its listeners and calls one virtual handler per header kind, which
// subclasses override.

#include "parser/elementary/vc1/VC1Events.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/StreamState.h"

namespace SPL_VC1 {

enum E_VC1StreamState : int32_t {
    VC1StateEntryPoint = 0,
    VC1StatePictureLayer = 1,
    VC1StateSequenceLayer = 2,
};

class VC1Stream : public SPL::BaseStream, public SPL::BaseEventConsumer, public SPL::StreamState<E_VC1StreamState> {
public:
    VC1Stream();
    explicit VC1Stream(const SPL::StreamIdentifier& identifier);

    // Each handler sets its state with the event, notifies the listeners,
    // takes 1 byte (the headers carry no length) and returns true.
    virtual bool OnEntryPoint(VC1EntryPointEvent* event, SPL::ConsumeInfo* info);
    virtual bool OnPictureLayer(VC1PictureLayerEvent* event, SPL::ConsumeInfo* info);
    virtual bool OnSequenceLayer(VC1SequenceLayerEvent* event, SPL::ConsumeInfo* info);

    // Dispatches to the handler of the event's type; false for any other event.
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override;
    // No payload is ever announced: nothing to take.
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override;
    void Reset() override;

private:
    bool Handle(E_VC1StreamState state, SPL::BaseEvent* event, SPL::ConsumeInfo* info);
};

}  // namespace SPL_VC1
