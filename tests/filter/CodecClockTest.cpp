// The duration clocks of the codec adapters: what each hands the timestamp
// supervisor with a payload that has a PTS.

#include "filter/adapters/DStreamAudio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "filter/adapters/DStreamH264.h"
#include "filter/adapters/DStreamVES.h"
#include "parser/containers/ps/PSProgramStream.h"
#include "parser/containers/ps/PSProgramStreamParser.h"
#include "parser/containers/ps/PSProgramStreamParserConsumer.h"
#include "parser/framework/ParserProcessor.h"
#include "tests/parser/elementary/VideoTestSupport.h"
#include "tests/parser/elementary/support/ProbeOracle.h"
#include "tests/support/TestData.h"

namespace {

using DMX::DeliveryRecord;

class ReferenceTarget : public DMX::PayloadTarget {
public:
    void Deliver(DMX::DemuxerPinOutput*, const DeliveryRecord& record, int64_t reference) override {
        if (record.HasStart()) references.push_back(reference);
    }
    std::vector<int64_t> references;
};

SPL::StreamIdentifier Id(uint8_t streamId, uint8_t substreamId = 0) {
    SPL::StreamIdentifier id;
    id.Set(0, streamId, substreamId, 0, 0);
    return id;
}

// An MPEG-2 pack header (SCR 0, mux rate 10080 x 50 bytes/s).
void AppendPack(std::vector<uint8_t>& out) {
    const uint8_t pack[] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
    out.insert(out.end(), pack, pack + sizeof pack);
}

// A private-stream-1 PES packet with a PTS (90 kHz) and an AC-3 substream
// header in front of the payload.
void AppendAC3Packet(std::vector<uint8_t>& out, uint64_t pts, const uint8_t* payload, size_t size) {
    const size_t length = 3 + 5 + 4 + size;
    const uint8_t header[] = {0x00,
                              0x00,
                              0x01,
                              0xBD,
                              static_cast<uint8_t>(length >> 8),
                              static_cast<uint8_t>(length),
                              0x81,
                              0x80,
                              0x05,
                              static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E)),
                              static_cast<uint8_t>(pts >> 22),
                              static_cast<uint8_t>(0x01 | ((pts >> 14) & 0xFE)),
                              static_cast<uint8_t>(pts >> 7),
                              static_cast<uint8_t>(0x01 | ((pts << 1) & 0xFE)),
                              0x80,
                              0x01,
                              0x00,
                              0x01};
    out.insert(out.end(), header, header + sizeof header);
    out.insert(out.end(), payload, payload + size);
}

using PSLoop = SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer,
                                    SPL_PS::PSProgramStream>;

// 48 kHz AC-3 frames of 32 ms, three whole frames to a packet.
TEST(CodecClock, AC3CountsFrameDurations) {
    const std::vector<uint8_t> ac3 = TestData::ReadFile("audio.ac3");
    const auto frames = ProbeOracle::Read("audio.ac3").PacketsOf(0);
    ASSERT_GE(frames.size(), 9u);
    std::vector<uint8_t> ps;
    for (size_t k = 0; k < 3; ++k) {
        AppendPack(ps);
        const size_t from = static_cast<size_t>(frames[3 * k].pos);
        const size_t to = static_cast<size_t>(frames[3 * k + 3].pos);
        AppendAC3Packet(ps, 3 * k * 2880, ac3.data() + from, to - from);
    }
    AppendPack(ps);  // ends the last packet
    ReferenceTarget target;
    PSLoop loop;
    auto* stream = new DMX::DStreamAC3(Id(0xBD, 0x80), nullptr, &target, nullptr, 4);
    loop.GetStream().AddStream(stream);
    // Whole packets in each input: the reference is the clock after the
    // packet's frames. Again after a reset: the clock starts from 0.
    for (int run = 0; run < 2; ++run) {
        target.references.clear();
        loop.Reset();
        VideoTest::Feed(loop, ps, 65536);
        EXPECT_EQ(target.references, std::vector<int64_t>({960000, 1920000, 2880000})) << run;
    }
}

