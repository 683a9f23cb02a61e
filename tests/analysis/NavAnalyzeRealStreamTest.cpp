// The analysis driver over real streams of tests/data, read through an
// IAsyncReader by the navigation parser, with the records' own analysers:
// every stream's first time is the smallest time ffprobe gives the packets
// the head pass read, its last time that of its last timed packet in file
// order; a bare H.264 stream's head reads 300 pictures; a growing source's
// tail pass finds the new last time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/NavAnalyzeStream.h"
#include "config/EConfig.h"
#include "navigation/InputStreamReader.h"
#include "navigation/NavParser.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStreamH264.h"
#include "navigation/SRStreamVES.h"
#include "navigation/TimeLine.h"
#include "parser/elementary/h263/H263Parser.h"
#include "parser/elementary/h264/H264Parser.h"
#include "parser/elementary/mpeg4/MPEG4Parser.h"
#include "parser/elementary/ves/VESParser.h"
#include "platform/host/FileSourceFilter.h"
#include "tests/navigation/RegistryFeed.h"
#include "tests/navigation/support/LoggingReader.h"
#include "tests/navigation/support/NavTestLoops.h"
#include "tests/platform/host/TempFile.h"
#include "tests/support/TestData.h"

namespace {

using DMX::TimeLine;

struct ProbePacket {
    int stream;
    int64_t pts;
    int64_t pos;
};

struct Probe {
    std::vector<ProbePacket> packets;  // with a pts and a pos
    std::map<int, uint32_t> ids;       // stream index -> ffprobe's id (PID or stream id)
};

Probe ReadProbe(const std::string& name) {
    Probe probe;
    std::ifstream in(TestData::Path(name + ".probe.csv"));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream s(line);
        std::string field;
        while (std::getline(s, field, ',')) f.push_back(field);
        if (f.size() >= 11 && f[0] == "packet" && f[3] != "N/A" && f[10] != "N/A") {
            probe.packets.push_back({std::stoi(f[2]), std::stoll(f[3]), std::stoll(f[10])});
        } else if (f.size() > 8 && f[0] == "stream") {
            // The codec tag is the first 0x field, the id the second.
            int hex = 0;
            for (const std::string& v : f) {
                if (v.rfind("0x", 0) == 0 && ++hex == 2) probe.ids[std::stoi(f[1])] = std::stoul(v, nullptr, 16);
            }
        }
    }
    return probe;
}

int64_t ToTime(int64_t pts) { return ((pts & ((int64_t{1} << 33) - 1)) * 2000 + 9) / 18; }

bool Matches(const DMX::SRStream& stream, uint32_t id, bool transport) {
    const SPL::StreamIdentifier& s = stream.streamId;
    if (transport) return s.pid == id;
    if (id >= 0x100) return s.streamId == (id & 0xFF) && s.substreamId == 0;
    return s.streamId == 0xBD && s.substreamId == id;
}

class AnalysedSource {
public:
    // host: the source to read (null: the bytes, through a logging reader).
    AnalysedSource(const std::string& name, std::vector<uint8_t> bytes, IAsyncReader* host = nullptr)
        : bytes_(std::move(bytes)) {
        const NavTest::SourceKind kind = NavTest::KindOf(name);
        transport_ = kind.kind == NavTest::Kind::Transport;
        if (transport_) {
            RegistryFeed::Register(root_, RegistryFeed::ReadTransportStream(bytes_));
        } else if (kind.kind == NavTest::Kind::Program) {
            RegistryFeed::Register(root_, RegistryFeed::ReadProgramStream(bytes_));
        } else if (kind.kind == NavTest::Kind::MpegVideo) {
            root_.AddStream(RegistryFeed::BareVideoRecord(RegistryFeed::BareVideo::Mpeg, bytes_));
        } else if (kind.kind == NavTest::Kind::H264) {
            root_.AddStream(RegistryFeed::BareVideoRecord(RegistryFeed::BareVideo::H264, bytes_));
        } else if (kind.kind == NavTest::Kind::Mpeg4) {
            root_.AddStream(RegistryFeed::BareVideoRecord(RegistryFeed::BareVideo::Mpeg4, bytes_));
        } else if (kind.kind == NavTest::Kind::H263) {
            root_.AddStream(RegistryFeed::BareVideoRecord(RegistryFeed::BareVideo::H263, bytes_));
        }
        const bool multiplex = transport_ || kind.kind == NavTest::Kind::Program;
        std::list<DMX::SRStream*> records;
        root_.GetStreams(records);
        // A bare stream's record names the loop's stream.
        const SPL::StreamIdentifier* bareId = !multiplex && !records.empty() ? &records.front()->streamId : nullptr;
        root_.Settings().timestampsUsable = multiplex ? 1 : 0;
        root_.Settings().streamType = multiplex ? 0 : (kind.kind == NavTest::Kind::H264 ? 8 : 2);
        std::list<DMX::SRStream*> streams;
        root_.GetStreams(streams);
        for (DMX::SRStream* s : streams) {
            s->firstTime = TimeLine::kNone;
            s->lastTime = TimeLine::kNone;
        }
        reader_ = new NavTest::LoggingReader(bytes_.data(), bytes_.size());
        auto loop = NavTest::MakeLoop(kind.kind, bytes_, &parser_, kind.packetSize, nullptr, bareId);
        EXPECT_EQ(parser_.Open(DMX::InputStreamReader(host != nullptr ? host : reader_), loop.release()), S_OK);
        parser_.SetBuffered(true);
    }
    ~AnalysedSource() {
        parser_.Close();
        reader_->Release();
    }

