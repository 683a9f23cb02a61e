#pragma once
// The packet-chain test shared by program streams and MPEG-1 system streams:
// a probe is a stream of back-to-back packets when, from the first start
// code where a packet header parses, four further packets follow, each
// exactly one packet length after the previous one. An unbounded packet
// (length 0) is followed by whatever start code next parses as a packet
// header. The first break ends the test.

#include "parser/containers/ps/PSProgramStreamParser.h"

#include <cstdint>

namespace SPL_PS {

// Hdr has Parse(data, size) (or the strict form through parse) and
// GetPacketLength (0 for unbounded, else the whole packet's size).
// acceptFirst may refuse the header that would start the chain.
template <typename Hdr, typename ParseFn, typename AcceptFn>
bool DetectPacketChain(const uint8_t* data, uint32_t size, ParseFn parse, AcceptFn acceptFirst) {
    static constexpr uint32_t kFurtherPackets = 3;  // more than this many: a chain
    static constexpr int32_t kUnboundedStep = 4;
    if (data == nullptr || size == 0) {
        return false;
    }
    PSProgramStreamParser scanner;
    scanner.SetBuffer(data, static_cast<int32_t>(size > INT32_MAX ? INT32_MAX : size));
    Hdr header;
    const uint8_t* current = nullptr;
    while (const uint8_t* p = scanner.FindNext()) {
        if (parse(header, p, static_cast<uint32_t>(scanner.GetAvailable()))) {
            current = p;
            break;
        }
    }
    if (current == nullptr || !acceptFirst(header)) {
        return false;
    }
    int32_t length = header.GetPacketLength();
    uint32_t count = 0;
    for (;;) {
        scanner.Skip(length != 0 ? length : kUnboundedStep);
        const uint8_t* q = scanner.FindNext();
        if (q == nullptr) {
            return false;
        }
        const bool parsed = parse(header, q, static_cast<uint32_t>(scanner.GetAvailable()));
        if (length != 0) {
            if (q - current != length || !parsed) {
                return false;
            }
        } else if (!parsed) {
            // Not a packet: look on from there, as after an unbounded one.
            continue;
        }
        if (++count > kFurtherPackets) {
            return true;
        }
        current = q;
        length = header.GetPacketLength();
    }
}

}  // namespace SPL_PS
