#pragma once
// What a parse loop hands a stream: header events and the payload bytes that
// an earlier event announced as pending. The stream answers in the
// ConsumeInfo how many bytes it took and what it still expects.

#include "parser/framework/ConsumeInfo.h"

#include <cstdint>

namespace SPL {

class BaseEvent;

class BaseEventConsumer {
public:
    virtual ~BaseEventConsumer() = default;

    // A header event found by the parse loop.
    virtual bool OnEvent(BaseEvent* event, ConsumeInfo* info) = 0;
    // Input that continues a payload announced as pending; position is the
    // stream byte position of data's first byte.
    virtual bool OnData(uint64_t position, const uint8_t* data, int32_t size, ConsumeInfo* info,
                        bool discontinuity) = 0;
    // The same for the last bytes of a source: nothing follows them, so a
    // payload whose end is only known from what follows (an unbounded packet)
    // ends with them. By default, as OnData.
    virtual bool OnLastData(uint64_t position, const uint8_t* data, int32_t size, ConsumeInfo* info,
                            bool discontinuity) {
        return OnData(position, data, size, info, discontinuity);
    }
    // Input in which the parse loop found no event.
    virtual bool OnUnparsedData(uint64_t position, const uint8_t* data, int32_t size);
    // Forget all parsing state.
    virtual void Reset() = 0;
};

}  // namespace SPL
