// The unit collection at the size a long scan gives it: 1,000,000 units
// inserted in position order (as the scanners record them), then walked
// from the first to the last by FindNext, one unit per step, as the seek
// calculators walk a run. Targets: 1 M inserts and 10 M walked units per
// second on one core.

#include "analysis/NavCollection.h"
#include "bench/CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>

namespace {

constexpr int64_t kUnits = 1'000'000;
constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
// Units every 188 bytes (a transport packet each); kinds cycle through a
// picture's headers.
constexpr int64_t kStride = 188;
constexpr uint32_t kKinds[] = {DMX::NavUnit_PESPacket, DMX::NavUnit_VESPictureHdr, DMX::NavUnit_VESPictureCodingExt};

struct OwnedCollection : DMX::NavCollection {
    ~OwnedCollection() override { Clear(); }
};

void Fill(DMX::NavCollection& c) {
    for (int64_t i = 0; i < kUnits; ++i) {
        const uint32_t kind = kKinds[i % 3];
        c.Insert(i * kStride, new DMX::NavCollectionUnit(i * kStride, kind, kind == 5 ? i * 400000 : kNone), i == 0 ? 0 : 1);
    }
}

void BM_InsertInOrder(benchmark::State& state) {
    for (auto _ : state) {
        OwnedCollection c;
        Fill(c);
        benchmark::DoNotOptimize(c.size());
        state.PauseTiming();
        c.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_InsertInOrder)->Unit(benchmark::kMillisecond);

// From picture to picture: each call passes the packet and coding-extension
// units between two picture headers, so one walk passes every unit.
void BM_WalkByFindNext(benchmark::State& state) {
    OwnedCollection c;
    Fill(c);
    for (auto _ : state) {
        int64_t pictures = 0;
        DMX::NavCollection::iterator at = c.begin();
        DMX::NavCollection::iterator out;
        while (c.FindNext(at, out, DMX::NavUnit_VESPictureHdr, true) == 0) {
            at = out;
            ++pictures;
        }
        benchmark::DoNotOptimize(pictures);
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_WalkByFindNext)->Unit(benchmark::kMillisecond);

}  // namespace
