#pragma once
// The ES_Descriptor (tag 0x03): one elementary stream of an MPEG-4 object,
// with its decoder configuration and its SL configuration.

#include <cstdint>
#include <memory>
#include <vector>

#include "parser/containers/mpeg4/MPEG4DescriptorDecoderConfig.h"
#include "parser/containers/mpeg4/MPEG4DescriptorParser.h"
#include "parser/containers/mpeg4/MPEG4DescriptorSLConfig.h"

namespace SPL {
class BitstreamWriter;
}

namespace SPL_MPEG4 {

class MPEG4DescriptorES : public MPEG4DescriptorParser {
public:
    static constexpr uint8_t kTag = 0x03;
    static constexpr uint32_t kMinimumSize = 4;
    // ES_ID and the flags byte.
    static constexpr uint32_t kFixedSize = 3;

    MPEG4DescriptorES() = default;
    MPEG4DescriptorES(const MPEG4DescriptorES&) = default;
    MPEG4DescriptorES& operator=(const MPEG4DescriptorES&) = default;
    ~MPEG4DescriptorES() override = default;

    // Keep the configurations the walk of the sub-descriptors finds.
    void OnSLConfig(const MPEG4DescriptorSLConfig& config) override { slConfig = config; }
    void OnDecoderConfig(const MPEG4DescriptorDecoderConfig& config) override { decoderConfig = config; }

    // Every field 0, both configurations reset, not valid.
    virtual void Reset();
    virtual bool IsValid() const { return valid != 0; }

    // The descriptor at data (tag first), size bytes available; consumed is
    // set to its claimed size once the tag matches. The content is read
    // within the bytes given; the parse fails when it is too short for the
    // fixed fields the flags announce. depth is how deep this descriptor
    // sits in the descriptor it was found in.
    bool Parse(const uint8_t* data, uint32_t size, uint32_t& consumed, uint32_t depth = 0);
    // Tag, size, the fields, a valid decoder configuration and a valid SL
    // configuration. Always true.
    bool Write(SPL::BitstreamWriter& writer) const;

    uint16_t ES_ID = 0;
    uint8_t streamDependenceFlag = 0;
    uint8_t URL_Flag = 0;
    uint8_t OCRstreamFlag = 0;
    uint8_t streamPriority = 0;
    uint16_t dependsOn_ES_ID = 0;
    std::vector<uint8_t> URLstring;
    uint16_t OCR_ES_Id = 0;
    MPEG4DescriptorSLConfig slConfig;
    MPEG4DescriptorDecoderConfig decoderConfig;
    uint8_t valid = 0;
};

// The ES descriptor with ES_ID esId among those an object descriptor holds,
// or null.
const MPEG4DescriptorES* FindESDescriptorById(const std::vector<std::unique_ptr<MPEG4DescriptorES>>& list,
                                              uint16_t esId);

}  // namespace SPL_MPEG4