    void SetStreamType(uint32_t type) { root_.Settings().streamType = type; }
    HRESULT Analyze() {
        DMX::NavAnalyzeStream driver(&parser_);
        DMX::EConfig config(false);
        return driver.Analyze(root_, static_cast<int64_t>(bytes_.size()), config);
    }
    // Where the head pass's contiguous reads from 0 ended.
    int64_t HeadEnd() const {
        int64_t end = 0;
        for (const auto& r : reader_->reads) {
            if (r.position != end) break;
            end = r.position + std::min<int64_t>(r.length, static_cast<int64_t>(bytes_.size()) - r.position);
        }
        return end;
    }
    DMX::SRStream* Find(uint32_t id) const {
        std::list<DMX::SRStream*> streams;
        root_.GetStreams(streams);
        for (DMX::SRStream* s : streams) {
            if (Matches(*s, id, transport_)) return s;
        }
        return nullptr;
    }
    DMX::SRRoot& Root() { return root_; }
    // What the analysis wrote, stream by stream.
    std::vector<std::vector<int64_t>> Results() const {
        std::list<DMX::SRStream*> streams;
        root_.GetStreams(streams);
        std::vector<std::vector<int64_t>> results;
        for (const DMX::SRStream* s : streams) {
            results.push_back({s->firstTime, s->lastTime, s->bitRate, s->measuredBitRate});
        }
        return results;
    }

private:
    std::vector<uint8_t> bytes_;
    bool transport_ = false;
    DMX::SRRoot root_{nullptr};
    NavTest::LoggingReader* reader_ = nullptr;
    DMX::NavParser parser_;
};

class NavAnalyzeMuxTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NavAnalyzeMuxTest, FirstAndLastTimesAreFfprobes) {
    const std::string name = GetParam();
    AnalysedSource source(name, TestData::ReadFile(name));
    ASSERT_EQ(source.Analyze(), S_OK) << name;
    const int64_t headEnd = source.HeadEnd();
    const Probe probe = ReadProbe(name);
    int checked = 0;
    for (const auto& [index, id] : probe.ids) {
        DMX::SRStream* stream = source.Find(id);
        if (stream == nullptr || !stream->IsNavigable()) continue;
        int64_t first = TimeLine::kNone;
        int64_t last = TimeLine::kNone, lastPos = -1;
        for (const ProbePacket& p : probe.packets) {
            if (p.stream != index) continue;
            if (p.pos < headEnd) first = std::min(first, ToTime(p.pts));
            if (p.pos > lastPos) {
                lastPos = p.pos;
                last = ToTime(p.pts);
            }
        }
        ++checked;
        // The counting analysers measure the rate; the audio analyser only that.
        if (stream->IsVideo() || stream->IsAudio()) {
            EXPECT_GT(stream->measuredBitRate, 1000u) << name << " stream " << index;
        }
        if (stream->IsAudio()) continue;
        EXPECT_EQ(stream->firstTime, first) << name << " stream " << index;
        // ffprobe gives the last DVD LPCM packet, which has no PTS, one of its own.
        if (stream->streamId.substreamId != 0xA0) {
            EXPECT_EQ(stream->lastTime, last) << name << " stream " << index;
        }
    }
    EXPECT_GE(checked, 1) << name;
}

