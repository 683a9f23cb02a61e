#pragma once
// One MPEG-2 descriptor (tag, length, body) and the stream kind it implies by
// itself. The bytes are held in a MemBuf: an owned copy, or a reference to
// the caller's memory for a descriptor looked at in place.

#include <cstdint>
#include <memory>

#include "parser/framework/MemBuf.h"

namespace SPL {

class BitstreamWriter;

class TSDescriptorBase {
public:
    static constexpr uint8_t kTagRegistration = 0x05;
    static constexpr uint8_t kTagMPEG4Audio = 0x1C;
    static constexpr uint8_t kTagSL = 0x1E;
    static constexpr uint8_t kTagSubtitling = 0x59;
    static constexpr uint8_t kTagAC3 = 0x6A;
    static constexpr uint8_t kTagEnhancedAC3 = 0x7A;

    TSDescriptorBase() = default;
    // The whole descriptor at data (tag byte, length byte, body), size bytes;
    // copy: keep a private copy, else refer to data.
    TSDescriptorBase(const uint8_t* data, uint32_t size, bool copy);
    // Copies keep the source's mode: an owned copy stays owned, a reference
    // stays a reference.
    TSDescriptorBase(const TSDescriptorBase& other);
    TSDescriptorBase& operator=(const TSDescriptorBase& other);
    virtual ~TSDescriptorBase() = default;

    // Puts every byte of the descriptor, when there are any.
    virtual void Write(BitstreamWriter& writer) const;

    // The first byte when there are bytes, else the stored tag.
    uint8_t GetTag() const;
    // descriptor_length as read (0 without a length byte). It may claim more
    // than GetBodySize holds for a descriptor built from truncated bytes.
    uint8_t GetLength() const;
    // Byte count of the whole descriptor as held.
    uint32_t GetSize() const;
    const uint8_t* GetData() const;
    // The body bytes that are really held: at most descriptor_length of them.
    const uint8_t* GetBody() const;
    uint32_t GetBodySize() const;

    uint32_t GetStreamKind() const { return streamKind; }
    bool IsInternal() const { return bytes != nullptr && bytes->IsInternal(); }

    // True for a registration descriptor with descriptor_length of at least 4
    // whose four format_identifier bytes are present and equal id.
    bool HasFormatIdentifier(const char (&id)[5]) const;

    // Kind and stored tag back to 0; the bytes stay.
    void Clear();
    // Derives the kind from this descriptor alone.
    void UpdateStreamKind();

private:
    uint32_t streamKind = 0;
    uint8_t tag = 0;
    std::unique_ptr<MemBuf> bytes;
};

}  // namespace SPL