// One picture's contribution, from (progressive_sequence, progressive_frame,
// repeat_first_field, top_field_first) at 25 frames per second.
TEST(CodecClock, MPEGVideoPictureDurations) {
    struct Case {
        uint8_t progressiveSequence, progressiveFrame, repeatFirstField, topFieldFirst;
        int64_t duration;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 400000},   {0, 0, 1, 1, 400000},  {0, 1, 0, 0, 400000},  {0, 1, 1, 0, 600000},
        {0, 1, 1, 1, 600000},   {1, 1, 0, 0, 400000},  {1, 1, 1, 0, 800000},  {1, 1, 1, 1, 1200000},
    };
    ReferenceTarget target;
    for (const Case& c : cases) {
        DMX::DStreamVES ves(Id(0xE0), nullptr, &target, nullptr, 0);
        ves.OnSequenceHeader(400000);
        ves.OnSequenceExtension(c.progressiveSequence);
        ves.OnPTS();
        ves.OnPictureHeader(0);
        ves.OnPictureCodingExtension(c.progressiveFrame, c.repeatFirstField, c.topFieldFirst);
        ves.OnPTS();
        EXPECT_EQ(ves.GetDurationClock(), c.duration)
            << int(c.progressiveSequence) << int(c.progressiveFrame) << int(c.repeatFirstField) << int(c.topFieldFirst);
        ves.Reset();
        EXPECT_EQ(ves.GetDurationClock(), 0);
    }
    // An anchor with temporal_reference 2 first adds two frame periods;
    // pictures before the anchor count nothing.
    DMX::DStreamVES ves(Id(0xE0), nullptr, &target, nullptr, 0);
    ves.OnSequenceHeader(400000);
    ves.OnPTS();
    ves.OnPictureHeader(2);
    EXPECT_EQ(ves.GetDurationClock(), 800000);
    ves.OnPictureHeader(0);
    ves.OnPictureCodingExtension(1, 1, 0);
    ves.OnPTS();
    EXPECT_EQ(ves.GetDurationClock(), 1200000);
}

// ffmpeg's progressive MPEG-2 at 25 frames per second through the adapter:
// each picture counts 400,000.
TEST(CodecClock, MPEGVideoRealStream) {
    const std::vector<uint8_t> video = TestData::ReadFile("mpeg2.m2v");
    const auto pictures = ProbeOracle::Read("mpeg2.m2v").PacketsOf(0);
    ReferenceTarget target;
    DMX::DStreamVES ves(Id(0xE0), nullptr, &target, nullptr, 0);
    for (size_t chunk : {184u, 2048u}) {
        ves.Reset();
        for (size_t at = 0; at < video.size(); at += chunk) {
            ves.ParsePayload(0, video.data() + at, static_cast<int32_t>(std::min(chunk, video.size() - at)), false);
        }
        ves.OnPTS();
        EXPECT_EQ(ves.GetDurationClock(), static_cast<int64_t>(pictures.size()) * 400000) << chunk;
    }
}

// Each access unit of ffmpeg's 25 frames-per-second H.264 without its
// picture-timing SEI, which the test hands the adapter itself: pic_struct
// 7 (frame doubling) on the sixth picture makes it count twice.
TEST(CodecClock, H264PicStructSeven) {
    const std::vector<uint8_t> video = TestData::ReadFile("h264_picstruct.264");
    const auto units = ProbeOracle::Read("h264_picstruct.264").PacketsOf(0);
    ASSERT_GE(units.size(), 8u);
    ReferenceTarget target;
    DMX::DStreamH264 h264(Id(0xE0), nullptr, &target, nullptr, 0);
    std::vector<int64_t> clocks;
    for (size_t k = 0; k < 8; ++k) {
        std::vector<uint8_t> unit(video.begin() + units[k].pos, video.begin() + units[k].pos + units[k].size);
        // Drop SEI NAL units (type 6): from their 00 00 01 to the next.
        std::vector<size_t> codes;
        for (size_t i = 0; i + 3 < unit.size(); ++i) {
            if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1) codes.push_back(i);
        }
        std::vector<uint8_t> kept(unit.begin(), unit.begin() + static_cast<std::ptrdiff_t>(codes.at(0)));
        for (size_t c = 0; c < codes.size(); ++c) {
            const size_t end = c + 1 < codes.size() ? codes[c + 1] : unit.size();
            if ((unit[codes[c] + 3] & 0x1F) != 6) {
                kept.insert(kept.end(), unit.begin() + static_cast<std::ptrdiff_t>(codes[c]),
                            unit.begin() + static_cast<std::ptrdiff_t>(end));
            }
        }
        SPL_H264::H264HdrSEI sei;
        sei.payloadTypes = {1};
        const uint32_t picStruct = k == 5 ? 7 : 0;
        sei.pictureTiming.pic_struct = picStruct;
        sei.pictureTiming.NumClockTS = SPL_H264::H264HdrSEI::NumClockTSOf(picStruct);
        sei.pictureTiming.durationFactor = SPL_H264::H264HdrSEI::DurationFactorOf(picStruct);
        if (k > 0) h264.OnSEI(sei);  // before the first SPS the frame duration is not known yet
        h264.ParsePayload(0, kept.data(), static_cast<int32_t>(kept.size()), true);
        clocks.push_back(h264.GetDurationClock());
    }
    // The first picture counts the reset duration, 333,333; its frame
    // duration comes with its own sequence parameter set.
    const std::vector<int64_t> expected = {333333,  733333,  1133333, 1533333,
                                           1933333, 2733333, 3133333, 3533333};
    EXPECT_EQ(clocks, expected);
    h264.Reset();
    EXPECT_EQ(h264.GetDurationClock(), 0);
}

}  // namespace