INSTANTIATE_TEST_SUITE_P(Multiplexes, NavAnalyzeMuxTest,
                         ::testing::Values("mpeg2_mp2.ts", "mpeg2_mp2_30s.ts", "h264_aac_30s.ts", "h264_aac.ts",
                                           "mpeg2_cgop_cut.ts", "two_programs.ts", "mpeg2_mp2_30s.vob",
                                           "mpeg2_cgop_cut.vob", "mpeg2_ac3_lpcm.vob", "h264_ac3.vob",
                                           "mpeg4_mp2.vob"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& ch : n) {
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return n;
                         });

// Every picture of one ffprobe stream in file order: the position of the
// packet its header lies in (ffprobe gives a program stream's pictures that
// start inside a packet no pos: theirs is the last one given before), its
// offset in the elementary stream and its duration in 100 ns.
struct ProbePicture {
    int64_t packetPosition;
    int64_t offset;
    int64_t duration;
};

std::vector<ProbePicture> ReadPictures(const std::string& name, int index, int64_t* total) {
    std::vector<ProbePicture> pictures;
    std::ifstream in(TestData::Path(name + ".probe.csv"));
    std::string line;
    int64_t last = -1;
    *total = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream s(line);
        std::string field;
        while (std::getline(s, field, ',')) f.push_back(field);
        if (f.size() < 11 || f[0] != "packet" || std::stoi(f[2]) != index) continue;
        if (f[10] != "N/A") last = std::stoll(f[10]);
        pictures.push_back({last, *total, std::llround(std::stod(f[8]) * 1e7)});
        *total += std::stoll(f[9]);
    }
    return pictures;
}

struct RateCase {
    const char* name;
    int index;           // ffprobe's stream
    int64_t fps;         // 0: whole frames per second of ffprobe's frame duration
    uint64_t needed;     // pictures the head decision waits for
    int64_t lookAhead;   // bytes the stream's parser needs behind a header
    // A bare stream's picture is at its own header, which may follow others
    // in ffprobe's packet: the bytes that start it (none: at the packet).
    std::vector<uint8_t> pictureStart = {};
};

class NavAnalyzeRateTest : public ::testing::TestWithParam<RateCase> {};

// Sources under 64 KiB, read whole by the head's one read: the pictures it
// counts are the stream's pictures but those in the elementary stream's last
// look-ahead bytes, which its parser keeps back until the end of the data
// (all of them when that leaves too few). The measured bit rate is the
// frames per second times the bits per picture, bytes being the packet
// position of the last picture counted.
TEST_P(NavAnalyzeRateTest, MeasuredRateIsTheFormulaOverThePicturesTheHeadRead) {
    const RateCase& c = GetParam();
    const std::vector<uint8_t> bytes = TestData::ReadFile(c.name);
    AnalysedSource source(c.name, bytes);
    ASSERT_EQ(source.Analyze(), S_OK) << c.name;
    ASSERT_EQ(source.HeadEnd(), static_cast<int64_t>(bytes.size())) << c.name;
    int64_t total = 0;
    const std::vector<ProbePicture> pictures = ReadPictures(c.name, c.index, &total);
    ASSERT_FALSE(pictures.empty());
    uint64_t count = 0;
    int64_t last = 0;
    for (const ProbePicture& p : pictures) {
        if (total - p.offset > c.lookAhead) {
            ++count;
            last = p.packetPosition;
        }
    }
    if (count < c.needed) {
        count = pictures.size();
        last = pictures.back().packetPosition;
    }
    if (!c.pictureStart.empty()) {
        const auto at = std::search(bytes.begin() + last, bytes.end(), c.pictureStart.begin(), c.pictureStart.end());
        ASSERT_NE(at, bytes.end()) << c.name;
        last = at - bytes.begin();
    }
    const int64_t fps = c.fps != 0 ? c.fps : 10'000'000 / pictures.front().duration;
    const auto expected = static_cast<uint32_t>(static_cast<double>(fps) *
                                                (static_cast<double>(last) * 8.0 / static_cast<double>(count)));
    std::list<DMX::SRStream*> streams;
    source.Root().GetStreams(streams);
    const DMX::SRStream* stream =
        streams.size() == 1 ? streams.front() : source.Find(ReadProbe(c.name).ids.at(c.index));
    ASSERT_NE(stream, nullptr) << c.name;
    EXPECT_EQ(stream->measuredBitRate, expected) << c.name << ": " << count << " pictures to " << last;
}

