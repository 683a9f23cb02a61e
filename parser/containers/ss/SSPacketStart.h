#pragma once
// Where an unbounded packet of an MPEG-1 system stream ends: at the next
// packet start code or MPEG-1 pack start.

#include <cstdint>

namespace SPL_SS {

// Offset of the first position in data (size bytes) where a packet start
// (00 00 01 and a stream_id from 0xBC) or an MPEG-1 pack start begins; -1
// when there is none. The pack test needs five bytes, so 00 00 01 BA in the
// last four bytes is not found (see UndecidedTailSize).
int32_t FindNextPacketStart(const uint8_t* data, uint32_t size);

// Bytes at the end of data in which a packet start could still begin
// without FindNextPacketStart being able to tell: three, or four when they
// are 00 00 01 BA; never more than size.
uint32_t UndecidedTailSize(const uint8_t* data, uint32_t size);

}  // namespace SPL_SS
