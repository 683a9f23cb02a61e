// The navigation parser's ParseNext over a 100 MiB transport stream held in
// memory (SyntheticTransportStream.h), read through an IAsyncReader, with a
// scanner of every stream subscribed (video pictures, audio frames and PES
// packets recorded into their collections): one pass from the start to the
// end of the data per iteration.

#include "analysis/NavCollection.h"
#include "analysis/NavScanerAudio.h"
#include "analysis/NavScanerPES.h"
#include "analysis/NavScanerVES.h"
#include "bench/SyntheticTransportStream.h"
#include "navigation/InputStreamReader.h"
#include "navigation/NavParser.h"
#include "platform/host/MemoryAsyncReader.h"
#include "tests/navigation/support/NavTestLoops.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using Bench::SyntheticTS::Source;

SPL::StreamIdentifier Pid(uint16_t pid) {
    SPL::StreamIdentifier id;
    id.Set(1, 0, 0, pid, 1);
    return id;
}

void BM_NavParseNext(benchmark::State& state) {
    const std::vector<uint8_t>& source = Source();
    auto* reader = new Host::MemoryAsyncReader(source.data(), source.size());
    DMX::NavParser parser;
    const std::vector<uint8_t> head(source.begin(), source.begin() + (256 << 10));
    parser.Open(DMX::InputStreamReader(reader), NavTest::MakeLoop(NavTest::Kind::Transport, head, &parser).release());
    parser.SetBuffered(true);
    uint64_t units = 0;
    for (auto _ : state) {
        DMX::NavCollection video, audio, videoPackets, audioPackets;
        DMX::NavScanerVES videoScanner(Pid(Bench::SyntheticTS::kVideoPID), &video);
        DMX::NavScanerAudio audioScanner(Pid(Bench::SyntheticTS::kAudioPID), &audio);
        DMX::NavScanerPES videoPES(Pid(Bench::SyntheticTS::kVideoPID), &videoPackets);
        DMX::NavScanerPES audioPES(Pid(Bench::SyntheticTS::kAudioPID), &audioPackets);
        for (DMX::NavParserNotify* s : std::initializer_list<DMX::NavParserNotify*>{&videoScanner, &audioScanner, &videoPES, &audioPES}) {
            parser.Subscribe(s);
        }
        parser.SetPosition(0);
        while (parser.ParseNext() == S_OK) {
        }
        units = video.size() + audio.size() + videoPackets.size() + audioPackets.size();
        for (DMX::NavParserNotify* s : std::initializer_list<DMX::NavParserNotify*>{&videoScanner, &audioScanner, &videoPES, &audioPES}) {
            parser.Unsubscribe(s);
        }
        for (DMX::NavCollection* c : {&video, &audio, &videoPackets, &audioPackets}) c->Clear();
    }
    state.counters["units"] = static_cast<double>(units);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
    parser.Close();
    reader->Release();
}
BENCHMARK(BM_NavParseNext)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