// The MPEG-4 streams set no fixed VOP rate: their frame duration is the
// 333,333 fallback, 30 frames per second. Baseline H.263 pictures come at
// 30000/1001 (29 whole frames; ffprobe gives the stream that rate, its raw
// reader the packets 40 ms).
constexpr int64_t kMpeg4Ahead = SPL_MPEG4::MPEG4Parser::kMinimumRemaining;
constexpr int64_t kH264Ahead = SPL_H264::H264Parser::kMinimumRemaining;
INSTANTIATE_TEST_SUITE_P(Streams, NavAnalyzeRateTest,
                         ::testing::Values(RateCase{"mpeg4_mp2.vob", 0, 30, 10, kMpeg4Ahead},
                                           RateCase{"mpeg4.m4v", 0, 30, 10, kMpeg4Ahead, {0, 0, 1, 0xB6}},
                                           RateCase{"h264_ac3.vob", 0, 0, 100, kH264Ahead},
                                           RateCase{"h264_aac.ts", 0, 0, 100, kH264Ahead},
                                           RateCase{"h264_default.264", 0, 0, 300, kH264Ahead},
                                           RateCase{"h263_qcif.h263", 0, 29, 10, SPL_H263::H263Parser::kMinimumRemaining},
                                           RateCase{"mpeg2.m2v", 0, 0, 3, SPL_VES::VESParser::kMinimumRemaining, {0, 0, 1, 0}}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n) {
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return n;
                         });

// An H.264-only source's head goes on to 300 pictures, past the 300th
// picture's start (frames.csv gives each picture's position); any other
// source's stops at 100, within the first read.
TEST(NavAnalyzeBareTest, BareH264HeadReadsThreeHundredPictures) {
    const std::string name = "h264_15s.264";
    {
        AnalysedSource other(name, TestData::ReadFile(name));
        other.SetStreamType(0);
        ASSERT_EQ(other.Analyze(), S_OK);
        EXPECT_EQ(other.HeadEnd(), 0x10000);
    }
    AnalysedSource source(name, TestData::ReadFile(name));
    ASSERT_EQ(source.Analyze(), S_OK);
    std::ifstream in(TestData::Path(name + ".frames.csv"));
    std::string line;
    std::getline(in, line);
    std::vector<int64_t> positions;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream s(line);
        std::string field;
        while (std::getline(s, field, ',')) f.push_back(field);
        if (f.size() > 6 && !f[6].empty() && f[6] != "N/A") positions.push_back(std::stoll(f[6]));
    }
    std::sort(positions.begin(), positions.end());
    ASSERT_GT(positions.size(), 300u);
    EXPECT_GT(source.HeadEnd(), positions[299]);
    ASSERT_GT(positions[99], 0);
    EXPECT_LT(positions[99], 0x10000);
    EXPECT_GT(positions[299], 0x10000);
    std::list<DMX::SRStream*> streams;
    source.Root().GetStreams(streams);
    ASSERT_EQ(streams.size(), 1u);
    auto* h264 = dynamic_cast<DMX::SRStreamH264*>(streams.front());
    ASSERT_NE(h264, nullptr);
    EXPECT_EQ(h264->intraPictures, 1);
    EXPECT_GT(h264->measuredBitRate, 1000u);
}

