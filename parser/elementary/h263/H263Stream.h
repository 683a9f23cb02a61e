#pragma once
// The stream object of an H.263 video elementary stream: takes the picture
// events of the parse loop, records them as its state, tells its listeners
// and calls OnPicture, which subclasses override.

#include "parser/elementary/h263/H263Events.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/StreamState.h"

namespace SPL_H263 {

enum E_H263StreamState : int32_t {
    H263StatePicture = 0,
};

class H263Stream : public SPL::BaseStream, public SPL::BaseEventConsumer, public SPL::StreamState<E_H263StreamState> {
public:
    H263Stream();
    explicit H263Stream(const SPL::StreamIdentifier& identifier);

    // Sets the picture state with the event, notifies the listeners, takes 1
    // byte (a picture header carries no length) and returns true.
    virtual bool OnPicture(H263PictureEvent* event, SPL::ConsumeInfo* info);

    // Picture events go to OnPicture; false for any other event.
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override;
    // No payload is ever announced: nothing to take.
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override;
    void Reset() override;
};

}  // namespace SPL_H263
