#pragma once
// Decides whether a probe of bytes is a transport stream, and with which
// packet stride: 16 consecutive parsable packets at equal distances of 188,
// 192 or 204 bytes.

#include <cstdint>

#include "parser/containers/ts/TSPacketHdr.h"
#include "parser/framework/BaseStreamDetector.h"

namespace SPL_TS {

class TSStreamDescriptor : public SPL::BaseStreamDetector {
public:
    // Packets counted from a fresh start before the stream is accepted, less one.
    static constexpr uint32_t kRequiredCount = 15;

    TSStreamDescriptor() = default;
    ~TSStreamDescriptor() override = default;

    // True (and detected) when the stride is found; it is then in GetStride.
    // The stride is not cleared first: a later call starts from what an
    // earlier one left, and a failed call may leave a partial value.
    bool Detect(const uint8_t* data, uint32_t size);

    uint32_t GetStride() const { return stride; }

private:
    TSPacketHdr scratch;
    uint32_t stride = 0;
};

}  // namespace SPL_TS
