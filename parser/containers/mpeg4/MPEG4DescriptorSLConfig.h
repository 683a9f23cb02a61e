#pragma once
// The SLConfigDescriptor (tag 0x06): which fields an SL packet header carries
// and how wide they are. predefined 1 and 2 stand for fixed forms; 0 spells
// every field out.

#include <cstdint>

namespace SPL {
class BitstreamWriter;
}

namespace SPL_MPEG4 {

class MPEG4DescriptorSLConfig {
public:
    static constexpr uint8_t kTag = 0x06;
    // Tag, length and predefined: a predefined form 2 descriptor is no more.
    static constexpr uint32_t kMinimumSize = 3;

    MPEG4DescriptorSLConfig() = default;
    MPEG4DescriptorSLConfig(const MPEG4DescriptorSLConfig&) = default;
    // Copies every field.
    MPEG4DescriptorSLConfig& operator=(const MPEG4DescriptorSLConfig&) = default;
    virtual ~MPEG4DescriptorSLConfig() = default;

    // Every field 0, valid included.
    virtual void Reset();
    virtual bool IsValid() const { return valid != 0; }

    // The descriptor at data (tag byte first), size bytes available; consumed
    // is set to its declared size (length byte + 2), which the caller checks
    // against its own bounds. Fails on a wrong tag or fewer than 3 bytes.
    // The length byte does not limit the reads; fields past the bytes given
    // read as the bit reader's overrun value. A predefined value other than
    // 0, 1 and 2 keeps the fields it would set.
    bool Parse(const uint8_t* data, uint32_t size, uint32_t& consumed);
    // Tag, length, then the fields that Parse reads. Always true.
    bool Write(SPL::BitstreamWriter& writer) const;

    // The fields of predefined forms 1 and 2; other values change nothing.
    void ApplyPredefined(uint8_t value);

    uint8_t predefined = 0;
    uint8_t useAccessUnitStartFlag = 0;
    uint8_t useAccessUnitEndFlag = 0;
    uint8_t useRandomAccessPointFlag = 0;
    uint8_t hasRandomAccessUnitsOnlyFlag = 0;
    uint8_t usePaddingFlag = 0;
    uint8_t useTimeStampsFlag = 0;
    uint8_t useIdleFlag = 0;
    uint8_t durationFlag = 0;
    uint32_t timeStampResolution = 0;
    uint32_t OCRResolution = 0;
    // Field widths in bits.
    uint8_t timeStampLength = 0;
    uint8_t OCRLength = 0;
    uint8_t AU_Length = 0;
    uint8_t instantBitrateLength = 0;
    uint8_t degradationPriorityLength = 0;
    uint8_t AU_seqNumLength = 0;
    uint8_t packetSeqNumLength = 0;
    uint32_t timeScale = 0;
    uint16_t accessUnitDuration = 0;
    uint16_t compositionUnitDuration = 0;
    uint64_t startDecodingTimeStamp = 0;
    uint64_t startCompositionTimeStamp = 0;
    uint8_t valid = 0;
};

}  // namespace SPL_MPEG4
