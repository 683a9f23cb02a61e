#pragma once
// The sub-allocators' view of the sequential input allocator: the sample of
// the buffer where a delivered range starts, for ranges that lie wholly
// inside the allocator's block.

#include "filter/CSequentialAllocator.h"
#include "filter/InputBufferLookup.h"

namespace DMX {

class SequentialBufferLookup : public InputBufferLookup {
public:
    // allocator: not owned; it outlives the pins' use of it.
    explicit SequentialBufferLookup(CSequentialAllocator* allocator) : allocator_(allocator) {}

    CMediaSample* SampleHolding(const uint8_t* data, uint32_t size) override {
        return allocator_ != nullptr ? allocator_->SampleHolding(data, size) : nullptr;
    }

private:
    CSequentialAllocator* const allocator_;
};

}  // namespace DMX
