// The index's searches at the size of a long recording: 500,000 entries
// (about 5.5 hours at 25 pictures per second, groups of 10 in decode order
// I P B B P B B P B B). One seek's work on a stream: find the entry at a time
// and build its group. Target: within 0.2 ms per seek.

#include "bench/CountingAllocator.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStreamAudio.h"
#include "navigation/SRStreamVES.h"
#include "navigation/index/IDXStreamBase.h"
#include "navigation/index/NavIDXIndexStream.h"
#include "navigation/index/NavIndexProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kEntries = 500'000;
constexpr int64_t kFrame = 400'000;

std::vector<DMX::UnitEntry> VideoEntries() {
    std::vector<DMX::UnitEntry> entries;
    entries.reserve(kEntries);
    for (int32_t k = 0; k < kEntries; ++k) {
        const int32_t inGroup = k % 10;
        // Decode order I P B B P B B ...: a B shows before the P it follows.
        const int32_t shown = inGroup == 0 ? 0 : (inGroup % 3 == 1 ? inGroup + 2 : inGroup - 1);
        const int32_t number = k - inGroup + shown;
        DMX::UnitEntry entry(int64_t{number} * kFrame, DMX::TimeLine::kNone, static_cast<uint32_t>(number),
                             int64_t{k} * 6016, inGroup == 0 ? DMX::IDXPictureType_I : DMX::IDXPictureType_B);
        entry.distance = static_cast<uint32_t>(inGroup);
        entries.push_back(entry);
    }
    return entries;
}

class VectorIndex : public DMX::IDXIndexStream {
public:
    VectorIndex() : entries_(VideoEntries()) {}
    int32_t GetEntryCount() const override { return kEntries; }
    const DMX::IDXIndexEntry* GetEntry(int32_t index) const override {
        return index < 0 || index >= kEntries ? nullptr : &entries_[static_cast<size_t>(index)];
    }
    uint32_t GetProgram() const override { return 1; }
    uint8_t GetStreamIdByte() const override { return 0xE0; }
    uint8_t GetSubStreamId() const override { return 0; }
    uint32_t GetPID() const override { return 0x100; }

private:
    std::vector<DMX::UnitEntry> entries_;
};

void BM_IndexSeek(benchmark::State& state) {
    const VectorIndex index;
    int64_t target = 0;
    for (auto _ : state) {
        // Targets spread over the whole index, off the entry times.
        target = (target + 7'777'777'777) % (int64_t{kEntries} * kFrame);
        DMX::NavIDXIndexStream view(&index);
        const int32_t at = view.FindIndexByTime(target);
        DMX::GOPBase group;
        benchmark::DoNotOptimize(view.BuildGop(at, group));
        benchmark::DoNotOptimize(group.GetPictureCount());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndexSeek)->Unit(benchmark::kMicrosecond);

void BM_SeekWithIndex(benchmark::State& state) {
    DMX::SRRoot root(nullptr);
    SPL::StreamIdentifier video;
    video.Set(0, 0xE0, 0, 0, 0);
    SPL::StreamIdentifier audio;
    audio.Set(0, 0xC0, 0, 0, 0);
    root.AddStream(new DMX::SRStreamVES(video, 0, kFrame, SPL_VES::VESStreamDetector()));
    root.AddStream(new DMX::SRStreamAudio(audio, 0));
    root.FindStream(video)->GetIndexStream()->SetEntries(VideoEntries());
    std::vector<DMX::UnitEntry> frames;
    for (uint32_t k = 0; k < 800'000; ++k) {
        frames.emplace_back(int64_t{k} * 250'000, DMX::TimeLine::kNone, k, int64_t{k} * 3760 + 188);
    }
    root.FindStream(audio)->GetIndexStream()->SetEntries(frames);
    DMX::NavIndexProcessor processor(&root);
    DMX::NavSeekPosition start;
    DMX::NavSeekPosition stop;
    int64_t target = 0;
    for (auto _ : state) {
        target = (target + 7'777'777'777) % (int64_t{kEntries} * kFrame);
        start.time = target;
        stop.time = target + 300'000'000;
        benchmark::DoNotOptimize(processor.SeekWithIndex(start, stop, nullptr));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeekWithIndex)->Unit(benchmark::kMicrosecond);

}  // namespace
