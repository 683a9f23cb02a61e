/*
 * Converts between the bytes of a decoder configuration and its fields. Parse reads the header,
 * then the fixed fields, and hands the rest to the nested decoder-specific information along with
 * the object type and stream type just read, because those two choose how it is interpreted. Write
 * emits the fields in the same order.
 */
#include "parser/containers/mpeg4/MPEG4DescriptorDecoderConfig.h"

#include "parser/containers/mpeg4/MPEG4DescriptorHeader.h"
#include "parser/framework/BitstreamWriter.h"

namespace SPL_MPEG4 {

namespace {

// Fewer content bytes after the fixed fields cannot hold a decoder-specific
// information worth reading.
constexpr uint32_t kMinimumContentForInfo = MPEG4DescriptorDecoderConfig::kFixedSize + 3;

// Big-endian: the bytes 01 02 03 give 0x010203. The caller must have checked that the bytes exist,
// and more than 4 would push the first ones out of the result.
uint32_t ReadBE(const uint8_t* p, uint32_t bytes) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < bytes; ++i) {
        value = (value << 8) | p[i];
    }
    return value;
}

}  // namespace

void MPEG4DescriptorDecoderConfig::Reset() {
    objectTypeIndication = 0;
    streamType = 0;
    upStream = 0;
    bufferSizeDB = 0;
    maxBitrate = 0;
    avgBitrate = 0;
    decoderSpecificInfo.Reset();
    valid = 0;
}

bool MPEG4DescriptorDecoderConfig::Parse(const uint8_t* data, uint32_t size, uint32_t& consumed) {
    MPEG4DescriptorHeader header;
    if (data == nullptr || size < kMinimumSize || data[0] != kTag || !header.Read(data, size)) {
        return false;
    }
    // Set before the content is checked, so the caller learns the claimed size even when the fixed
    // fields turn out to be cut short.
    consumed = header.GetClaimedSize();
    Reset();
    const uint8_t* p = data + header.headerSize;
    const uint32_t length = header.GetContentWithin(size);
    if (length < kFixedSize) {
        return false;
    }
    objectTypeIndication = p[0];
    // The upper six bits are streamType and the next one is upStream: 0x15 gives streamType 5 and
    // upStream 0.
    streamType = static_cast<uint8_t>(p[1] >> 2);
    upStream = static_cast<uint8_t>((p[1] >> 1) & 1u);
    bufferSizeDB = ReadBE(p + 2, 3);
    maxBitrate = ReadBE(p + 5, 4);
    avgBitrate = ReadBE(p + 9, 4);
    if (length >= kMinimumContentForInfo) {
        uint32_t infoConsumed = 0;
        // The result is ignored on purpose: the fixed fields alone make this descriptor valid, and
        // Write asks the nested object for its own validity.
        decoderSpecificInfo.Parse(p + kFixedSize, length - kFixedSize, infoConsumed, objectTypeIndication, streamType);
    }
    valid = 1;
    return true;
}

bool MPEG4DescriptorDecoderConfig::Write(SPL::BitstreamWriter& writer) const {
    WriteMPEG4Descriptor(writer, kTag, [this](SPL::BitstreamWriter& w) {
        w.PutByte(objectTypeIndication);
        w.PutBits(streamType, 6);
        w.PutBits(upStream, 1);
        w.PutBits(0, 1);
        w.PutBits(bufferSizeDB, 24);
        w.PutBits(maxBitrate, 32);
        w.PutBits(avgBitrate, 32);
        if (decoderSpecificInfo.IsValid()) {
            decoderSpecificInfo.Write(w);
        }
    });
    return true;
}

}  // namespace SPL_MPEG4
