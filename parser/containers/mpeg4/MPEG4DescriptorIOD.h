#pragma once
// The IOD_descriptor of a PMT's program loop (tag 29, an MPEG-2 descriptor
// with a one-byte length) and the InitialObjectDescriptor (tag 0x02) it
// carries: the profile indications and the ES descriptors of the program's
// object descriptor and scene description streams.

#include <cstdint>
#include <memory>
#include <vector>

#include "parser/containers/mpeg4/MPEG4DescriptorES.h"
#include "parser/containers/mpeg4/MPEG4DescriptorParser.h"

namespace SPL {
class BitstreamWriter;
}

namespace SPL_MPEG4 {

class MPEG4DescriptorIOD : public MPEG4DescriptorParser {
public:
    static constexpr uint8_t kTag = 0x1D;
    static constexpr uint8_t kInitialObjectDescriptorTag = 0x02;
    static constexpr uint32_t kMinimumSize = 4;
    // Scope_of_IOD_label and IOD_label.
    static constexpr uint32_t kLabelSize = 2;
    // ObjectDescriptorID, the two flags and the reserved bits.
    static constexpr uint32_t kFixedSize = 2;
    // The five profile indications, present without URL.
    static constexpr uint32_t kProfileSize = 5;

    MPEG4DescriptorIOD() = default;
    // Deep: the copy owns copies of the ES descriptors.
    MPEG4DescriptorIOD(const MPEG4DescriptorIOD& other);
    MPEG4DescriptorIOD& operator=(const MPEG4DescriptorIOD& other);
    ~MPEG4DescriptorIOD() override = default;

    // Appends a copy.
    void OnESDescriptor(const MPEG4DescriptorES& es) override;

    // Clears the valid flag only.
    virtual void Reset() { valid = 0; }
    virtual bool IsValid() const { return valid != 0; }

    // The IOD_descriptor at data (tag first), size bytes available; consumed
    // is set to descriptor_length + 2 once the tag matches. The descriptor
    // is read within min(descriptor_length + 2, size) bytes and the
    // InitialObjectDescriptor within its own size; the parse fails when the
    // fixed fields do not fit. Does not set the valid flag: the result is
    // what callers test.
    bool Parse(const uint8_t* data, uint32_t size, uint32_t& consumed, uint32_t depth = 0);
    // The IOD_descriptor with the fields and every ES descriptor. False (with
    // the bytes still written) when it is too long for its one-byte length.
    bool Write(SPL::BitstreamWriter& writer) const;

    // The first ES descriptor with this ES_ID, or null.
    const MPEG4DescriptorES* FindESDescriptor(uint16_t esId) const;
    void ClearESDescriptors() { esDescriptors.clear(); }
    uint32_t GetESDescriptorCount() const { return static_cast<uint32_t>(esDescriptors.size()); }
    const MPEG4DescriptorES& GetESDescriptor(uint32_t index) const { return *esDescriptors[index]; }

    uint8_t Scope_of_IOD_label = 0;
    uint8_t IOD_label = 0;
    uint16_t ObjectDescriptorID = 0;
    uint8_t URL_Flag = 0;
    uint8_t includeInlineProfileLevelFlag = 0;
    std::vector<uint8_t> URLstring;
    uint8_t ODProfileLevelIndication = 0;
    uint8_t sceneProfileLevelIndication = 0;
    uint8_t audioProfileLevelIndication = 0;
    uint8_t visualProfileLevelIndication = 0;
    uint8_t graphicsProfileLevelIndication = 0;
    uint8_t valid = 0;

private:
    void ClearFields();
    void WriteInitialObjectDescriptor(SPL::BitstreamWriter& writer) const;

    std::vector<std::unique_ptr<MPEG4DescriptorES>> esDescriptors;
};

}  // namespace SPL_MPEG4
