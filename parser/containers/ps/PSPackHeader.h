#pragma once
// The MPEG-2 pack header (00 00 01 BA): system clock reference and
// program_mux_rate, with every marker bit checked. The MPEG-1 pack header
// (byte 4 beginning '0010') is not this record's.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_PS {

class PSPackHeader : public SPL::BaseHeaderSimple {
public:
    static constexpr uint8_t kPackStartCode = 0xBA;
    // Start code and the fields up to the last marker bit.
    static constexpr uint32_t kFixedSize = 13;

    PSPackHeader() = default;
    PSPackHeader(const PSPackHeader&) = default;
    PSPackHeader& operator=(const PSPackHeader&) = default;
    ~PSPackHeader() override = default;

    // 00 00 01 BA and the top two bits of byte 4 '01'; reads 5 bytes.
    static bool IsPackStart(const uint8_t* data);

    // The header at data, size bytes available. False without an MPEG-2 pack
    // start, with a marker bit 0 (the fields read before it stay) or when its
    // fields run past the bytes given.
    virtual bool Parse(const uint8_t* data, uint32_t size);

    // 33-bit count of 90 kHz ticks.
    uint64_t GetSCRBase() const { return systemClockReferenceBase; }
    // 27 MHz ticks, 0 to 299.
    uint16_t GetSCRExtension() const { return systemClockReferenceExtension; }
    // SCR as a count of 27 MHz ticks: base x 300 + extension.
    uint64_t GetSCR27MHz() const { return systemClockReferenceBase * 300 + systemClockReferenceExtension; }
    // In units of 50 bytes per second.
    uint32_t GetProgramMuxRate() const { return programMuxRate; }

private:
    // Parse of a start with kFixedSize bytes or more.
    bool ParseWhole(const uint8_t* data);

    uint64_t systemClockReferenceBase = 0;
    uint16_t systemClockReferenceExtension = 0;
    uint32_t programMuxRate = 0;
};

}  // namespace SPL_PS
