// Demultiplexing of a 100 MiB transport stream held in memory: MPEG-2 video
// and MPEG audio in one program, made by the generator below (PAT and PMT
// repeated, PCRs in the video PID's adaptation fields, one PES packet per
// picture, several audio frames per PES packet). Each iteration runs what
// the demultiplexer's data parser does: the first 256 KiB fed until
// detection completes, the detected streams built, the loop reset, then the
// whole source pumped 64 KiB at a time through the transport stream, its PID
// streams, their PES streams and the embedded MPEG video and audio parsers.

#include "bench/ElementaryMakers.h"
#include "bench/PumpedFeed.h"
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

using Bench::Append;
using Bench::Bytes;
using Bench::Filler;
using Bench::PESHeader;
using Bench::Picture;

constexpr size_t kSourceSize = 100u << 20;
constexpr size_t kProbeSize = 256u << 10;
constexpr size_t kPump = 0x10000;
constexpr uint16_t kPMTPID = 0x1000;
constexpr uint16_t kVideoPID = 0x100;
constexpr uint16_t kAudioPID = 0x101;
// 8 Mbit/s of video at 25 pictures a second, 256 kbit/s of audio.
constexpr uint64_t kPictureTicks = Bench::kPictureTicks;
constexpr size_t kAudioFrameBytes = 768;  // MPEG-1 layer II, 48 kHz, 256 kbit/s
constexpr uint64_t kAudioFrameTicks = 2160;
constexpr int kAudioFramesPerPES = 4;

using Loop = SPL::ParserProcessor<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer,
                                  SPL_TS::TSTransportStream>;

// An MPEG-1 layer II frame, 48 kHz, 256 kbit/s, stereo.
Bytes AudioFrames(Filler& filler) {
    Bytes es;
    for (int i = 0; i < kAudioFramesPerPES; ++i) {
        Append(es, {0xFF, 0xFD, 0xC4, 0x04});
        filler.Append(es, kAudioFrameBytes - 4);
    }
    return es;
}

uint32_t CRC32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint32_t>(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

Bytes Section(uint8_t tableId, uint16_t extension, const Bytes& body) {
    const size_t length = 5 + body.size() + 4;
    Bytes s = {tableId,
               static_cast<uint8_t>(0xB0 | length >> 8),
               static_cast<uint8_t>(length),
               static_cast<uint8_t>(extension >> 8),
               static_cast<uint8_t>(extension),
               0xC1,
               0x00,
               0x00};
    s.insert(s.end(), body.begin(), body.end());
    const uint32_t crc = CRC32(s.data(), s.size());
    Append(s, {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 8),
               static_cast<uint8_t>(crc)});
    return s;
}

class Multiplexer {
public:
    explicit Multiplexer(Bytes& out) : out_(out) {}

    void Section(uint16_t pid, const Bytes& section) {
        Bytes payload = {0x00};
        payload.insert(payload.end(), section.begin(), section.end());
        Packets(pid, payload, true, false, 0);
    }

