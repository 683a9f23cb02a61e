#pragma once
// The ObjectDescriptor (tag 0x01): an MPEG-4 object and the ES descriptors
// of its elementary streams, as carried in object-descriptor updates.

#include <cstdint>
#include <memory>
#include <vector>

#include "parser/containers/mpeg4/MPEG4DescriptorES.h"
#include "parser/containers/mpeg4/MPEG4DescriptorParser.h"

namespace SPL {
class BitstreamWriter;
}

namespace SPL_MPEG4 {

class MPEG4DescriptorOD : public MPEG4DescriptorParser {
public:
    static constexpr uint8_t kTag = 0x01;
    static constexpr uint32_t kMinimumSize = 4;
    // ObjectDescriptorID, URL_Flag and the reserved bits.
    static constexpr uint32_t kFixedSize = 2;

    MPEG4DescriptorOD() = default;
    // Deep: the copy owns copies of the ES descriptors.
    MPEG4DescriptorOD(const MPEG4DescriptorOD& other);
    MPEG4DescriptorOD& operator=(const MPEG4DescriptorOD& other);
    ~MPEG4DescriptorOD() override = default;

    // Appends a copy.
    void OnESDescriptor(const MPEG4DescriptorES& es) override;

    // The descriptor at data (tag first), size bytes available; consumed is
    // set to its claimed size once the tag matches. The content is read
    // within the bytes given; its ES descriptors are collected. depth is how
    // deep this descriptor sits in the descriptor it was found in.
    virtual bool Parse(const uint8_t* data, uint32_t size, uint32_t& consumed, uint32_t depth = 0);
    // Tag, size, the fields and every ES descriptor. Always true.
    virtual bool Write(SPL::BitstreamWriter& writer) const;
    // ID 0, no URL, no ES descriptors, not valid.
    virtual void Reset();
    virtual bool IsValid() const { return valid != 0; }

    // Each ES descriptor of other replaces the first of this one's with the
    // same ES_ID, or is appended when there is none.
    void MergeESDescriptors(const MPEG4DescriptorOD& other);

    uint32_t GetESDescriptorCount() const { return static_cast<uint32_t>(esDescriptors.size()); }
    const MPEG4DescriptorES& GetESDescriptor(uint32_t index) const { return *esDescriptors[index]; }
    // The first ES descriptor with this ES_ID, or null.
    const MPEG4DescriptorES* FindESDescriptor(uint16_t esId) const;

    uint16_t ObjectDescriptorID = 0;
    uint8_t URL_Flag = 0;
    std::vector<uint8_t> URLstring;
    uint8_t valid = 0;

private:
    std::vector<std::unique_ptr<MPEG4DescriptorES>> esDescriptors;
};

}  // namespace SPL_MPEG4
