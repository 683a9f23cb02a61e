#pragma once
// The SL packet header in front of an SL-packetised payload. Its layout is
// given by the stream's SL configuration: which fields are present and how
// wide they are. It ends at the next byte boundary.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL {
class BitstreamReader;
class BitstreamWriter;
}  // namespace SPL

namespace SPL_MPEG4 {

class MPEG4DescriptorSLConfig;

class MPEG4HdrSyncLayer : public SPL::BaseHeaderSimple {
public:
    MPEG4HdrSyncLayer() = default;
    MPEG4HdrSyncLayer(const MPEG4HdrSyncLayer&) = default;
    MPEG4HdrSyncLayer& operator=(const MPEG4HdrSyncLayer&) = default;
    ~MPEG4HdrSyncLayer() override = default;

    // Every field 0, then the valid flag.
    void Reset() override;
    // The header cannot be read without its configuration: always false.
    virtual bool Parse(const uint8_t* data, uint32_t size);
    // Reads the header at data under config. defaultStart stands for
    // accessUnitStartFlag when the configuration does not carry it. Always
    // true: bits past size read as the bit reader's overrun value, so a
    // caller compares GetHeaderLength with the bytes it has.
    virtual bool Parse(const uint8_t* data, uint32_t size, const MPEG4DescriptorSLConfig& config,
                       uint8_t defaultStart);
    // Writes this header's fields under config and pads to a byte boundary;
    // sets the header length and the valid flag. Always true.
    virtual bool Write(SPL::BitstreamWriter& writer, const MPEG4DescriptorSLConfig& config);

    // Bytes the header occupies.
    uint32_t GetHeaderLength() const { return headerLength; }

    uint8_t accessUnitStartFlag = 0;
    uint8_t accessUnitEndFlag = 0;
    uint8_t OCRflag = 0;
    uint8_t idleFlag = 0;
    uint8_t paddingFlag = 0;
    uint8_t paddingBits = 0;
    uint16_t packetSequenceNumber = 0;
    uint8_t DegPrioflag = 0;
    uint16_t degradationPriority = 0;
    uint64_t objectClockReference = 0;
    uint8_t randomAccessPointFlag = 0;
    uint16_t AU_sequenceNumber = 0;
    uint8_t decodingTimeStampFlag = 0;
    uint8_t compositionTimeStampFlag = 0;
    uint8_t instantBitrateFlag = 0;
    uint64_t decodingTimeStamp = 0;
    uint64_t compositionTimeStamp = 0;
    uint32_t accessUnitLength = 0;
    uint32_t instantBitrate = 0;

private:
    void ClearFields();

    uint32_t headerLength = 0;
};

}  // namespace SPL_MPEG4
