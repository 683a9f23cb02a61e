// Demultiplexing of a 100 MiB transport stream held in memory: MPEG-2 video
// and MPEG audio in one program, made by SyntheticTransportStream.h (PAT and PMT
// repeated, PCRs in the video PID's adaptation fields, one PES packet per
// picture, several audio frames per PES packet). Each iteration runs what
// the demultiplexer's data parser does: the first 256 KiB fed until
// detection completes, the detected streams built, the loop reset, then the
// whole source pumped 64 KiB at a time through the transport stream, its PID
// streams, their PES streams and the embedded MPEG video and audio parsers.
//
// On a shared virtual machine the time of a pass swings by up to 1.7x, for
// seconds at a time, with what else runs on the host core under the guest's
// CPU (the same buffers, in the same process, run fast and slow in turn):
// compare alternating runs, never a single one.

#include "bench/CountingAllocator.h"
#include "bench/PumpedFeed.h"
#include "bench/SyntheticTransportStream.h"
#include "parser/containers/ts/TSStreamPID.h"
#include "parser/containers/ts/TSTransportStream.h"
#include "parser/containers/ts/TSTransportStreamParser.h"
#include "parser/containers/ts/TSTransportStreamParserConsumer.h"
#include "parser/framework/ParserProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kProbeSize = 256u << 10;
constexpr size_t kPump = 0x10000;

using Loop = SPL::ParserProcessor<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer,
                                  SPL_TS::TSTransportStream>;

using Bench::SyntheticTS::Source;

// The PID streams whose PES stream was built with a parser of its format.
uint64_t ParsedStreams(SPL_TS::TSTransportStream& ts) {
    uint64_t count = 0;
    for (const auto& [pid, stream] : ts.GetPIDStreams()) {
        auto* pidStream = dynamic_cast<SPL_TS::TSStreamPID*>(stream);
        if (pidStream == nullptr) continue;
        for (const auto& [id, es] : pidStream->GetProgramStream().GetStreams()) {
            count += es->GetElementaryStream() != nullptr ? 1 : 0;
        }
    }
    return count;
}

void BM_TransportStreamDemux(benchmark::State& state) {
    const Bytes& source = Source();
    uint64_t streams = 0;
    uint64_t passAllocations = 0;
    for (auto _ : state) {
        auto loop = std::make_unique<Loop>();
        loop->GetParser().SetWindow(188);
        loop->GetConsumer().SetPacketSize(188);
        SPL_TS::TSTransportStream& ts = loop->GetStream();
        Bench::FeedProbe(*loop, source, kProbeSize, kPump);
        ts.DetectAll(true);
        ts.CreateDetectedStreams();
        loop->Reset();
        const uint64_t before = Bench::AllocationCount();
        Bench::FeedPumped(*loop, source, kPump);
        passAllocations = Bench::AllocationCount() - before;
        loop->Close();
        streams = ParsedStreams(ts);
        benchmark::DoNotOptimize(streams);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
    // 2: the video and the audio PID each got a parsing stream.
    // The pumped pass itself allocates nothing once the streams are built.
    state.counters["pass_allocations"] = static_cast<double>(passAllocations);
    state.counters["parsed_streams"] = static_cast<double>(streams);
}
BENCHMARK(BM_TransportStreamDemux)->Unit(benchmark::kMillisecond);

}  // namespace