// A source still growing: the analysis sees its first part; once more has
// come, the tail pass alone finds the stream's new last time.
TEST(NavAnalyzeGrowingTest, AnalyzeTailFindsTheNewLastTime) {
    const std::string name = "mpeg2_mp2_30s.ts";
    const std::vector<uint8_t> bytes = TestData::ReadFile(name);
    const size_t part = (bytes.size() / 2 / 188) * 188;
    TestFiles::TempFile file("growing.ts", std::vector<uint8_t>(bytes.begin(), bytes.begin() + part));
    auto* host = new Host::FileSourceFilter;
    host->AddRef();
    ASSERT_EQ(host->Load(file.WidePath(), nullptr), S_OK);
    host->SetGrowing(true);
    IAsyncReader* reader = nullptr;
    ASSERT_EQ(host->GetPin(0)->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader)), S_OK);

    DMX::SRRoot root(nullptr);
    RegistryFeed::Register(root, RegistryFeed::ReadTransportStream(bytes));
    root.Settings().timestampsUsable = 1;
    std::list<DMX::SRStream*> streams;
    root.GetStreams(streams);
    for (DMX::SRStream* s : streams) s->firstTime = s->lastTime = TimeLine::kNone;
    DMX::NavParser parser;
    const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 0x40000);
    ASSERT_EQ(parser.Open(DMX::InputStreamReader(reader), NavTest::MakeLoop(NavTest::Kind::Transport, head, &parser).release()),
              S_OK);
    parser.SetBuffered(true);
    DMX::EConfig config(false);
    DMX::NavAnalyzeStream driver(&parser);
    const DMX::InputStreamReader lengths(reader);
    ASSERT_EQ(lengths.GetAvailableLength(), static_cast<int64_t>(part));
    ASSERT_EQ(driver.Analyze(root, static_cast<int64_t>(part), config), S_OK);

    // The last timed packet of each stream in each stretch of the file.
    const Probe probe = ReadProbe(name);
    auto lastTime = [&](int index, int64_t end) {
        int64_t last = TimeLine::kNone, lastPos = -1;
        for (const ProbePacket& p : probe.packets) {
            if (p.stream == index && p.pos > lastPos && p.pos + 188 <= end) {
                lastPos = p.pos;
                last = ToTime(p.pts);
            }
        }
        return last;
    };
    DMX::SRStream* video = nullptr;
    for (DMX::SRStream* s : streams) {
        if (s->streamId.pid == probe.ids.at(0)) video = s;
    }
    ASSERT_NE(video, nullptr);
    const int64_t before = video->lastTime;
    EXPECT_NE(before, TimeLine::kNone);
    EXPECT_LE(before, lastTime(0, static_cast<int64_t>(part)));

    file.Append(bytes.data() + part, bytes.size() - part);
    ASSERT_EQ(lengths.GetAvailableLength(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(driver.AnalyzeTail(root, static_cast<int64_t>(bytes.size()), config), S_OK);
    EXPECT_EQ(video->lastTime, lastTime(0, static_cast<int64_t>(bytes.size())));
    EXPECT_GT(video->lastTime, before);
    EXPECT_TRUE(parser.GetSubscribers().empty());
    parser.Close();
    reader->Release();
    host->Release();
}

// What the trace and the frames oracle say of a bare MPEG video stream's
// group-of-pictures time codes: the first and the last time code, and the
// display durations (ffprobe's repeat_pict, in half frames) of the pictures
// coded after the last group header.
struct TimeCodes {
    uint32_t first = 0;
    uint32_t last = 0;
    int gops = 0;
    int64_t halvesAfterLast = 0;  // half frame periods
};

TimeCodes ReadTimeCodes(const std::string& name) {
    TimeCodes codes;
    std::ifstream trace(TestData::Path(name + ".trace.txt"));
    std::string line;
    int picturesAfterLast = 0;
    int pictures = 0;
    while (std::getline(trace, line)) {
        if (line == "Picture Header") {
            ++pictures;
            ++picturesAfterLast;
        } else if (line.find(" time_code ") != std::string::npos) {
            const uint32_t value = static_cast<uint32_t>(std::stoul(line.substr(line.rfind('=') + 1)));
            if (codes.gops++ == 0) codes.first = value;
            codes.last = value;
            picturesAfterLast = 0;
        }
    }
    std::ifstream frames(TestData::Path(name + ".frames.csv"));
    std::getline(frames, line);
    while (std::getline(frames, line)) {
        std::vector<std::string> f;
        std::stringstream s(line);
        std::string field;
        while (std::getline(s, field, ',')) f.push_back(field);
        if (f.size() < 13) continue;
        if (std::stoi(f[8]) >= pictures - picturesAfterLast) codes.halvesAfterLast += 2 + std::stoi(f[12]);
    }
    return codes;
}

// The time of a 25-bit time code (drop_frame, hours, minutes, marker,
// seconds, pictures) for a frame period: whole seconds at the nominal rate
// (at the fractional one for drop-frame), pictures on top.
int64_t TimeCodeTime(uint32_t code, int64_t period) {
    const bool drop = (code >> 24) & 1;
    const int64_t seconds = (((code >> 19) & 0x1F) * 60 + ((code >> 13) & 0x3F)) * 60 + ((code >> 6) & 0x3F);
    double rate = 1e7 / static_cast<double>(period);
    if (!drop) rate = std::ceil(rate - 0.01);
    return (static_cast<int64_t>(std::ceil(static_cast<double>(seconds) * rate)) + (code & 0x3F)) * period;
}

class NavAnalyzeTimeCodeTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NavAnalyzeTimeCodeTest, GroupTimeCodeTimesFollowTheTraceAndRepeatedFields) {
    const std::string name = GetParam();
    AnalysedSource source(name, TestData::ReadFile(name));
    ASSERT_EQ(source.Analyze(), S_OK) << name;
    std::list<DMX::SRStream*> streams;
    source.Root().GetStreams(streams);
    ASSERT_EQ(streams.size(), 1u);
    auto* ves = dynamic_cast<DMX::SRStreamVES*>(streams.front());
    ASSERT_NE(ves, nullptr);
    const TimeCodes codes = ReadTimeCodes(name);
    ASSERT_GT(codes.gops, 0);
    const int64_t period = ves->frameDuration;
    EXPECT_EQ(ves->intraPictures, 1);
    EXPECT_EQ(ves->gopHeaders, 1);
    EXPECT_EQ(ves->firstGopTime, TimeCodeTime(codes.first, period)) << name;
    EXPECT_EQ(ves->lastGopTime, TimeCodeTime(codes.last, period) + codes.halvesAfterLast * period / 2) << name;
}

