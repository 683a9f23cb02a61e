#pragma once
// The DecoderConfigDescriptor (tag 0x04) of an ES descriptor: which decoder
// the stream needs (objectTypeIndication, streamType), its buffer size and
// bit rates, and its decoder-specific information.

#include <cstdint>

#include "parser/containers/mpeg4/MPEG4DescriptorDecoderSpecificInfo.h"
#include "parser/containers/mpeg4/MPEG4DescriptorParser.h"

namespace SPL {
class BitstreamWriter;
}

namespace SPL_MPEG4 {

class MPEG4DescriptorDecoderConfig : public MPEG4DescriptorParser {
public:
    static constexpr uint8_t kTag = 0x04;
    static constexpr uint32_t kMinimumSize = 4;
    // objectTypeIndication to avgBitrate.
    static constexpr uint32_t kFixedSize = 13;

    // streamType values.
    static constexpr uint8_t kStreamTypeObjectDescriptor = 1;
    static constexpr uint8_t kStreamTypeSceneDescription = 3;
    static constexpr uint8_t kStreamTypeVisual = 4;
    static constexpr uint8_t kStreamTypeAudio = 5;

    MPEG4DescriptorDecoderConfig() = default;
    MPEG4DescriptorDecoderConfig(const MPEG4DescriptorDecoderConfig&) = default;
    MPEG4DescriptorDecoderConfig& operator=(const MPEG4DescriptorDecoderConfig&) = default;
    ~MPEG4DescriptorDecoderConfig() override = default;

    // Every field 0, the decoder-specific information reset with all its
    // configurations, not valid.
    virtual void Reset();
    virtual bool IsValid() const { return valid != 0; }

    // The descriptor at data (tag first), size bytes available; consumed is
    // set to its claimed size once the tag matches. Fails on a wrong tag,
    // fewer than 4 bytes or a content (within the bytes given) too short for
    // the fixed fields. The decoder-specific information is read when at
    // least three content bytes follow the fixed fields.
    bool Parse(const uint8_t* data, uint32_t size, uint32_t& consumed);
    // Tag, size, the fixed fields and a valid decoder-specific information.
    // Always true.
    bool Write(SPL::BitstreamWriter& writer) const;

    uint8_t objectTypeIndication = 0;
    uint8_t streamType = 0;
    uint8_t upStream = 0;
    uint32_t bufferSizeDB = 0;
    uint32_t maxBitrate = 0;
    uint32_t avgBitrate = 0;
    MPEG4DescriptorDecoderSpecificInfo decoderSpecificInfo;
    uint8_t valid = 0;
};

}  // namespace SPL_MPEG4
