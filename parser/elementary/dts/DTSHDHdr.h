#pragma once
// The header of a DTS-HD extension substream (sync 64 58 20 25): its header
// and substream sizes, checked by the header's CRC, and from its static
// fields the reference clock and frame duration.

#include <cstdint>

#include "parser/framework/BaseHeader.h"

namespace SPL_DTS {

class DTSHDHdr : public SPL::BaseHeaderSimple {
public:
    // A header spans at most this many bytes from its sync (12-bit size).
    static constexpr int32_t kLongestHeader = 4096;

    DTSHDHdr() = default;
    DTSHDHdr(const DTSHDHdr&) = default;
    DTSHDHdr& operator=(const DTSHDHdr&) = default;
    ~DTSHDHdr() override = default;

    // Parses the substream header at data. Fails when the header does not
    // fit in size bytes, its CRC does not check, or the reference clock code
    // is reserved. A header without static fields keeps the reference clock
    // and duration of the last one that had them.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // The first four bytes are 64 58 20 25.
    static bool IsSyncWord(const uint8_t* p);
    // True unless both headers are valid.
    bool DiffersFrom(const DTSHDHdr& other) const;

    // CRC-16, polynomial 0x1021, most significant bit first, no final
    // inversion, continuing from crc (callers start with 0xFFFF).
    static uint16_t Crc16(uint16_t crc, const uint8_t* data, int32_t length);

    uint16_t GetHeaderSize() const { return headerSize; }
    // Bytes of the whole extension substream, its header included.
    uint32_t GetExtSSFsize() const { return substreamSize; }
    uint32_t GetFrameBytes() const { return substreamSize; }
    uint8_t GetPresentationCount() const { return presentations; }
    uint8_t GetAssetCount() const { return assets; }
    uint16_t GetReferenceClock() const { return referenceClock; }
    uint64_t GetFrameDuration() const { return frameDuration; }
    uint32_t GetRate() const { return constant; }

private:
    uint32_t constant = 1920000;
    uint16_t headerSize = 0;
    uint32_t substreamSize = 0;
    uint8_t presentations = 0;
    uint8_t assets = 0;
    uint16_t referenceClock = 0;
    uint64_t frameDuration = 0;
};

}  // namespace SPL_DTS
