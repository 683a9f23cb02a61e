#include "filter/SequentialBufferLookup.h"

namespace DMX {

IMediaSample* SequentialBufferLookup::SampleHolding(const uint8_t* data, uint32_t size) {
    if (allocator_ == nullptr || data == nullptr || size == 0) {
        return nullptr;
    }
    const int32_t firstIndex = allocator_->IndexOf(data);
    if (firstIndex < 0) {
        return nullptr;
    }
    CMediaSample* first = allocator_->SampleAtIndex(firstIndex);
    if (first == nullptr) {
        return nullptr;
    }
    // The block is one piece of memory: the range is inside when its last
    // byte is. Compared as addresses, so a size running past the block is
    // never turned into a pointer.
    BYTE* bufferStart = nullptr;
    if (FAILED(first->GetPointer(&bufferStart)) || bufferStart == nullptr) {
        return nullptr;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(data);
    const uintptr_t lastOffset = static_cast<uintptr_t>(size) - 1;
    const uintptr_t remaining = static_cast<uintptr_t>(allocator_->BufferCount() - firstIndex) *
                                    static_cast<uintptr_t>(allocator_->BufferSize()) -
                                (start - reinterpret_cast<uintptr_t>(bufferStart));
    return lastOffset < remaining ? first : nullptr;
}

}  // namespace DMX