namespace {

// However the payloads cut the stream, every frame counts once: the first
// with the reset duration, the others with the 25 frames-per-second
// duration of the sequence parameter set.
TEST(CodecClock, H264RealStreamInAnyPieces) {
    const std::vector<uint8_t> video = TestData::ReadFile("h264_default.264");
    const auto frames = ProbeOracle::Read("h264_default.264").PacketsOf(0);
    ReferenceTarget target;
    DMX::DStreamH264 h264(Id(0xE0), nullptr, &target, nullptr, 0);
    for (size_t chunk : {184u, 2048u, 65536u}) {
        h264.Reset();
        for (size_t at = 0; at < video.size(); at += chunk) {
            h264.ParsePayload(0, video.data() + at, static_cast<int32_t>(std::min(chunk, video.size() - at)), false);
        }
        EXPECT_EQ(h264.GetDurationClock(), 333333 + static_cast<int64_t>(frames.size() - 1) * 400000) << chunk;
    }
}

}  // namespace

namespace {

// Each frame of a real audio file counts once, however the payloads cut the
// frames and their headers: a header split between two payloads is joined,
// and a frame running past a payload is skipped in the ones that follow.
template <class Adapter>
int64_t AudioClockInPieces(const std::vector<uint8_t>& audio, size_t chunk) {
    ReferenceTarget target;
    Adapter adapter(Id(0xC0), nullptr, &target, nullptr, 0);
    for (size_t at = 0; at < audio.size(); at += chunk) {
        adapter.ParsePayload(static_cast<int64_t>(at), audio.data() + at,
                             static_cast<int32_t>(std::min(chunk, audio.size() - at)), false);
    }
    return adapter.GetDurationClock();
}

TEST(CodecClock, AudioRealStreamsInAnyPieces) {
    struct Case {
        const char* name;
        int64_t (*clock)(const std::vector<uint8_t>&, size_t);
    };
    const Case cases[] = {
        {"audio.mp2", AudioClockInPieces<DMX::DStreamAES>},
        {"mp3_44100_128k_stereo.mp3", AudioClockInPieces<DMX::DStreamAES>},
        {"ac3_448k_2ch.ac3", AudioClockInPieces<DMX::DStreamAC3>},
        {"audio.aac", AudioClockInPieces<DMX::DStreamAAC>},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> audio = TestData::ReadFile(c.name);
        const ProbeOracle::Probe probe = ProbeOracle::Read(c.name);
        const auto frames = probe.PacketsOf(0);
        ASSERT_GE(frames.size(), 10u) << c.name;
        double expected = 0;
        for (const auto& frame : frames) expected += probe.DurationOf(frame);
        for (size_t chunk : {5u, 184u, 2048u, 65536u}) {
            // Whole 100-ns units per frame: at most one off per frame.
            EXPECT_NEAR(static_cast<double>(c.clock(audio, chunk)), expected, static_cast<double>(frames.size()))
                << c.name << " in pieces of " << chunk;
        }
    }
}

}  // namespace
