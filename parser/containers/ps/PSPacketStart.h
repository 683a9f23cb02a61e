#pragma once
// Where an unbounded PES packet ends in a program stream: at the next PES
// start code or MPEG-2 pack start.

#include <cstdint>

namespace SPL_PS {

// Offset of the first position in data (size bytes) where a PES start code
// or an MPEG-2 pack start begins; -1 when there is none. A position is tested
// only with the bytes its test reads: a pack start needs five, so
// 00 00 01 BA in the last four bytes is not found (see UndecidedTailSize).
int32_t FindNextPacketStart(const uint8_t* data, uint32_t size);

// Bytes at the end of data (size bytes) in which a packet start could still
// begin without FindNextPacketStart being able to tell: three, or four when
// they are 00 00 01 BA (a pack start waiting for its fifth byte); never more
// than size.
uint32_t UndecidedTailSize(const uint8_t* data, uint32_t size);

}  // namespace SPL_PS
