/*
 * Decodes and encodes the tag and variable-length size in front of an MPEG-4 descriptor, and the
 * length-prefixed URL strings. The size comes in groups of 7 bits, highest first, and a set top
 * bit means another byte follows. Read reports only the claimed size, so callers cap it with
 * GetContentWithin before touching the content.
 */
#include "parser/containers/mpeg4/MPEG4DescriptorHeader.h"

#include <algorithm>

namespace SPL_MPEG4 {

bool MPEG4DescriptorHeader::Read(const uint8_t* data, uint32_t size) {
    tag = 0;
    headerSize = 0;
    contentSize = 0;
    if (data == nullptr || size < 2) {
        return false;
    }
    uint32_t value = 0;
    for (uint32_t i = 0; i < kMaxSizeFieldBytes; ++i) {
        if (1 + i >= size) {
            return false;
        }
        const uint8_t b = data[1 + i];
        // The bytes 0x81 0x05 give (1 << 7) | 5 = 133, with a headerSize of 3.
        value = (value << 7) | (b & 0x7Fu);
        if ((b & 0x80u) == 0) {
            tag = data[0];
            headerSize = 2 + i;
            contentSize = value;
            return true;
        }
    }
    // The last permitted size byte still asked for another; the fields stay 0.
    return false;
}

uint32_t MPEG4DescriptorHeader::GetContentWithin(uint32_t given) const {
    if (given <= headerSize) {
        return 0;
    }
    // A claim of 133 with 100 bytes given and a 3-byte header yields 97.
    return std::min(contentSize, given - headerSize);
}

uint32_t MPEG4DescriptorHeader::GetSizeFieldLength(uint32_t contentSize) {
    uint32_t n = 1;
    // 127 fits in one byte, 128 needs two.
    while (n < kMaxSizeFieldBytes && (contentSize >> (7 * n)) != 0) {
        ++n;
    }
    return n;
}

void MPEG4DescriptorHeader::WriteSizeField(SPL::BitstreamWriter& writer, uint32_t contentSize) {
    contentSize = std::min(contentSize, kMaxContentSize);
    const uint32_t n = GetSizeFieldLength(contentSize);
    // Highest group first: 133 is written as 0x81, then 0x05.
    for (uint32_t i = n; i-- > 0;) {
        const uint8_t more = i != 0 ? 0x80 : 0x00;
        writer.PutByte(static_cast<uint8_t>(more | ((contentSize >> (7 * i)) & 0x7Fu)));
    }
}

bool ReadURLString(const uint8_t*& p, uint32_t& left, std::vector<uint8_t>& url) {
    if (left < 1 || left - 1 < p[0]) {
        return false;
    }
    url.assign(p + 1, p + 1 + p[0]);
    // left is updated before p moves, while p[0] is still the length byte.
    left -= 1u + p[0];
    p += 1u + p[0];
    return true;
}

void WriteURLString(SPL::BitstreamWriter& writer, const std::vector<uint8_t>& url) {
    const uint8_t n = static_cast<uint8_t>(std::min<size_t>(url.size(), 0xFF));
    writer.PutByte(n);
    writer.PutBytes(url.data(), n);
}

}  // namespace SPL_MPEG4
