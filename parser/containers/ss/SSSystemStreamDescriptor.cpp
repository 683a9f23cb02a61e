/*
 * Offers two independent tests over the same probe, one counting pack headers and one following
 * packet lengths. Both only ever set the detected flag, so a failed test does not undo the success
 * of the other.
 */
#include "parser/containers/ss/SSSystemStreamDescriptor.h"

#include "parser/containers/ps/PSProgramStreamParser.h"
#include "parser/containers/ps/PacketChain.h"
#include "parser/containers/ss/SSHdrPack.h"
#include "parser/containers/ss/SSHdrPacket.h"

#include <climits>

namespace SPL_SS {

bool SSSystemStreamDescriptor::Detect(const uint8_t* data, uint32_t size) {
    if (data == nullptr || size == 0) {
        return false;
    }
    SPL_PS::PSProgramStreamParser scanner;
    // The scanner takes a signed size, so only the first INT32_MAX bytes of a larger probe are
    // searched.
    scanner.SetBuffer(data, static_cast<int32_t>(size > INT32_MAX ? INT32_MAX : size));
    SSHdrPack pack;
    uint32_t count = 0;
    while (const uint8_t* p = scanner.FindNext()) {
        // The count rises only when the header parses, and the sixth such header ends the scan
        // early.
        if (pack.Parse(p, static_cast<uint32_t>(scanner.GetAvailable())) && ++count > kPackCount) {
            SetDetected(true);
            return true;
        }
    }
    return false;
}

bool SSSystemStreamDescriptor::DetectPacketChain(const uint8_t* data, uint32_t size) {
    const bool chain = SPL_PS::DetectPacketChain<SSHdrPacket>(
        data, size, [](SSHdrPacket& header, const uint8_t* p, uint32_t available) { return header.Parse(p, available); },
        [](const SSHdrPacket&) { return true; });
    if (chain) {
        SetDetected(true);
    }
    return chain;
}

}  // namespace SPL_SS
