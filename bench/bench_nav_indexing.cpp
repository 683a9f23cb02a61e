// The indexing pass over a 100 MiB transport stream held in memory
// (SyntheticTransportStream.h), read through an IAsyncReader: the registry
// holds an MPEG video and an audio record, whose index builders take one
// entry per picture and per frame; one whole pass, the end of the data and
// the alignment per iteration.

#include "bench/SyntheticTransportStream.h"
#include "navigation/InputStreamReader.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStreamAudio.h"
#include "navigation/SRStreamVES.h"
#include "navigation/index/IDXIndexator.h"
#include "navigation/index/IDXStreamBase.h"
#include "platform/host/MemoryAsyncReader.h"
#include "tests/navigation/support/NavTestLoops.h"

#include <benchmark/benchmark.h>

#include <list>
#include <vector>

namespace {

using Bench::SyntheticTS::Source;

SPL::StreamIdentifier Pid(uint16_t pid) {
    SPL::StreamIdentifier id;
    id.Set(1, 0, 0, pid, 1);
    return id;
}

void BM_IndexingPass(benchmark::State& state) {
    const std::vector<uint8_t>& source = Source();
    auto* reader = new Host::MemoryAsyncReader(source.data(), source.size());
    const std::vector<uint8_t> head(source.begin(), source.begin() + (256 << 10));
    DMX::SRRoot root(nullptr);
    root.AddStream(new DMX::SRStreamVES(Pid(Bench::SyntheticTS::kVideoPID), 0, 400000, SPL_VES::VESStreamDetector{}));
    root.AddStream(new DMX::SRStreamAudio(Pid(Bench::SyntheticTS::kAudioPID), 0));
    uint64_t entries = 0;
    for (auto _ : state) {
        DMX::IDXIndexator indexator;
        auto loop = NavTest::MakeLoop(NavTest::Kind::Transport, head, indexator.Listener());
        if (FAILED(indexator.Indexate(DMX::InputStreamReader(reader), loop.release(), 0, root))) {
            state.SkipWithError("the pass failed");
            break;
        }
        std::list<DMX::SRStream*> streams;
        root.GetStreams(streams);
        entries = 0;
        for (DMX::SRStream* s : streams) entries += static_cast<uint64_t>(s->GetIndexStream()->GetEntryCount());
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
    reader->Release();
}
BENCHMARK(BM_IndexingPass)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
