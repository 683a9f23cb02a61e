#pragma once
// The record in which a stream answers a header event or a payload piece.

#include <cstdint>

namespace SPL {

class BaseEventConsumer;

struct ConsumeInfo {
    // remaining value of a payload whose end the handler finds itself.
    static constexpr int32_t kUnbounded = -1;

    // Bytes the handler took: from the event's first byte for OnEvent, from
    // the first byte of the input for OnData. May exceed what the input holds;
    // the parse loop then drops the excess from later input.
    int32_t consumed = 0;
    // Payload bytes still expected after what was taken; 0 none, kUnbounded
    // when the length is not known.
    int32_t remaining = 0;
    // Who receives the pending payload through OnData; null for none.
    BaseEventConsumer* payloadConsumer = nullptr;

    void Clear() {
        consumed = 0;
        remaining = 0;
        payloadConsumer = nullptr;
    }
};

}  // namespace SPL
