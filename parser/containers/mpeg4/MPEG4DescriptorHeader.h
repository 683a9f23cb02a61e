#pragma once
// Framing of an MPEG-4 systems descriptor or command: a tag byte, then the
// size of the rest in an expandable field of one to four bytes, seven bits
// each, the top bit set on every byte but the last.

#include <cstdint>
#include <vector>

#include "parser/framework/BitstreamWriter.h"

namespace SPL_MPEG4 {

class MPEG4DescriptorHeader {
public:
    static constexpr uint32_t kMaxSizeFieldBytes = 4;
    // The largest size four bytes of seven bits can hold.
    static constexpr uint32_t kMaxContentSize = (1u << 28) - 1;

    // Reads the tag and the size field at data, size bytes available. False
    // with fewer than two bytes, or when the size field runs past the bytes
    // given or past four bytes.
    bool Read(const uint8_t* data, uint32_t size);

    // The whole descriptor as its size field claims it.
    uint32_t GetClaimedSize() const { return headerSize + contentSize; }
    // The content bytes that lie within the first given bytes: the claimed
    // content, cut at the end of what the caller holds.
    uint32_t GetContentWithin(uint32_t given) const;

    // Bytes of the shortest size field that holds contentSize.
    static uint32_t GetSizeFieldLength(uint32_t contentSize);
    // The shortest size field for contentSize: one byte below 128.
    static void WriteSizeField(SPL::BitstreamWriter& writer, uint32_t contentSize);

    uint8_t tag = 0;
    // The tag byte and the size field.
    uint32_t headerSize = 0;
    // As claimed by the size field.
    uint32_t contentSize = 0;
};

// Writes a whole descriptor: the tag, the size field and the content that
// writeContent(writer) puts. The content is measured first by a run of
// writeContent against a writer without buffer, so writeContent must put the
// same bytes every time and use no Fill. A content that ends inside a byte
// is padded with zero bits.
template <typename WriteContent>
void WriteMPEG4Descriptor(SPL::BitstreamWriter& writer, uint8_t tag, WriteContent&& writeContent) {
    SPL::BitstreamWriter measure(nullptr, 0);
    writeContent(measure);
    const uint32_t contentSize = measure.GetPosition() + (measure.GetBitPosition() != 0 ? 1 : 0);
    writer.PutByte(tag);
    MPEG4DescriptorHeader::WriteSizeField(writer, contentSize);
    writeContent(writer);
    if (writer.GetBitPosition() != 0) {
        writer.PutBits(0, static_cast<uint8_t>(8 - writer.GetBitPosition()));
    }
}

// The URL_length byte and the URL bytes behind it, at p with left bytes, as
// the descriptors with a URL_Flag carry them; p and left are moved past them.
// False, with nothing moved, when the URL runs past left.
bool ReadURLString(const uint8_t*& p, uint32_t& left, std::vector<uint8_t>& url);
// URL_length and the URL, cut at the 255 bytes the length byte can count.
void WriteURLString(SPL::BitstreamWriter& writer, const std::vector<uint8_t>& url);

}  // namespace SPL_MPEG4
