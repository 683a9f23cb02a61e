#pragma once
// Hand-laid MPEG-4 systems descriptors shared by the descriptor and section
// tests, written out byte by byte so that the writers are checked against
// something other than themselves.

#include <cstdint>
#include <vector>

#include "parser/framework/BitstreamWriter.h"

namespace MPEG4Test {

using Bytes = std::vector<uint8_t>;

inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The expandable size field: seven bits a byte, the top bit set on all but
// the last; one byte below 128.
inline Bytes SizeField(size_t size) {
    Bytes out;
    for (int shift = 21; shift > 0; shift -= 7) {
        if (size >> shift) out.push_back(static_cast<uint8_t>(0x80 | ((size >> shift) & 0x7F)));
    }
    out.push_back(static_cast<uint8_t>(size & 0x7F));
    return out;
}

// tag, size field, content.
inline Bytes Framed(uint8_t tag, const Bytes& content) {
    Bytes out = {tag};
    const Bytes size = SizeField(content.size());
    out.insert(out.end(), size.begin(), size.end());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// An MPEG-2 descriptor: tag, one length byte, content.
inline Bytes FramedMPEG2(uint8_t tag, const Bytes& content) {
    Bytes out = {tag, static_cast<uint8_t>(content.size())};
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// AudioSpecificConfig of AAC LC, 44.1 kHz, two channels.
inline const Bytes kAudioSpecificConfig = {0x12, 0x10};

// AVC decoder configuration record: High profile 3.0, 4-byte lengths, one
// sequence and one picture parameter set.
inline const Bytes kSPS = {0x67, 0x64, 0x00, 0x1E, 0xAC, 0xD9, 0x40, 0xB0};
inline const Bytes kPPS = {0x68, 0xEB, 0xE3, 0xCB};
inline Bytes AVCRecord(const Bytes& sps = kSPS, const Bytes& pps = kPPS) {
    Bytes out = {0x01, 0x64, 0x00, 0x1E, 0xFF, 0xE1, static_cast<uint8_t>(sps.size() >> 8),
                 static_cast<uint8_t>(sps.size())};
    out.insert(out.end(), sps.begin(), sps.end());
    out.insert(out.end(), {0x01, static_cast<uint8_t>(pps.size() >> 8), static_cast<uint8_t>(pps.size())});
    out.insert(out.end(), pps.begin(), pps.end());
    return out;
}

// DecoderConfigDescriptor: objectTypeIndication, streamType (reserved bit
// 0, as the writer puts it), bufferSizeDB 0x001800, maxBitrate 128000,
// avgBitrate 96000, then the decoder-specific information.
inline Bytes DecoderConfig(uint8_t objectType, uint8_t streamType, const Bytes& info) {
    Bytes content = {objectType, static_cast<uint8_t>(streamType << 2), 0x00, 0x18, 0x00,
                     0x00, 0x01, 0xF4, 0x00, 0x00, 0x01, 0x77, 0x00};
    content.insert(content.end(), info.begin(), info.end());
    return Framed(0x04, content);
}

inline Bytes AACDecoderConfig() { return DecoderConfig(0x40, 5, Framed(0x05, kAudioSpecificConfig)); }
inline Bytes AVCDecoderConfig() { return DecoderConfig(0x21, 4, Framed(0x05, AVCRecord())); }

// SLConfigDescriptor, predefined 2 (time stamps flags only).
inline const Bytes kSLConfigPredefined2 = {0x06, 0x01, 0x02};
// SLConfigDescriptor spelling out: access unit start and end flags, random
// access point flag, time stamps with 90 kHz resolution and 33 bits.
inline const Bytes kSLConfigExplicit = {0x06, 0x10, 0x00, 0xE4, 0x00, 0x01, 0x5F, 0x90, 0x00, 0x00,
                                        0x00, 0x00, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00};

// ES_Descriptor without optional fields, priority 0.
inline Bytes ES(uint16_t esId, const Bytes& subDescriptors) {
    Bytes content = {static_cast<uint8_t>(esId >> 8), static_cast<uint8_t>(esId), 0x00};
    content.insert(content.end(), subDescriptors.begin(), subDescriptors.end());
    return Framed(0x03, content);
}

// ObjectDescriptor without URL.
inline Bytes OD(uint16_t odId, const Bytes& esDescriptors) {
    Bytes content = {static_cast<uint8_t>(odId >> 2), static_cast<uint8_t>(((odId & 3) << 6) | 0x1F)};
    content.insert(content.end(), esDescriptors.begin(), esDescriptors.end());
    return Framed(0x01, content);
}

// IOD_descriptor: scope 0x10, label 1, ObjectDescriptorID 1 with the inline
// profile flag, profiles 0xFF 0xFF 0xFE 0xFE 0xFF, then the ES descriptors.
inline Bytes IOD(const Bytes& esDescriptors) {
    Bytes inner = {0x00, 0x5F, 0xFF, 0xFF, 0xFE, 0xFE, 0xFF};
    inner.insert(inner.end(), esDescriptors.begin(), esDescriptors.end());
    return FramedMPEG2(0x1D, Join({{0x10, 0x01}, Framed(0x02, inner)}));
}

// What obj.Write puts.
template <typename T>
Bytes Written(const T& obj) {
    Bytes out(64 * 1024, 0xEE);
    SPL::BitstreamWriter writer(out.data(), static_cast<uint32_t>(out.size()));
    obj.Write(writer);
    out.resize(writer.GetPosition());
    return out;
}

}  // namespace MPEG4Test
