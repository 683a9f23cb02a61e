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

// Programs, their streams, times and start times from transport streams.
TEST(RegistryRealStreamTest, ProgramsStreamsAndStartTimesOfTransportStreams) {
    for (const std::string name : {"mpeg2_mp2.ts", "h264_aac.ts", "two_programs.ts", "h264_latm.ts", "mpeg2_ac3_systemb.ts"}) {
        SRRoot root(nullptr);
        RegistryFeed::Register(root, RegistryFeed::ReadTransportStream(TestData::ReadFile(name)));
        root.UpdateProgramStartTimes();
        const auto flat = RegistryFeed::ReadFlat(name);
        std::map<uint32_t, int64_t> latestStart;  // per program: the latest ffprobe start_time
        size_t streamCount = 0;
        for (int i = 0; flat.count("streams.stream." + std::to_string(i) + ".id") != 0; ++i) {
            const std::string key = "streams.stream." + std::to_string(i) + ".";
            ++streamCount;
            const uint32_t pid = static_cast<uint32_t>(std::stoul(flat.at(key + "id"), nullptr, 16));
            SPL::StreamIdentifier query;
            query.Set(0, 0, 0, pid, 1);
            SRStream* stream = root.FindStream(query);
            ASSERT_NE(stream, nullptr) << name << " PID " << pid;
            const int64_t start = UnitsOf(flat.at(key + "start_time"));
            EXPECT_NEAR(static_cast<double>(stream->firstTime), static_cast<double>(start), 10.0) << name << " PID " << pid;
            const uint32_t program = stream->program->number;
            latestStart[program] = std::max(latestStart.count(program) ? latestStart[program] : INT64_MIN, start);
            if (flat.at(key + "codec_type") == "video") {
                EXPECT_EQ(stream->GetFrameDuration(), FrameDurationOf(flat.at(key + "r_frame_rate"))) << name;
            }
        }
        EXPECT_EQ(Streams(root).size(), streamCount) << name;
        for (const auto& [number, start] : latestStart) {
            ASSERT_NE(root.FindProgram(number), nullptr) << name;
            EXPECT_NEAR(static_cast<double>(root.FindProgram(number)->startTime), static_cast<double>(start), 10.0)
                << name << " program " << number;
        }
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

// With the init scan disabled and each stream's rate from ffprobe's packet
// sizes, the source rate is the first program's clock-sample rate, within
// 3 % of ffprobe's format bit_rate.
TEST(RegistryRealStreamTest, UpdateBitrateTakesTheClockSampleRate) {
    for (const std::string name : {"mpeg2_mp2.ts", "h264_aac.ts"}) {
        const std::vector<uint8_t> bytes = TestData::ReadFile(name);
        SRRoot root(nullptr);
        root.settings.streamType = 3;
        RegistryFeed::Register(root, RegistryFeed::ReadTransportStream(bytes));
        const auto flat = RegistryFeed::ReadFlat(name);
        const auto packetBytes = RegistryFeed::PacketBytes(name);
        for (const auto& [index, size] : packetBytes) {
            const std::string key = "streams.stream." + std::to_string(index) + ".";
            SPL::StreamIdentifier query;
            query.Set(0, 0, 0, static_cast<uint32_t>(std::stoul(flat.at(key + "id"), nullptr, 16)), 1);
            SRStream* stream = root.FindStream(query);
            ASSERT_NE(stream, nullptr) << name;
            stream->bitRate = static_cast<uint32_t>(static_cast<double>(size) * 8.0 / std::stod(flat.at(key + "duration")));
        }
        const SRProgram* program = root.front();
        const uint32_t clockRate = SRBitrate::ClockSampleRate(program->firstClockSample, program->lastClockSample);
        ASSERT_NE(clockRate, 0u) << name;
        EConfig config(false);
        config.disableNavigationInitScan = true;
        root.UpdateBitrate(static_cast<int64_t>(bytes.size()), config);
        EXPECT_EQ(root.settings.bitRate, clockRate) << name;
        const double probeRate = std::stod(flat.at("format.bit_rate"));
        EXPECT_NEAR(root.settings.bitRate, probeRate, probeRate * 0.03) << name;
    }
}
