/*
 * Reads and writes one elementary stream descriptor, whose layout depends on three flag bits.
 * Parse takes the ID and flags, then the optional fields in a fixed order, and gives the remaining
 * bytes to the inherited Walk, whose finds arrive through the OnSLConfig and OnDecoderConfig
 * overrides. Write repeats that field order.
 */
#include "parser/containers/mpeg4/MPEG4DescriptorES.h"

#include "parser/containers/mpeg4/MPEG4DescriptorHeader.h"
#include "parser/framework/BitstreamWriter.h"

namespace SPL_MPEG4 {

void MPEG4DescriptorES::Reset() {
    ES_ID = 0;
    streamDependenceFlag = 0;
    URL_Flag = 0;
    OCRstreamFlag = 0;
    streamPriority = 0;
    dependsOn_ES_ID = 0;
    URLstring.clear();
    OCR_ES_Id = 0;
    slConfig.Reset();
    decoderConfig.Reset();
    valid = 0;
}

bool MPEG4DescriptorES::Parse(const uint8_t* data, uint32_t size, uint32_t& consumed, uint32_t depth) {
    MPEG4DescriptorHeader header;
    if (data == nullptr || size < kMinimumSize || data[0] != kTag || !header.Read(data, size)) {
        return false;
    }
    consumed = header.GetClaimedSize();
    Reset();
    const uint8_t* p = data + header.headerSize;
    uint32_t left = header.GetContentWithin(size);
    if (left < kFixedSize) {
        return false;
    }
    ES_ID = static_cast<uint16_t>((p[0] << 8) | p[1]);
    // A flags byte of 0xA3 means a dependency and an OCR stream, no URL, and priority 3.
    streamDependenceFlag = static_cast<uint8_t>(p[2] >> 7);
    URL_Flag = static_cast<uint8_t>((p[2] >> 6) & 1u);
    OCRstreamFlag = static_cast<uint8_t>((p[2] >> 5) & 1u);
    streamPriority = static_cast<uint8_t>(p[2] & 0x1Fu);
    // p and left must always move by the same amount, since left is the bound each later read is
    // checked against.
    p += kFixedSize;
    left -= kFixedSize;
    if (streamDependenceFlag) {
        if (left < 2) {
            return false;
        }
        dependsOn_ES_ID = static_cast<uint16_t>((p[0] << 8) | p[1]);
        p += 2;
        left -= 2;
    }
    if (URL_Flag) {
        // The helper advances p and left itself, so nothing is adjusted here.
        if (!ReadURLString(p, left, URLstring)) {
            return false;
        }
    }
    if (OCRstreamFlag) {
        if (left < 2) {
            return false;
        }
        OCR_ES_Id = static_cast<uint16_t>((p[0] << 8) | p[1]);
        p += 2;
        left -= 2;
    }
    // Set before the walk and not changed by its outcome here: the descriptor's own fields are
    // complete at this point. An earlier return leaves the fields read so far, but valid stays 0.
    valid = 1;
    Walk(p, left, depth + 1);
    return true;
}

bool MPEG4DescriptorES::Write(SPL::BitstreamWriter& writer) const {
    WriteMPEG4Descriptor(writer, kTag, [this](SPL::BitstreamWriter& w) {
        w.PutU16(ES_ID);
        w.PutBits(streamDependenceFlag, 1);
        w.PutBits(URL_Flag, 1);
        w.PutBits(OCRstreamFlag, 1);
        w.PutBits(streamPriority, 5);
        // The flags decide, not the fields: a URLstring with URL_Flag 0 is not written.
        if (streamDependenceFlag) {
            w.PutU16(dependsOn_ES_ID);
        }
        if (URL_Flag) {
            WriteURLString(w, URLstring);
        }
        if (OCRstreamFlag) {
            w.PutU16(OCR_ES_Id);
        }
        // The decoder configuration goes first, whatever order the two were read in.
        if (decoderConfig.IsValid()) {
            decoderConfig.Write(w);
        }
        if (slConfig.IsValid()) {
            slConfig.Write(w);
        }
    });
    return true;
}

const MPEG4DescriptorES* FindESDescriptorById(const std::vector<std::unique_ptr<MPEG4DescriptorES>>& list,
                                              uint16_t esId) {
    // With repeated IDs the first wins. The list keeps ownership, and its entries must not be
    // null.
    for (const std::unique_ptr<MPEG4DescriptorES>& es : list) {
        if (es->ES_ID == esId) {
            return es.get();
        }
    }
    return nullptr;
}

}  // namespace SPL_MPEG4
