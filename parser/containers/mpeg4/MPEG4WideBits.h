#pragma once
// Bit fields of any configured width for the sync layer, whose lengths
// (time stamps, object clock reference) may name up to 255 bits while one bit
// reader or writer operation carries at most 32 (reads) or 64 (writes) bits.

#include <cstdint>

namespace SPL {
class BitstreamReader;
class BitstreamWriter;
}  // namespace SPL

namespace SPL_MPEG4 {

// Reads an n-bit field; a field wider than 64 bits keeps its low 64 bits.
uint64_t ReadWideBits(SPL::BitstreamReader& reader, uint32_t n);

// Writes value as an n-bit field; a field wider than 64 bits gets zeros in
// front of the 64 bits of value.
void WriteWideBits(SPL::BitstreamWriter& writer, uint64_t value, uint32_t n);

}  // namespace SPL_MPEG4
