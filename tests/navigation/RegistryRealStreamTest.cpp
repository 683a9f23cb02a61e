// The registry fed from real streams made by ffmpeg, against ffprobe.

#include "navigation/SRProgram.h"
#include "navigation/SRRoot.h"
#include "navigation/SRBitrate.h"
#include "navigation/SRStream.h"
#include "config/EConfig.h"
#include "tests/navigation/RegistryFeed.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace DMX;
using RegistryFeed::BareVideo;

namespace {

// 10^7 / r_frame_rate ("25/1", "30000/1001"), truncated.
uint32_t FrameDurationOf(const std::string& rate) {
    const size_t slash = rate.find('/');
    const uint64_t num = std::stoull(rate.substr(0, slash));
    const uint64_t den = std::stoull(rate.substr(slash + 1));
    return static_cast<uint32_t>(10'000'000ull * den / num);
}

// ffprobe's seconds with six decimals in 100-ns units.
int64_t UnitsOf(const std::string& seconds) {
    return std::llround(std::stod(seconds) * 10'000'000.0);
}

std::vector<SRStream*> Streams(const SRRoot& root) {
    std::list<SRStream*> list;
    root.GetStreams(list);
    return {list.begin(), list.end()};
}

}  // namespace

// Each bare video stream's record, made from its detector, has the frame
// duration of ffprobe's frame rate; ffmpeg's MPEG-4 has no fixed VOP rate
// and baseline H.263 no custom picture clock.
TEST(RegistryRealStreamTest, FrameDurationsOfBareVideoStreams) {
    struct Row {
        std::string name;
        BareVideo codec;
        uint32_t expected;  // 0: 10^7 / ffprobe's r_frame_rate
    };
    const std::vector<Row> rows = {
        {"mpeg1.m1v", BareVideo::Mpeg, 0},           {"mpeg2.m2v", BareVideo::Mpeg, 0},
        {"mpeg2_g12_bf2.m2v", BareVideo::Mpeg, 0},   {"mpeg2_interlaced.m2v", BareVideo::Mpeg, 0},
        {"mpeg2_timecode.m2v", BareVideo::Mpeg, 0},  {"mpeg2_dispext.m2v", BareVideo::Mpeg, 0},
        {"h264.264", BareVideo::H264, 0},            {"h264_bf0.264", BareVideo::H264, 0},
        {"h264_default.264", BareVideo::H264, 0},    {"h264_gray_aud.264", BareVideo::H264, 0},
        {"h264_hrd_cbr.264", BareVideo::H264, 0},    {"h264_ntsc.264", BareVideo::H264, 0},
        {"h264_opengop.264", BareVideo::H264, 0},    {"h264_picstruct.264", BareVideo::H264, 0},
        {"h264_interlaced.264", BareVideo::H264, 0}, {"mpeg4.m4v", BareVideo::Mpeg4, 333333},
        {"mpeg4_bf2.m4v", BareVideo::Mpeg4, 333333}, {"h263_cif.h263", BareVideo::H263, 333666},
        {"h263_qcif.h263", BareVideo::H263, 333666},
    };
    for (const Row& row : rows) {
        const std::vector<uint8_t> bytes = TestData::ReadFile(row.name);
        std::unique_ptr<SRStream> record(RegistryFeed::BareVideoRecord(row.codec, bytes));
        ASSERT_NE(record, nullptr) << row.name;
        const auto flat = RegistryFeed::ReadFlat(row.name);
        const uint32_t fromProbe = FrameDurationOf(flat.at("streams.stream.0.r_frame_rate"));
        EXPECT_EQ(record->GetFrameDuration(), row.expected != 0 ? row.expected : fromProbe) << row.name;
        SRRoot root(nullptr);
        root.AddStream(record.release());
        EXPECT_EQ(root.GetFrameDuration(), row.expected != 0 ? row.expected : fromProbe) << row.name;
    }
}

