#pragma once
// The stream of a bare or embedded MPEG audio elementary stream: each
// AESHdr event notifies the listeners with state AESStreamState_FrameHeader and
// consumes the whole frame. The demultiplexer overrides the handlers.

#include "parser/elementary/common/FrameStream.h"
#include "parser/elementary/mpegaudio/AESHdr.h"

#include <cstdint>

namespace SPL_AES {

enum E_AESStreamState : uint32_t {
    AESStreamState_FrameHeader = 0,  // a frame header
};

class AESStream : public SPL::FrameStream<AESHdr, E_AESStreamState, AESStreamState_FrameHeader> {
public:
    AESStream() = default;
    explicit AESStream(const SPL::StreamIdentifier& identifier) : FrameStream(identifier) {}
};

}  // namespace SPL_AES
