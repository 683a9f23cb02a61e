#pragma once
// Finds transport packet starts (the sync byte 0x47) in a byte buffer. It
// searches only while at least one packet stride (the look-ahead window)
// remains, so a packet cut at the end of a buffer is found whole in the next.

#include <cstdint>

#include "parser/containers/ts/TSPacketHdr.h"
#include "parser/framework/BaseParserSimple.h"

namespace SPL_TS {

class TSTransportStreamParser : public SPL::BaseParserSimple {
public:
    static constexpr uint32_t kStep = 1;
    static constexpr uint32_t kMinimumRemaining = 204;

    TSTransportStreamParser() : SPL::BaseParserSimple(kStep, kMinimumRemaining) {}

    // Nothing while fewer than window bytes remain (at the end of input:
    // fewer than one 188-byte packet). The common case, a packet right
    // where the last one ended, is inline: the loop asks for every packet.
    const uint8_t* FindNext() override {
        if (GetRemaining() > static_cast<int32_t>(GetMinimumRemaining()) && GetMinimumRemaining() >= window &&
            TSPacketHdr::IsSyncByte(data_ + position_)) {
            position_ += GetStep();
            return data_ + position_ - GetStep();
        }
        return Search();
    }
    bool IsSync(const uint8_t* p) override;

    // The stride the owner of the loop has detected: 188, 192 or 204 (at
    // most the minimum remaining bytes, so a searched start's next sync byte
    // can always be checked).
    void SetWindow(uint32_t bytes) {
        window = bytes;
        strideKnown = bytes <= kMinimumRemaining;
    }
    uint32_t GetWindow() const { return window; }

protected:
    // Only a whole packet counts at the end of input.
    bool IsSyncInTail(const uint8_t* p, int32_t available) override;

private:
    // FindNext without the shortcut.
    const uint8_t* Search();

    uint32_t window = kMinimumRemaining;
    bool strideKnown = false;
};

}  // namespace SPL_TS
