// Seeking in the host graph (file source -> the demultiplexer -> counting
// sinks) on a 100 MiB transport stream written once to a temporary file
// from SyntheticTransportStream.h's generator (groups of twelve; argument 1
// with B pictures, stored out of display order). Each iteration connects the graph, seeks to one of 100 times
// drawn with a fixed seed and plays one second; the counters give the file
// source's bytes and windows per seek beside the CPU time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/SyntheticTransportStream.h"
#include "tools/dmxgraph/GraphRun.h"

namespace {

constexpr int64_t kSecond = 10'000'000;
constexpr int kSeeks = 100;

// A stream's file, written once and removed at exit.
struct File {
    std::string path;
    explicit File(bool withBPictures) {
        path = (std::filesystem::temp_directory_path() /
                (withBPictures ? "dmx_bench_nav_seek_b.ts" : "dmx_bench_nav_seek_ip.ts"))
                   .string();
        const std::vector<uint8_t> bytes = Bench::SyntheticTS::MakeSource(withBPictures);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~File() { std::remove(path.c_str()); }
};

const std::string& SourceFile(bool withBPictures) {
    static const File ip(false);
    static const File b(true);
    return withBPictures ? b.path : ip.path;
}

DmxGraph::Options Options(const std::string& file, int64_t seek, int64_t stop) {
    DmxGraph::Options options;
    options.file = file;
    options.keepSamples = false;
    options.seek = true;
    options.seekTime = seek;
    options.stop = true;
    options.stopTime = stop;
    return options;
}

// The seek targets: uniform over the stream's duration less the played second.
std::vector<int64_t> Targets(int64_t duration) {
    std::mt19937_64 random(31);
    std::uniform_int_distribution<int64_t> pick(0, duration - 2 * kSecond);
    std::vector<int64_t> out;
    for (int i = 0; i < kSeeks; ++i) out.push_back(pick(random));
    return out;
}

void BM_RandomSeek(benchmark::State& state) {
    const std::string& file = SourceFile(state.range(0) != 0);
    DmxGraph::Options probe;
    probe.file = file;
    probe.keepSamples = false;
    probe.stop = true;
    probe.stopTime = 1;
    const DmxGraph::Result first = DmxGraph::Run(probe);
    if (first.hr != S_OK || first.duration <= 2 * kSecond) {
        state.SkipWithError("the stream does not play");
        return;
    }
    const std::vector<int64_t> targets = Targets(first.duration);
    size_t next = 0;
    int64_t bytes = 0;
    int64_t windows = 0;
    int64_t failures = 0;
    for (auto _ : state) {
        const int64_t target = targets[next++ % targets.size()];
        const DmxGraph::Result result = DmxGraph::Run(Options(file, target, target + kSecond));
        if (result.hr != S_OK) ++failures;
        bytes += result.counters.bytes;
        windows += result.counters.windows;
        benchmark::DoNotOptimize(result.pins.size());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["read_bytes_per_seek"] = static_cast<double>(bytes) / n;
    state.counters["windows_per_seek"] = static_cast<double>(windows) / n;
    state.counters["failed_seeks"] = static_cast<double>(failures);
    state.counters["connect_read_bytes"] = static_cast<double>(first.counters.bytes);
    state.counters["duration_s"] = static_cast<double>(first.duration) / kSecond;
}

}  // namespace

BENCHMARK(BM_RandomSeek)->Arg(0)->Arg(1)->Iterations(kSeeks)->Unit(benchmark::kMillisecond);
