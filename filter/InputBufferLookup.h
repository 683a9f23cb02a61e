#pragma once
// What an output pin's sub-allocator needs of the input allocator: the input
// sample whose buffer holds a delivered range, so that a sub-sample can keep
// that buffer out of reuse while it is held downstream.

#include <cstdint>

#include "platform/DShow.h"

namespace DMX {

class InputBufferLookup {
public:
    // The sample of the buffer that holds data's first byte, when
    // [data, data + size) lies wholly inside the input buffers; null
    // otherwise. No reference is added. A range may run on into the
    // following buffers: the input allocator hands buffers out in order, so
    // the held first buffer keeps the later ones from being refilled.
    virtual CMediaSample* SampleHolding(const uint8_t* data, uint32_t size) = 0;

protected:
    ~InputBufferLookup() = default;
};

}  // namespace DMX
