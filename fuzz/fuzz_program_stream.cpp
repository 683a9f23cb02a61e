// Arbitrary bytes through the program-stream container's parse loop, twice,
// then through a second loop over the streams it copies; and through the
// program-stream and PES-stream tests.

#include "fuzz/ContainerFuzz.h"
#include "parser/containers/ps/DetectPES.h"
#include "parser/containers/ps/PSProgramStream.h"
#include "parser/containers/ps/PSProgramStreamParser.h"
#include "parser/containers/ps/PSProgramStreamParserConsumer.h"
#include "parser/framework/ParserProcessor.h"

#include <cstdint>
#include <memory>

namespace {

using Loop = SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer,
                                  SPL_PS::PSProgramStream>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto size32 = static_cast<uint32_t>(size);
    SPL_PS::DetectPES::DetectProgramStream(data, size32);
    SPL_PS::DetectPES::DetectPESStream(data, size32);

    auto loop = std::make_unique<Loop>();
    ContainerFuzz::TwoPasses<Loop, SPL_PS::PSProgramStream, SPL_PS::PSPESStream>(
        *loop, data, size, SPL_PS::ProgramStreamState_StreamAdded);

    auto copy = std::make_unique<Loop>();
    loop->GetStream().CreateStreams(copy->GetStream());
    if (size >= 4) {
        ContainerFuzz::Chunks chunks(data[0] | 1u, 4096);
        ContainerFuzz::Feed(*copy, data + 4, size - 4, chunks);
        copy->Close();
    }
    return 0;
}
