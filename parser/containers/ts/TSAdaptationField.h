#pragma once
// The adaptation field of a transport packet, read from its length byte: the
// flags byte and the clock references (PCR and OPCR, 27 MHz counts).

#include <cstdint>

#include "parser/framework/BaseHeader.h"

namespace SPL_TS {

class TSAdaptationField : public SPL::BaseHeaderSimple {
public:
    static constexpr uint8_t kMaxLength = 183;

    static constexpr uint8_t kFlagDiscontinuity = 0x80;
    static constexpr uint8_t kFlagRandomAccess = 0x40;
    static constexpr uint8_t kFlagESPriority = 0x20;
    static constexpr uint8_t kFlagPCR = 0x10;
    static constexpr uint8_t kFlagOPCR = 0x08;
    static constexpr uint8_t kFlagSplicingPoint = 0x04;
    static constexpr uint8_t kFlagPrivateData = 0x02;
    static constexpr uint8_t kFlagExtension = 0x01;

    TSAdaptationField() = default;
    TSAdaptationField(const TSAdaptationField&) = default;
    TSAdaptationField& operator=(const TSAdaptationField&) = default;
    ~TSAdaptationField() override = default;

    // data is the adaptation_field_length byte, size the bytes from there to
    // the end of what is available. Fails on a length above 183 or a field
    // longer than size. A clock reference that the field is too short to
    // hold is not taken and its flag is cleared in the stored flags byte.
    virtual bool Parse(const uint8_t* data, uint32_t size);

    uint8_t GetLength() const { return length; }
    uint8_t GetFlags() const { return flags; }
    bool HasPCR() const { return (flags & kFlagPCR) != 0; }
    bool HasOPCR() const { return (flags & kFlagOPCR) != 0; }
    bool IsDiscontinuity() const { return (flags & kFlagDiscontinuity) != 0; }
    bool IsRandomAccess() const { return (flags & kFlagRandomAccess) != 0; }
    // base x 300 + extension; only written when the flag is set.
    uint64_t GetPCR() const { return pcr; }
    uint64_t GetOPCR() const { return opcr; }

private:
    uint8_t length = 0;
    uint8_t flags = 0;
    uint64_t pcr = 0;
    uint64_t opcr = 0;
};

}  // namespace SPL_TS
