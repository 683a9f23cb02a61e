// Demultiplexing of a 100 MiB DVD-style program stream held in memory:
// 2048-byte packs of MPEG-2 video (8 Mbit/s), AC-3 (448 kbit/s, one frame
// per packet) and 48 kHz 16-bit stereo LPCM, both in private stream 1, made
// by the generator below. Each iteration runs what the demultiplexer's data
// parser does: the first 256 KiB fed until detection completes, the detected
// streams built, the loop reset, then the whole source pumped 64 KiB at a
// time through the program stream, its PES streams and the embedded MPEG
// video and AC-3 parsers (LPCM is its own processor).

#include "bench/ElementaryMakers.h"
#include "bench/CountingAllocator.h"
#include "bench/PumpedFeed.h"
#include "parser/containers/ps/PSProgramStream.h"
#include "parser/containers/ps/PSProgramStreamParser.h"
#include "parser/containers/ps/PSProgramStreamParserConsumer.h"
#include "parser/framework/ParserProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Bench::Append;
using Bench::Bytes;
using Bench::Filler;
using Bench::PESHeader;
using Bench::Picture;

constexpr size_t kSourceSize = 100u << 20;
constexpr size_t kProbeSize = 256u << 10;
constexpr size_t kPump = 0x10000;
// A pack holds its header and one PES packet of at most this many bytes.
constexpr size_t kPackSize = 2048;
constexpr size_t kPackHeaderSize = 14;
constexpr size_t kMaxPES = kPackSize - kPackHeaderSize;
// 10.08 Mbit/s in units of 50 bytes/s.
constexpr uint32_t kMuxRate = 25200;
constexpr uint64_t kPackTicks = 90000 * kPackSize / (kMuxRate * 50ull);

// AC-3: 48 kHz, 448 kbit/s (frmsizecod 28: 1792 bytes), stereo, 32 ms.
constexpr size_t kAC3FrameBytes = 1792;
constexpr uint64_t kAC3FrameTicks = 2880;
// LPCM: 502 sample frames of 4 bytes per packet.
constexpr size_t kLPCMBytes = 2008;
constexpr uint64_t kLPCMTicks = 90000 * 502 / 48000;

using Loop = SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer,
                                  SPL_PS::PSProgramStream>;

Bytes PackHeader(uint64_t scr) {
    return {0x00,
            0x00,
            0x01,
            0xBA,
            static_cast<uint8_t>(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03)),
            static_cast<uint8_t>(scr >> 20),
            static_cast<uint8_t>(((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 0x03)),
            static_cast<uint8_t>(scr >> 5),
            static_cast<uint8_t>(((scr & 0x1F) << 3) | 0x04),
            0x01,
            static_cast<uint8_t>(kMuxRate >> 14),
            static_cast<uint8_t>(kMuxRate >> 6),
            static_cast<uint8_t>(((kMuxRate << 2) & 0xFC) | 0x03),
            0xF8};
}

Bytes AC3Frame(Filler& filler) {
    // Sync, CRC, 48 kHz / frmsizecod 28, bsid 8, acmod 2 with dialnorm 27.
    Bytes frame = {0x0B, 0x77, 0x12, 0x34, 0x1C, 0x40, 0x43, 0x60};
    filler.Append(frame, kAC3FrameBytes - frame.size());
    return frame;
}

class Multiplexer {
public:
    explicit Multiplexer(Bytes& out) : out_(out) {}

    // A picture's PES packets, the first with PTS and DTS, each in a pack.
    void Video(const Bytes& es, uint64_t pts, uint64_t dts) {
        size_t offset = 0;
        bool first = true;
        while (offset < es.size()) {
            const size_t header = first ? 19 : 9;
            const size_t n = std::min(es.size() - offset, kMaxPES - header);
            Bytes pes = first ? PESHeader(0xE0, n, true, pts, &dts) : PESHeader(0xE0, n, true, 0, nullptr);
            if (!first) {
                // No time stamps on the packets that continue a picture.
                pes.resize(9);
                pes[4] = static_cast<uint8_t>((3 + n) >> 8);
                pes[5] = static_cast<uint8_t>(3 + n);
                pes[7] = 0x00;
                pes[8] = 0x00;
            }
            pes.insert(pes.end(), es.begin() + static_cast<std::ptrdiff_t>(offset),
                       es.begin() + static_cast<std::ptrdiff_t>(offset + n));
            Pack(pes);
            offset += n;
            first = false;
        }
    }

