#pragma once
// The PayloadLengthInfo of one LATM subframe: the payload length of every
// stream the StreamMuxConfig describes.

#include <cstdint>

#include "parser/framework/BaseHeader.h"

namespace SPL {
class BitstreamReader;
}

namespace SPL_AAC {

class AACLATMStreamMuxConfig;

class AACPayloadLengthInfo : public SPL::BaseHeaderSimple {
public:
    static constexpr int kMaxStreams = 256;

    AACPayloadLengthInfo() = default;
    AACPayloadLengthInfo(const AACPayloadLengthInfo&) = default;
    AACPayloadLengthInfo& operator=(const AACPayloadLengthInfo&) = default;
    ~AACPayloadLengthInfo() override = default;

    // Reads the lengths at the reader's position for the configuration c.
    // Fails when a chunk names a stream c does not have or the reader runs out.
    virtual bool Parse(SPL::BitstreamReader& reader, const AACLATMStreamMuxConfig& c);
    virtual bool ParseBytes(const uint8_t* data, int32_t size, const AACLATMStreamMuxConfig& c);

    uint16_t GetMuxSlotLengthBytes(int stream) const { return muxSlotLengthBytes[stream]; }
    uint8_t GetMuxSlotLengthCoded(int stream) const { return muxSlotLengthCoded[stream]; }
    uint8_t GetAuEndFlag(int stream) const { return auEndFlag[stream]; }
    // Payload bytes of all streams whose length is given in bytes.
    uint32_t GetTotalPayloadBytes(const AACLATMStreamMuxConfig& c) const;

private:
    static uint16_t ReadSlotLength(SPL::BitstreamReader& reader);

    uint16_t muxSlotLengthBytes[kMaxStreams] = {};
    uint8_t muxSlotLengthCoded[kMaxStreams] = {};
    uint8_t auEndFlag[kMaxStreams] = {};
    uint8_t progSIndx[kMaxStreams] = {};
    uint8_t laySIndx[kMaxStreams] = {};
};

}  // namespace SPL_AAC