    // A PES packet over as many transport packets as it needs, the last
    // filled up with adaptation-field stuffing; with a PCR in the first.
    void PES(uint16_t pid, const Bytes& pes, bool pcr, uint64_t pcrBase) { Packets(pid, pes, true, pcr, pcrBase); }

private:
    void Packets(uint16_t pid, const Bytes& data, bool unitStart, bool pcr, uint64_t pcrBase) {
        size_t offset = 0;
        bool first = true;
        while (first || offset < data.size()) {
            const size_t rest = data.size() - offset;
            size_t field = first && pcr ? 8 : 0;
            if (rest < 184 - field) field = 184 - rest;
            const size_t n = std::min(rest, 184 - field);
            uint8_t& counter = counters_[pid];
            Append(out_, {0x47, static_cast<uint8_t>((first && unitStart ? 0x40 : 0) | pid >> 8),
                          static_cast<uint8_t>(pid), static_cast<uint8_t>((field ? 0x30 : 0x10) | counter)});
            counter = (counter + 1) & 0x0F;
            if (field > 0) {
                out_.push_back(static_cast<uint8_t>(field - 1));
                if (field > 1) {
                    const bool withPCR = first && pcr && field >= 8;
                    out_.push_back(withPCR ? 0x10 : 0x00);
                    size_t used = 2;
                    if (withPCR) {
                        Append(out_, {static_cast<uint8_t>(pcrBase >> 25), static_cast<uint8_t>(pcrBase >> 17),
                                      static_cast<uint8_t>(pcrBase >> 9), static_cast<uint8_t>(pcrBase >> 1),
                                      static_cast<uint8_t>((pcrBase & 1) << 7 | 0x7E), 0x00});
                        used += 6;
                    }
                    out_.insert(out_.end(), field - used, 0xFF);
                }
            }
            out_.insert(out_.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
                        data.begin() + static_cast<std::ptrdiff_t>(offset + n));
            offset += n;
            first = false;
        }
    }

    Bytes& out_;
    uint8_t counters_[0x2000] = {};
};

Bytes MakeSource() {
    Bytes out;
    out.reserve(kSourceSize + (1u << 20));
    Multiplexer mux(out);
    const Bytes pat = Section(0x00, 1, {0x00, 0x01, static_cast<uint8_t>(0xE0 | kPMTPID >> 8), kPMTPID & 0xFF});
    const Bytes pmt = Section(0x02, 1,
                              {0xE1, 0x00, 0xF0, 0x00,  // PCR PID 0x100, no program descriptors
                               0x02, 0xE1, 0x00, 0xF0, 0x00, 0x03, 0xE1, 0x01, 0xF0, 0x00});
    Filler filler;
    uint64_t videoTime = 90000;
    uint64_t audioTime = 90000;
    for (uint32_t picture = 0; out.size() < kSourceSize; ++picture) {
        if (picture % 5 == 0) {
            mux.Section(0x0000, pat);
            mux.Section(kPMTPID, pmt);
        }
        const uint64_t dts = videoTime;
        const uint64_t pts = dts + kPictureTicks;
        Bytes pes = PESHeader(0xE0, 0, false, pts, &dts);
        const Bytes es = Picture(picture, filler);
        pes.insert(pes.end(), es.begin(), es.end());
        mux.PES(kVideoPID, pes, true, videoTime - 9000);
        videoTime += kPictureTicks;
        while (audioTime < videoTime) {
            const Bytes frames = AudioFrames(filler);
            Bytes audio = PESHeader(0xC0, frames.size(), true, audioTime, nullptr);
            audio.insert(audio.end(), frames.begin(), frames.end());
            mux.PES(kAudioPID, audio, false, 0);
            audioTime += kAudioFrameTicks * kAudioFramesPerPES;
        }
    }
    out.resize(out.size() - out.size() % 188);
    return out;
}

const Bytes& Source() {
    static const Bytes source = MakeSource();
    return source;
}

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
    for (auto _ : state) {
        auto loop = std::make_unique<Loop>();
        loop->GetParser().SetWindow(188);
        loop->GetConsumer().SetPacketSize(188);
        SPL_TS::TSTransportStream& ts = loop->GetStream();
        Bench::FeedProbe(*loop, source, kProbeSize, kPump);
        ts.DetectAll(true);
        ts.CreateDetectedStreams();
        loop->Reset();
        Bench::FeedPumped(*loop, source, kPump);
        loop->Close();
        streams = ParsedStreams(ts);
        benchmark::DoNotOptimize(streams);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
    // 2: the video and the audio PID each got a parsing stream.
    state.counters["parsed_streams"] = static_cast<double>(streams);
}
BENCHMARK(BM_TransportStreamDemux)->Unit(benchmark::kMillisecond);

}  // namespace
