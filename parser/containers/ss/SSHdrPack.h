#pragma once
// The MPEG-1 pack header (ISO/IEC 11172-1; 00 00 01 BA, byte 4 beginning
// '0010'): system clock reference and mux_rate. The MPEG-2 form is
// SPL_PS::PSPackHeader's.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_SS {

class SSHdrPack : public SPL::BaseHeaderSimple {
public:
    static constexpr uint8_t kPackStartCode = 0xBA;
    // Start code, SCR and mux_rate.
    static constexpr uint32_t kSize = 12;

    SSHdrPack() = default;
    SSHdrPack(const SSHdrPack&) = default;
    SSHdrPack& operator=(const SSHdrPack&) = default;
    ~SSHdrPack() override = default;

    // 00 00 01 BA and the top four bits of byte 4 '0010'; reads 5 bytes.
    static bool IsPackStart(const uint8_t* data);
    // The header at data, size bytes available. False without an MPEG-1 pack
    // start, when fewer than 12 bytes are given or when one of the three
    // marker bits around the SCR is 0 (the two around mux_rate are not
    // checked).
    virtual bool Parse(const uint8_t* data, uint32_t size);

    // 33-bit count of 90 kHz ticks.
    uint64_t GetSystemClockReference() const { return systemClockReference; }
    // In units of 50 bytes per second.
    uint32_t GetMuxRate() const { return muxRate; }

private:
    uint64_t systemClockReference = 0;
    uint32_t muxRate = 0;
};

}  // namespace SPL_SS
