// Arbitrary bytes through the PVA container's parse loop, twice, then
// through a second loop over the streams it copies; through the PVA test;
// and through the packet header at every "AV", which must read nothing
// outside the bytes it is given.

#include "fuzz/ContainerFuzz.h"
#include "parser/containers/pva/PVAHdr.h"
#include "parser/containers/pva/PVAParser.h"
#include "parser/containers/pva/PVAParserConsumer.h"
#include "parser/containers/pva/PVAStream.h"
#include "parser/containers/pva/PVAStreamDescriptor.h"
#include "parser/framework/ParserProcessor.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Loop = SPL::ParserProcessor<SPL_PVA::PVAParser, SPL_PVA::PVAParserConsumer, SPL_PVA::PVAStream>;

void EveryHeader(const uint8_t* data, size_t size) {
    const size_t limit = std::min<size_t>(size, 2048);
    for (size_t at = 0; at + 1 < limit; ++at) {
        if (data[at] != 0x41 || data[at + 1] != 0x56) {
            continue;
        }
        const std::vector<uint8_t> rest(data + at, data + std::min(size, at + 16));
        SPL_PVA::PVAHdr header;
        if (header.Parse(rest.data(), static_cast<uint32_t>(rest.size()))) {
            ContainerFuzz::Require(header.GetHeaderLength() <= rest.size());
            ContainerFuzz::Require(header.GetPacketSize() >= header.GetHeaderLength());
            ContainerFuzz::Require(header.GetPacketSize() == header.GetHeaderLength() + header.GetPayloadLength());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SPL_PVA::PVAStreamDescriptor descriptor;
    descriptor.Detect(data, static_cast<uint32_t>(size));
    EveryHeader(data, size);

    auto loop = std::make_unique<Loop>();
    ContainerFuzz::TwoPasses<Loop, SPL_PVA::PVAStream, SPL_PVA::PVAEStream>(*loop, data, size,
                                                                          SPL_PVA::PVAStreamState_StreamAdded);
    auto copy = std::make_unique<Loop>();
    loop->GetStream().CreateStreams(copy->GetStream());
    if (size >= 4) {
        ContainerFuzz::Chunks chunks(data[1] | 1u, 4096);
        ContainerFuzz::Feed(*copy, data + 4, size - 4, chunks);
        copy->Close();
    }
    return 0;
}
