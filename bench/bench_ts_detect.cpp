// Transport-stream recognition and packet-header parsing over 100 MiB held
// in memory: the stride detection on the probe, then every packet through
// the parse loop (sync scanner, consumer, a stream that takes one stride per
// packet), pumped 64 KiB at a time as the data parser does. The packets mix
// PSI, video and audio PIDs, PCRs in adaptation fields and stuffing.
// Parsing a packet must allocate nothing; "allocations" counts one pass.

#include "bench/CountingAllocator.h"
#include "bench/PumpedFeed.h"
#include "parser/containers/ts/TSStreamDescriptor.h"
#include "parser/containers/ts/TSTransportStreamParser.h"
#include "parser/containers/ts/TSTransportStreamParserConsumer.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/ParserProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr size_t kSourceSize = 100u << 20;
constexpr size_t kProbeSize = 256u << 10;
constexpr size_t kPump = 0x10000;

// The stream end of the loop: it tallies packets instead of demultiplexing them, so the benchmark
// measures recognition and header parsing alone.
class PacketCounter : public SPL::BaseStream, public SPL::BaseEventConsumer {
public:
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override {
        auto* packet = dynamic_cast<SPL::BaseEventParser<SPL_TS::TSPacketHdr>*>(event);
        // Any event other than a parsed packet header is declined and leaves the counts as they
        // were.
        if (packet == nullptr) {
            return false;
        }
        const SPL_TS::TSPacketHdr& h = *packet->GetHeader();
        ++packets;
        payloadBytes += h.HasPayload() ? h.GetPayloadSize() : 0;
        if (h.HasAdaptationField() && h.GetAdaptationField()->HasPCR()) {
            ++pcrs;
        }
        // Tells the loop how far to advance, which makes each packet header event account for one
        // whole packet.
        info->consumed = static_cast<int32_t>(h.GetPacketSize());
        return true;
    }
    bool OnData(uint64_t, const uint8_t*, int32_t, SPL::ConsumeInfo*, bool) override { return true; }
    // The check after the timed loop compares packets with a single pass over the source, so the
    // counts have to start from zero in every pass.
    void Reset() override { packets = payloadBytes = pcrs = 0; }

    uint64_t packets = 0;
    uint64_t payloadBytes = 0;
    uint64_t pcrs = 0;
};

using Loop = SPL::ParserProcessor<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer,
                                  PacketCounter>;

// Writes one 188-byte packet at p. A fieldLength of 0 means no adaptation field; with pcr set it
// must be at least 7, for the flags byte and six PCR bytes. The pid must fit in 13 bits, or it
// would spill into the flag bits of the second byte.
void WritePacket(uint8_t* p, uint16_t pid, bool unitStart, uint8_t counter, uint8_t fieldLength, bool pcr,
                 uint64_t pcrBase) {
    p[0] = 0x47;
    p[1] = static_cast<uint8_t>((unitStart ? 0x40 : 0x00) | (pid >> 8));
    p[2] = static_cast<uint8_t>(pid);
    // 0x30 announces an adaptation field followed by payload, 0x10 payload alone. The continuity
    // counter keeps its low four bits, so it goes from 15 back to 0.
    p[3] = static_cast<uint8_t>((fieldLength != 0 ? 0x30 : 0x10) | (counter & 0x0F));
    size_t at = 4;
    if (fieldLength != 0) {
        p[at++] = fieldLength;
        p[at++] = pcr ? 0x50 : 0x00;
        if (pcr) {
            // The 33-bit base sits above six reserved one bits and a 9-bit extension left at zero.
            // A base of 600 gives 0x12C7E00, written as 00 00 01 2C 7E 00.
            const uint64_t v = (pcrBase << 15) | (0x3Full << 9);
            for (int shift = 40; shift >= 0; shift -= 8) {
                p[at++] = static_cast<uint8_t>(v >> shift);
            }
        }
        // Fills the field up to its declared length. A length of 7 with a PCR ends at byte 12 with
        // nothing to fill; a length of 9 without one takes eight 0xFF bytes, and payload starts at
        // byte 14.
        while (at < 5u + fieldLength) {
            p[at++] = 0xFF;
        }
    }
    for (; at < 188; ++at) {
        // Within bytes 4 to 187 this pattern does not produce 0x47, so the payload holds no false
        // sync byte; the first match would be at 193.
        p[at] = static_cast<uint8_t>(at * 7);
    }
}