namespace {

// ffprobe's stream id: a PID in a transport stream; in a program stream
// 0x1<stream_id>, or a private_stream_1 substream id.
SPL::StreamIdentifier QueryOf(const std::string& id, bool transport) {
    const auto value = static_cast<uint32_t>(std::stoul(id, nullptr, 16));
    SPL::StreamIdentifier query;
    if (transport) {
        query.Set(0, 0, 0, value, 1);
    } else if (value > 0xFF) {
        query.Set(0, static_cast<uint8_t>(value & 0xFF), 0, 0, 0);
    } else {
        query.Set(0, 0xBD, static_cast<uint8_t>(value), 0, 0);
    }
    return query;
}

// Every ffprobe stream has its record, whose first time is its start_time;
// each program starts at the latest start_time of its streams; video
// records have the frame duration of ffprobe's frame rate (ffmpeg's MPEG-4:
// 333333, no fixed VOP rate).
void CheckStreamsAndStartTimes(const std::string& name, SRRoot& root, bool transport) {
    root.UpdateProgramStartTimes();
    const auto flat = RegistryFeed::ReadFlat(name);
    std::map<uint32_t, int64_t> latestStart;
    size_t streamCount = 0;
    for (int i = 0; flat.count("streams.stream." + std::to_string(i) + ".id") != 0; ++i) {
        const std::string key = "streams.stream." + std::to_string(i) + ".";
        ++streamCount;
        SRStream* stream = root.FindStream(QueryOf(flat.at(key + "id"), transport));
        ASSERT_NE(stream, nullptr) << name << " " << flat.at(key + "id");
        const int64_t start = UnitsOf(flat.at(key + "start_time"));
        EXPECT_NEAR(static_cast<double>(stream->firstTime), static_cast<double>(start), 10.0) << name << " " << i;
        const uint32_t program = stream->program->number;
        latestStart[program] = latestStart.count(program) != 0 ? std::max(latestStart[program], start) : start;
        if (flat.at(key + "codec_type") == "video") {
            const bool mpeg4 = flat.at(key + "codec_name") == "mpeg4";
            EXPECT_EQ(stream->GetFrameDuration(), mpeg4 ? 333333u : FrameDurationOf(flat.at(key + "r_frame_rate")))
                << name;
            EXPECT_TRUE(stream->IsVideo()) << name;
        }
    }
    EXPECT_EQ(Streams(root).size(), streamCount) << name;
    for (const auto& [number, start] : latestStart) {
        ASSERT_NE(root.FindProgram(number), nullptr) << name;
        EXPECT_NEAR(static_cast<double>(root.FindProgram(number)->startTime), static_cast<double>(start), 10.0)
            << name << " program " << number;
        EXPECT_TRUE(root.FindProgram(number)->firstClockSample.IsSet()) << name;
        EXPECT_TRUE(root.FindProgram(number)->lastClockSample.IsSet()) << name;
    }
}

// With the init scan disabled and each stream's rate from ffprobe's packet
// sizes, UpdateBitrate takes the first program's clock-sample rate when it
// lies within 10 % of the streams' sum x 1.1, else keeps that sum. Returns
// the clock-sample rate.
uint32_t UpdateWithProbeRates(const std::string& name, SRRoot& root, bool transport, int64_t length) {
    root.settings.streamType = transport ? 3 : 2;
    const auto flat = RegistryFeed::ReadFlat(name);
    for (const auto& [index, size] : RegistryFeed::PacketBytes(name)) {
        const std::string key = "streams.stream." + std::to_string(index) + ".";
        SRStream* stream = root.FindStream(QueryOf(flat.at(key + "id"), transport));
        if (stream == nullptr) {
            ADD_FAILURE() << name << " " << flat.at(key + "id");
            return 0;
        }
        stream->bitRate = static_cast<uint32_t>(static_cast<double>(size) * 8.0 / std::stod(flat.at(key + "duration")));
    }
    const SRProgram* program = root.front();
    EConfig config(false);
    config.disableNavigationInitScan = true;
    root.UpdateBitrate(length, config);
    return SRBitrate::ClockSampleRate(program->firstClockSample, program->lastClockSample);
}

double ProbeRate(const std::string& name) {
    return std::stod(RegistryFeed::ReadFlat(name).at("format.bit_rate"));
}

}  // namespace

TEST(RegistryRealStreamTest, ProgramsStreamsAndStartTimesOfTransportStreams) {
    for (const std::string name : {"mpeg2_mp2.ts", "h264_aac.ts", "two_programs.ts", "h264_latm.ts", "mpeg2_ac3_systemb.ts"}) {
        SRRoot root(nullptr);
        RegistryFeed::Register(root, RegistryFeed::ReadTransportStream(TestData::ReadFile(name)));
        CheckStreamsAndStartTimes(name, root, true);
    }
}

TEST(RegistryRealStreamTest, StreamsAndStartTimesOfProgramStreams) {
    for (const std::string name : {"mpeg4_mp2.vob", "h264_ac3.vob", "mpeg2_ac3_lpcm.vob", "dvd_ac3_lpcm_mp2.vob", "dvd_dts.vob"}) {
        SRRoot root(nullptr);
        RegistryFeed::Register(root, RegistryFeed::ReadProgramStream(TestData::ReadFile(name)));
        CheckStreamsAndStartTimes(name, root, false);
    }
}