INSTANTIATE_TEST_SUITE_P(BareMpegVideo, NavAnalyzeTimeCodeTest,
                         ::testing::Values("mpeg2.m2v", "mpeg2_timecode.m2v", "mpeg2_dropframe.m2v",
                                           "mpeg2_rff_progressive.m2v", "mpeg2_rff_interlaced.m2v",
                                           "mpeg2_closed_b.m2v", "mpeg2_cgop_cut.m2v", "mpeg2_interlaced.m2v",
                                           "mpeg2_g12_bf2.m2v"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& ch : n) {
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return n;
                         });

#ifdef _WIN32
// Read through Wine's own File Source (Async), the analysis gives what it
// gives over the bytes in memory.
class NavAnalyzeWineTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NavAnalyzeWineTest, WinesFileSourceGivesTheSameAnalysis) {
    const std::string name = GetParam();
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&filter)),
              S_OK);
    IFileSourceFilter* file = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file)), S_OK);
    std::string path = TestData::Path(name);
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    const std::wstring wide(path.begin(), path.end());
    ASSERT_EQ(file->Load(wide.c_str(), nullptr), S_OK);
    IEnumPins* pins = nullptr;
    IPin* pin = nullptr;
    ASSERT_EQ(filter->EnumPins(&pins), S_OK);
    ASSERT_EQ(pins->Next(1, &pin, nullptr), S_OK);
    IAsyncReader* reader = nullptr;
    ASSERT_EQ(pin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader)), S_OK);
    {
        AnalysedSource memory(name, TestData::ReadFile(name));
        ASSERT_EQ(memory.Analyze(), S_OK);
        AnalysedSource wine(name, TestData::ReadFile(name), reader);
        ASSERT_EQ(wine.Analyze(), S_OK);
        EXPECT_EQ(wine.Results(), memory.Results());
    }
    reader->Release();
    pin->Release();
    pins->Release();
    file->Release();
    filter->Release();
    CoUninitialize();
}

INSTANTIATE_TEST_SUITE_P(Streams, NavAnalyzeWineTest,
                         ::testing::Values("mpeg2_mp2_30s.ts", "h264_aac_30s.ts", "mpeg2_mp2_30s.vob", "h264_15s.264"));
#endif  // _WIN32

}  // namespace
