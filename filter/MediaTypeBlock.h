#pragma once
// What the media-type builders share: a zero-filled format block of a given
// size, and the structure of a block written at its start.

#include <cstdint>
#include <cstring>

#include "platform/DShow.h"

namespace DMX {

// A zero-filled format block of size bytes on type, or null when it cannot
// be allocated (type then has no format block).
inline BYTE* NewFormatBlock(CMediaType& type, uint64_t size) {
    if (size == 0 || size > 0xFFFFFFFFull) return nullptr;
    BYTE* block = type.AllocFormatBuffer(static_cast<ULONG>(size));
    if (block != nullptr) std::memset(block, 0, static_cast<size_t>(size));
    return block;
}

// Copies a structure to the start of a block of at least sizeof(T) bytes.
template <typename T>
inline void WriteHead(BYTE* block, const T& head) {
    std::memcpy(block, &head, sizeof(T));
}

// Copies length codec bytes to offset of a block that holds them.
inline void WriteCodecData(BYTE* block, uint32_t offset, const uint8_t* data, uint32_t length) {
    if (length != 0 && data != nullptr) std::memcpy(block + offset, data, length);
}

}  // namespace DMX
