// Arbitrary bytes through the MPEG-1 system-stream container's parse loop,
// twice; through the system-stream tests; and through the packet header at
// every offset, which must read nothing outside the bytes it is given.

#include "fuzz/ContainerFuzz.h"
#include "parser/containers/ps/PSProgramStreamParser.h"
#include "parser/containers/ss/SSHdrPack.h"
#include "parser/containers/ss/SSHdrPacket.h"
#include "parser/containers/ss/SSPacketStart.h"
#include "parser/containers/ss/SSParserConsumer.h"
#include "parser/containers/ss/SSSystemStream.h"
#include "parser/containers/ss/SSSystemStreamDescriptor.h"
#include "parser/framework/ParserProcessor.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Loop = SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_SS::SSParserConsumer, SPL_SS::SSSystemStream>;

// Each header parsed from a copy of exactly the bytes from its offset on,
// so that a read past them is caught.
void EveryHeader(const uint8_t* data, size_t size) {
    const size_t limit = std::min<size_t>(size, 2048);
    for (size_t at = 0; at + 3 < limit; ++at) {
        if (data[at] != 0 || data[at + 1] != 0 || data[at + 2] != 1) {
            continue;
        }
        const std::vector<uint8_t> rest(data + at, data + std::min(size, at + 64));
        SPL_SS::SSHdrPacket packet;
        if (packet.Parse(rest.data(), static_cast<uint32_t>(rest.size()))) {
            ContainerFuzz::Require(packet.GetHeaderLength() >= 6 &&
                                   static_cast<size_t>(packet.GetHeaderLength()) <= rest.size());
            ContainerFuzz::Require(packet.GetPacketLength() == 0 || packet.GetHeaderLength() <= packet.GetPacketLength());
        }
        SPL_SS::SSHdrPack pack;
        pack.Parse(rest.data(), static_cast<uint32_t>(rest.size()));
        SPL_SS::FindNextPacketStart(rest.data(), static_cast<uint32_t>(rest.size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto size32 = static_cast<uint32_t>(size);
    SPL_SS::SSSystemStreamDescriptor descriptor;
    descriptor.Detect(data, size32);
    descriptor.DetectPacketChain(data, size32);
    EveryHeader(data, size);

    auto loop = std::make_unique<Loop>();
    ContainerFuzz::TwoPasses<Loop, SPL_SS::SSSystemStream, SPL_SS::SSESStream>(
        *loop, data, size, SPL_SS::SystemStreamState_StreamAdded);
    return 0;
}
