#pragma once
// Whether a source starts like a container format this library does not
// parse (RIFF, Matroska, ASF, ISO base media, Ogg, MXF, FLV), so that its
// bytes are not tried as a bare elementary stream, where a stray sync word
// in them could pass for one.

#include <cstddef>
#include <cstdint>

namespace SPL {

// The name of the container format data (size bytes from the source's
// start) begins like, or null. Tested in this order: RIFF and Matroska
// (4 bytes); then, from 16 bytes on, the ASF header object, an ISO base
// media box type at bytes 4 to 7, Ogg, the MXF partition pack key, and FLV
// (whose flags byte holds no bit but audio 0x04 and video 0x01).
const char* ForeignContainerName(const uint8_t* data, size_t size);

inline bool IsForeignContainer(const uint8_t* data, size_t size) { return ForeignContainerName(data, size) != nullptr; }

}  // namespace SPL