    // A private-stream-1 packet: substream header, then the payload.
    void Private(const Bytes& substreamHeader, const Bytes& payload, uint64_t pts) {
        Bytes pes = PESHeader(0xBD, substreamHeader.size() + payload.size(), true, pts, nullptr);
        pes.insert(pes.end(), substreamHeader.begin(), substreamHeader.end());
        pes.insert(pes.end(), payload.begin(), payload.end());
        Pack(pes);
    }

private:
    void Pack(const Bytes& pes) {
        const Bytes pack = PackHeader(scr_);
        out_.insert(out_.end(), pack.begin(), pack.end());
        out_.insert(out_.end(), pes.begin(), pes.end());
        scr_ += kPackTicks;
    }

    Bytes& out_;
    uint64_t scr_ = 0;
};

Bytes MakeSource() {
    Bytes out;
    out.reserve(kSourceSize + (1u << 20));
    Multiplexer mux(out);
    Filler filler;
    uint64_t videoTime = 90000;
    uint64_t ac3Time = 90000;
    uint64_t lpcmTime = 90000;
    uint8_t lpcmFrame = 0;
    for (uint32_t picture = 0; out.size() < kSourceSize; ++picture) {
        const uint64_t dts = videoTime;
        mux.Video(Picture(picture, filler), dts + Bench::kPictureTicks, dts);
        videoTime += Bench::kPictureTicks;
        while (ac3Time < videoTime) {
            // Substream 0x80, one frame, which begins at the first byte.
            mux.Private({0x80, 0x01, 0x00, 0x01}, AC3Frame(filler), ac3Time);
            ac3Time += kAC3FrameTicks;
        }
        while (lpcmTime < videoTime) {
            Bytes samples;
            filler.Append(samples, kLPCMBytes);
            // Substream 0xA0, 6 frame headers, first unit at 4, 16-bit 48 kHz stereo.
            mux.Private({0xA0, 0x06, 0x00, 0x04, static_cast<uint8_t>(lpcmFrame & 0x1F), 0x01, 0x80}, samples,
                        lpcmTime);
            lpcmFrame = static_cast<uint8_t>(lpcmFrame + 1);
            lpcmTime += kLPCMTicks;
        }
    }
    return out;
}

const Bytes& Source() {
    static const Bytes source = MakeSource();
    return source;
}

// The streams built with a parser of their format (or, LPCM, their own).
uint64_t ParsedStreams(SPL_PS::PSProgramStream& ps) {
    uint64_t count = 0;
    for (const auto& [id, es] : ps.GetStreams()) {
        count += es->GetElementaryStream() != nullptr ? 1 : 0;
    }
    return count;
}

void BM_ProgramStreamDemux(benchmark::State& state) {
    const Bytes& source = Source();
    uint64_t streams = 0;
    uint64_t passAllocations = 0;
    for (auto _ : state) {
        auto loop = std::make_unique<Loop>();
        SPL_PS::PSProgramStream& ps = loop->GetStream();
        Bench::FeedProbe(*loop, source, kProbeSize, kPump);
        ps.DetectAll(true);
        ps.CreateDetectedStreams();
        loop->Reset();
        const uint64_t before = Bench::AllocationCount();
        Bench::FeedPumped(*loop, source, kPump);
        passAllocations = Bench::AllocationCount() - before;
        loop->Close();
        streams = ParsedStreams(ps);
        benchmark::DoNotOptimize(streams);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
    // 3: the video, the AC-3 and the LPCM stream each got a parsing stream.
    // The pumped pass itself allocates nothing once the streams are built.
    state.counters["pass_allocations"] = static_cast<double>(passAllocations);
    state.counters["parsed_streams"] = static_cast<double>(streams);
}
BENCHMARK(BM_ProgramStreamDemux)->Unit(benchmark::kMillisecond);

}  // namespace
