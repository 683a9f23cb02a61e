/*
 * Walks a probe from start code to start code and collects evidence until a program stream is
 * certain, or hands the bytes to the packet chain test for a plain PES stream. The program stream
 * test keeps two facts while scanning, a pack seen and a PES packet seen, and checks a bounded
 * packet by looking at what stands at its end.
 */
#include "parser/containers/ps/DetectPES.h"

#include "parser/containers/ps/PSPackHeader.h"
#include "parser/containers/ps/PSPesPacket.h"
#include "parser/containers/ps/PSProgramStreamParser.h"
#include "parser/containers/ps/PacketChain.h"

#include <climits>

namespace SPL_PS {

namespace {

// Bytes that must follow a bounded packet's end for its successor to be
// looked at.
constexpr int64_t kLookBeyond = 32;

// Fixes Parse's third argument to true, so the chain test applies the same PES check as the
// program stream test.
bool ParseStrict(PSPesPacket& header, const uint8_t* p, uint32_t available) {
    return header.Parse(p, available, true);
}

}  // namespace

bool DetectPES::DetectProgramStream(const uint8_t* data, uint32_t size) {
    if (data == nullptr || size == 0) {
        return false;
    }
    PSProgramStreamParser scanner;
    scanner.SetBuffer(data, static_cast<int32_t>(size > INT32_MAX ? INT32_MAX : size));
    PSPackHeader pack;
    PSPesPacket pes;
    bool packSeen = false;
    bool pesSeen = false;
    while (const uint8_t* p = scanner.FindNext()) {
        const auto available = static_cast<uint32_t>(scanner.GetAvailable());
        if (pack.Parse(p, available)) {
            if (pesSeen) {
                return true;
            }
            packSeen = true;
            continue;
        }
        if (!pes.Parse(p, available, true)) {
            continue;
        }
        const int32_t length = pes.GetPacketLength();
        // Length 0 names no end to check, so the header alone counts.
        if (length == 0) {
            pesSeen = true;
            continue;
        }
        // A length of 1000 needs more than 1032 remaining bytes; with fewer, the packet is no
        // evidence and scanning goes on.
        if (int64_t{scanner.GetRemaining()} <= int64_t{length} + kLookBeyond) {
            continue;
        }
        scanner.Skip(length);
        const uint8_t* q = scanner.FindNext();
        if (q == nullptr) {
            continue;
        }
        const auto rest = static_cast<uint32_t>(scanner.GetAvailable());
        if (pack.Parse(q, rest)) {
            return true;
        }
        if (pes.Parse(q, rest, true)) {
            pesSeen = true;
            if (packSeen) {
                return true;
            }
        }
    }
    return false;
}

bool DetectPES::DetectPESStream(const uint8_t* data, uint32_t size) {
    return DetectPacketChain<PSPesPacket>(data, size, ParseStrict, [](const PSPesPacket& first) {
        return first.GetStreamId() != PSPesPacket::kPaddingStream;
    });
}

}  // namespace SPL_PS
