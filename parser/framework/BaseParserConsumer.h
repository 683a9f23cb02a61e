#pragma once
// Decides whether a real header begins at a sync position and, if so, parses
// it into the consumer's own header object and returns the event for it.

#include <cstdint>

namespace SPL {

class BaseEvent;

class BaseParserConsumer {
public:
    virtual ~BaseParserConsumer() = default;

    // position: stream byte position of the sync; available: bytes from the
    // sync to the buffer end. Null when no header of the format begins there
    // or not enough of it is available. The event stays valid until this
    // consumer's next header of the same kind or its Reset.
    virtual BaseEvent* OnHeader(uint64_t position, const uint8_t* data, int32_t available) = 0;
    virtual void Reset() {}
};

}  // namespace SPL