// A stream of the given stride: PAT and PMT every 100 packets, a PCR every
// 20, video on 0x100 (a unit start every 30 packets), audio on 0x101 every
// fourth packet with a short stuffing field.
const std::vector<uint8_t>& Source(uint32_t stride) {
    // Built once per stride and shared by both benchmarks. References into a std::map stay valid
    // when other strides are added.
    static std::map<uint32_t, std::vector<uint8_t>> sources;
    std::vector<uint8_t>& bytes = sources[stride];
    if (!bytes.empty()) {
        return bytes;
    }
    // Rounded down to whole packets: stride 188 gives 557753 packets, 104857564 bytes. The zero
    // fill also supplies the 4 bytes before each packet at stride 192 and the 16 after it at
    // stride 204.
    bytes.assign(kSourceSize / stride * stride, 0);
    const uint32_t prefix = stride == 192 ? 4 : 0;
    std::map<uint16_t, uint8_t> counters;
    for (size_t index = 0, at = 0; at + stride <= bytes.size(); ++index, at += stride) {
        uint8_t* p = bytes.data() + at + prefix;
        uint16_t pid = 0x100;
        if (index % 100 == 0) {
            pid = 0x0000;
        } else if (index % 100 == 1) {
            pid = 0x1000;
        } else if (index % 4 == 3) {
            pid = 0x101;
        }
        // An index of 2 modulo 20 is even and is not 0 or 1 modulo 100, so it always falls on a
        // video packet and no PCR is lost to another PID. Successive PCR bases are 6000 apart.
        const bool pcr = pid == 0x100 && index % 20 == 2;
        const uint8_t field = pcr ? 7 : (pid == 0x101 ? 9 : 0);
        const bool unitStart = pid < 0x100 || (pid == 0x100 && index % 30 == 2) || (pid == 0x101 && index % 12 == 3);
        WritePacket(p, pid, unitStart, counters[pid]++, field, pcr, index * 300);
    }
    return bytes;
}

void BM_DetectAndParsePackets(benchmark::State& state) {
    const uint32_t stride = static_cast<uint32_t>(state.range(0));
    const std::vector<uint8_t>& source = Source(stride);
    auto loop = std::make_unique<Loop>();
    uint64_t packets = 0, pcrs = 0, allocated = 0;
    for (auto _ : state) {
        // A fresh detector in each iteration keeps the cost of detection inside the measured time.
        SPL_TS::TSStreamDescriptor detector;
        if (!detector.Detect(source.data(), static_cast<uint32_t>(std::min(kProbeSize, source.size()))) ||
            detector.GetStride() != stride) {
            state.SkipWithError("stride not detected");
            return;
        }
        // The loop object is reused between iterations, so what the previous pass left must go
        // before the source starts again from its first byte.
        loop->Reset();
        loop->GetParser().SetWindow(detector.GetStride());
        // The narrowing is lossless for the registered strides, the largest of which is 204.
        loop->GetConsumer().SetPacketSize(static_cast<uint8_t>(detector.GetStride()));
        const uint64_t before = Bench::AllocationCount();
        Bench::FeedPumped(*loop, source, kPump);
        // Overwritten in each iteration, so the reported figure is that of the last pass.
        allocated = Bench::AllocationCount() - before;
        packets = loop->GetStream().packets;
        pcrs = loop->GetStream().pcrs;
        benchmark::DoNotOptimize(loop->GetStream().payloadBytes);
    }
    // A pass that skipped or double-counted packets would give a meaningless speed, so it is
    // reported as an error instead.
    if (packets != source.size() / stride) {
        state.SkipWithError("packets lost");
        return;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
    state.counters["packets"] = static_cast<double>(packets);
    // At stride 188 the source carries 27888 PCRs, one for each index of 2 modulo 20.
    state.counters["pcrs"] = static_cast<double>(pcrs);
    state.counters["allocations"] = static_cast<double>(allocated);
}
BENCHMARK(BM_DetectAndParsePackets)->Arg(188)->Arg(192)->Arg(204)->Unit(benchmark::kMillisecond);

// Detection alone on the 256 KiB probe, found at its start.
void BM_DetectProbe(benchmark::State& state) {
    const uint32_t stride = static_cast<uint32_t>(state.range(0));
    const std::vector<uint8_t>& source = Source(stride);
    for (auto _ : state) {
        SPL_TS::TSStreamDescriptor detector;
        benchmark::DoNotOptimize(detector.Detect(source.data(), static_cast<uint32_t>(kProbeSize)));
    }
    // Credits 16 strides per iteration, 3008 bytes at stride 188, rather than the whole probe.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 16 * stride));
}
BENCHMARK(BM_DetectProbe)->Arg(188)->Arg(192)->Arg(204);

}  // namespace
