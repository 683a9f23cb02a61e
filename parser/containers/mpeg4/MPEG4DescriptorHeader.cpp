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
        value = (value << 7) | (b & 0x7Fu);
        if ((b & 0x80u) == 0) {
            tag = data[0];
            headerSize = 2 + i;
            contentSize = value;
            return true;
        }
    }
    return false;
}

uint32_t MPEG4DescriptorHeader::GetContentWithin(uint32_t given) const {
    if (given <= headerSize) {
        return 0;
    }
    return std::min(contentSize, given - headerSize);
}

uint32_t MPEG4DescriptorHeader::GetSizeFieldLength(uint32_t contentSize) {
    uint32_t n = 1;
    while (n < kMaxSizeFieldBytes && (contentSize >> (7 * n)) != 0) {
        ++n;
    }
    return n;
}

void MPEG4DescriptorHeader::WriteSizeField(SPL::BitstreamWriter& writer, uint32_t contentSize) {
    contentSize = std::min(contentSize, kMaxContentSize);
    const uint32_t n = GetSizeFieldLength(contentSize);
    for (uint32_t i = n; i-- > 0;) {
        const uint8_t more = i != 0 ? 0x80 : 0x00;
        writer.PutByte(static_cast<uint8_t>(more | ((contentSize >> (7 * i)) & 0x7Fu)));
    }
}

}  // namespace SPL_MPEG4
