#pragma once
// The stream of MPEG audio payload, bare or inside a container: every frame
// notifies the listeners (state AESStreamState_FrameHeader) and is consumed
// whole. The demultiplexer's adapters override its handlers.

#include <cstdint>

#include "parser/elementary/common/FrameStream.h"
#include "parser/elementary/mpegaudio/AESHdr.h"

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