// two_programs.ts: the programs of programs.csv, in order, each with the
// PIDs of its streams.
TEST(RegistryRealStreamTest, TwoProgramsAsProgramsCsvListsThem) {
    const std::string name = "two_programs.ts";
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> expected;
    std::ifstream in(TestData::Path(name + ".programs.csv"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("program,", 0) != 0) {
            continue;  // the streams listed again outside their programs
        }
        std::stringstream fields(line);
        std::string field;
        bool inStream = false;
        int streams = 0;
        while (std::getline(fields, field, ',')) {
            if (field.rfind("program_num=", 0) == 0) {
                expected.push_back({static_cast<uint32_t>(std::stoul(field.substr(12))), {}});
            } else if (field.rfind("nb_streams=", 0) == 0) {
                streams = std::stoi(field.substr(11));
            } else if (field == "stream") {
                inStream = true;
            } else if (inStream && field.rfind("id=0x", 0) == 0) {
                expected.back().second.push_back(static_cast<uint32_t>(std::stoul(field.substr(3), nullptr, 16)));
            }
        }
        // The program's first stream shares its line; the others follow.
        for (int i = 1; i < streams && std::getline(in, line); ++i) {
            const size_t at = line.find(",id=0x");
            ASSERT_NE(at, std::string::npos);
            expected.back().second.push_back(static_cast<uint32_t>(std::stoul(line.substr(at + 4), nullptr, 16)));
        }
    }
    ASSERT_EQ(expected.size(), 2u);
    SRRoot root(nullptr);
    RegistryFeed::Register(root, RegistryFeed::ReadTransportStream(TestData::ReadFile(name)));
    std::list<SRProgram*> programs;
    root.GetPrograms(programs);
    ASSERT_EQ(programs.size(), expected.size());
    auto program = programs.begin();
    for (const auto& [number, pids] : expected) {
        EXPECT_EQ((*program)->number, number);
        std::vector<uint32_t> got;
        for (const SRStream* stream : **program) {
            got.push_back(stream->streamId.pid);
        }
        EXPECT_EQ(got, pids) << "program " << number;
        EXPECT_TRUE((*program)->firstClockSample.IsSet());
        EXPECT_TRUE((*program)->lastClockSample.IsSet());
        ++program;
    }
}

// Transport streams: ffmpeg's PCRs follow the bytes, so the clock-sample
// rate is taken, within 3 % of ffprobe's format bit_rate.
TEST(RegistryRealStreamTest, UpdateBitrateTakesTheClockSampleRate) {
    for (const std::string name : {"mpeg2_mp2.ts", "h264_aac.ts"}) {
        const std::vector<uint8_t> bytes = TestData::ReadFile(name);
        SRRoot root(nullptr);
        RegistryFeed::Register(root, RegistryFeed::ReadTransportStream(bytes));
        const uint32_t clockRate = UpdateWithProbeRates(name, root, true, static_cast<int64_t>(bytes.size()));
        ASSERT_NE(clockRate, 0u) << name;
        EXPECT_EQ(root.settings.bitRate, clockRate) << name;
        EXPECT_NEAR(root.settings.bitRate, ProbeRate(name), ProbeRate(name) * 0.03) << name;
    }
}

// Program streams: ffmpeg's SCRs run a quarter slower than the bytes (1.27 s
// over a 1 s file), so the clock-sample rate lies beyond 10 % and the
// streams' sum x 1.1 stays, within 10 % of ffprobe's format bit_rate.
TEST(RegistryRealStreamTest, UpdateBitrateKeepsTheSumWhenTheClockSamplesDisagree) {
    for (const std::string name : {"mpeg4_mp2.vob", "mpeg2_ac3_lpcm.vob"}) {
        const std::vector<uint8_t> bytes = TestData::ReadFile(name);
        SRRoot root(nullptr);
        RegistryFeed::Register(root, RegistryFeed::ReadProgramStream(bytes));
        const uint32_t clockRate = UpdateWithProbeRates(name, root, false, static_cast<int64_t>(bytes.size()));
        ASSERT_NE(clockRate, 0u) << name;
        uint64_t sum = 0;
        for (const SRStream* stream : Streams(root)) {
            sum += stream->bitRate;
        }
        EXPECT_EQ(root.settings.bitRate, sum * 11 / 10) << name;
        EXPECT_FALSE(SRBitrate::Within(static_cast<uint32_t>(sum * 11 / 10), clockRate, 0.1)) << name;
        EXPECT_NEAR(root.settings.bitRate, ProbeRate(name), ProbeRate(name) * 0.1) << name;
    }
}
