// The indexing pass over real bare video streams made by ffmpeg, through the
// data parser's navigation loop and the source's own IAsyncReader: one entry
// per frame, which in number order are ffprobe's frames (picture type,
// packet position), timed by the display durations before them.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <list>
#include <map>
#include <optional>
#include <sstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "config/DemuxerSettingIds.h"
#include "navigation/InputStreamReader.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStream.h"
#include "navigation/index/IDXIndexator.h"
#include "navigation/index/IDXStreamBase.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/EmbeddedLoops.h"
#include "tests/filter/support/OpenHarness.h"
#include "tests/parser/elementary/vc1/VC1Builder.h"
#include "tests/support/TestData.h"

namespace {

// One row of NAME.frames.csv, in display order.
struct Frame {
    std::string pictType;
    int64_t pktPos = 0;
    int64_t repeatPict = 0;
};

std::vector<Frame> ReadFrames(const std::string& name) {
    std::ifstream in(TestData::Path(name + ".frames.csv"));
    std::string line;
    std::getline(in, line);
    std::vector<std::string> columns;
    for (std::istringstream header(line); std::getline(header, line, ',');) columns.push_back(line);
    auto column = [&](const char* key) {
        return static_cast<size_t>(std::find(columns.begin(), columns.end(), key) - columns.begin());
    };
    std::vector<Frame> frames;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        for (std::istringstream row(line + ","); std::getline(row, line, ',');) cells.push_back(line);
        if (cells.size() < columns.size()) continue;
        frames.push_back({cells[column("pict_type")], std::stoll(cells[column("pkt_pos")]),
                          std::stoll(cells[column("repeat_pict")])});
    }
    return frames;
}

// Whether each packet of NAME.trace.txt (decode order) carries an IDR slice.
std::vector<bool> ReadIdrPackets(const std::string& name) {
    std::ifstream in(TestData::Path(name + ".trace.txt"));
    std::vector<bool> idr;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Packet:", 0) == 0) {
            idr.push_back(false);
        } else if (!idr.empty() && line.find(" nal_unit_type ") != std::string::npos &&
                   line.size() > 4 && line.compare(line.size() - 4, 4, " = 5") == 0) {
            idr.back() = true;
        }
    }
    return idr;
}

// The distance each entry should have, from the decode-order picture types
// ('I', 'P', 'B') and IDR flags, by the codec's rule.
enum class DistanceRule {
    Mpeg,    // I and P, and B after two references, back to their group's I;
             // leading B back to the previous group's I
    H264,    // back to the latest IDR
    Loader,  // I 0, B back to the I before the latest, others to the latest I
};

std::vector<uint32_t> ExpectedDistances(DistanceRule rule, const std::string& types, const std::vector<bool>& idr) {
    std::vector<uint32_t> out;
    uint32_t groupStart = 0, references = 0, previousGroupI = 0, lastI = 0, previousI = 0, lastIdr = 0;
    bool groupHasI = false;
    for (uint32_t i = 0; i < types.size(); ++i) {
        const char t = types[i];
        switch (rule) {
        case DistanceRule::Mpeg:
            if (t == 'I') {
                if (i > 0) previousGroupI = groupHasI ? lastI : 0;
                groupStart = i;
                references = 0;
                groupHasI = true;
                lastI = i;
            }
            out.push_back(t != 'B' || references >= 2 ? i - groupStart : i - previousGroupI);
            if (t != 'B') ++references;
            break;
        case DistanceRule::H264:
            if (i < idr.size() && idr[i]) lastIdr = i;
            out.push_back(i - lastIdr);
            break;
        case DistanceRule::Loader:
            out.push_back(t == 'I' ? 0 : i - (t == 'B' ? previousI : lastI));
            if (t == 'I') {
                previousI = lastI;
                lastI = i;
            }
            break;
        }
    }
    return out;
}

DistanceRule RuleOf(const std::string& name) {
    if (name.find(".m1v") != std::string::npos || name.find(".m2v") != std::string::npos) return DistanceRule::Mpeg;
    if (name.find(".264") != std::string::npos) return DistanceRule::H264;
    return DistanceRule::Loader;
}

const char* TypeName(uint32_t type) {
    switch (type) {
    case DMX::IDXPictureType_I: return "I";
    case DMX::IDXPictureType_P: return "P";
    case DMX::IDXPictureType_B: return "B";
    case DMX::IDXPictureType_IDR: return "I";  // ffprobe says I for both
    default: return "?";
    }
}

struct Case {
    const char* name;
    // The frame period where the stream record's estimate is not the rate
    // ffprobe shows (0: the record's).
    int64_t period = 0;
};

class BareVideoIndexTest : public ::testing::TestWithParam<Case> {};

TEST_P(BareVideoIndexTest, EntriesAreFfprobesFramesInNumberOrder) {
    const std::string name = GetParam().name;
    const std::vector<uint8_t> bytes = TestData::ReadFile(name);
    OpenHarness::Opened opened(DMX::CLSID_MpegDemultiplexer, bytes, name);
    ASSERT_TRUE(opened.Ready());
    ASSERT_EQ(opened.Open(), S_OK);
    DMX::SRRoot& root = *opened.Filter()->GetSRRoot();

    DMX::IDXIndexator indexator;
    SPL::ParserProcessorBase* loop = opened.Parser()->CreateNavigationParser(indexator.Listener());
    ASSERT_NE(loop, nullptr);
    ASSERT_EQ(indexator.Indexate(DMX::InputStreamReader(opened.Reader()), loop, 0, root), S_OK);

    std::list<DMX::SRStream*> streams;
    root.GetStreams(streams);
    ASSERT_EQ(streams.size(), 1u);
    DMX::SRStream* stream = streams.front();
    const DMX::IDXStreamBase* index = stream->GetIndexStream();
    ASSERT_NE(index, nullptr);
    std::vector<DMX::UnitEntry> entries = index->Entries();
    const std::vector<Frame> frames = ReadFrames(name);
    ASSERT_EQ(entries.size(), frames.size()) << name;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DMX::UnitEntry& a, const DMX::UnitEntry& b) { return a.number < b.number; });
    const int64_t period = GetParam().period != 0 ? GetParam().period : stream->GetFrameDuration();
    int64_t time = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE(name + " frame " + std::to_string(k));
        EXPECT_EQ(entries[k].number, k);
        EXPECT_EQ(TypeName(entries[k].pictureType), frames[k].pictType);
        EXPECT_EQ(entries[k].position, frames[k].pktPos);
        // Durations are truncated per picture: allow 1 per picture before.
        EXPECT_NEAR(static_cast<double>(entries[k].time), static_cast<double>(time), static_cast<double>(k) + 1);
        time += period * (2 + frames[k].repeatPict) / 2;
    }
    // Decode order: every entry's distance leads back to an I picture (or
    // to a leading B picture's previous group's I), as the codec's rule says
    // for ffprobe's picture types; H.264 entries are IDR where the trace
    // shows an IDR slice.
    const std::vector<DMX::UnitEntry>& decoded = index->Entries();
    std::map<int64_t, std::string> typeAt;
    for (const Frame& f : frames) typeAt[f.pktPos] = f.pictType;
    std::string decodeTypes;
    for (const DMX::UnitEntry& e : decoded) decodeTypes += typeAt.count(e.position) ? typeAt[e.position] : "?";
    ASSERT_EQ(decodeTypes.find('?'), std::string::npos) << name << ": " << decodeTypes;
    const DistanceRule rule = RuleOf(name);
    const std::vector<bool> idr = rule == DistanceRule::H264 ? ReadIdrPackets(name) : std::vector<bool>();
    if (rule == DistanceRule::H264) {
        ASSERT_EQ(idr.size(), decoded.size()) << name;
        ASSERT_TRUE(idr.front()) << name;
    }
    const std::vector<uint32_t> distances = ExpectedDistances(rule, decodeTypes, idr);
    for (size_t i = 0; i < decoded.size(); ++i) {
        SCOPED_TRACE(name + " entry " + std::to_string(i) + " of types " + decodeTypes);
        ASSERT_LE(decoded[i].distance, i);
        EXPECT_EQ(decoded[i].distance, distances[i]);
        const uint32_t start = decoded[i - decoded[i].distance].pictureType;
        EXPECT_TRUE(start == DMX::IDXPictureType_I || start == DMX::IDXPictureType_IDR) << "starts at type " << start;
        if (rule == DistanceRule::H264) {
            EXPECT_EQ(decoded[i].pictureType == DMX::IDXPictureType_IDR, idr[i]);
        }
    }
    // The registry's duration: the entries' span and one average entry more.
    const int64_t span = entries.back().time - entries.front().time;
    EXPECT_EQ(root.Settings().duration, span + span / static_cast<int64_t>(entries.size() - 1)) << name;
    EXPECT_NEAR(static_cast<double>(root.Settings().duration), static_cast<double>(time), time * 0.02) << name;
}

INSTANTIATE_TEST_SUITE_P(Streams, BareVideoIndexTest,
                         ::testing::Values(Case{"mpeg1.m1v"}, Case{"mpeg2.m2v"}, Case{"mpeg2_g12_bf2.m2v"},
                                           Case{"mpeg2_interlaced.m2v"}, Case{"mpeg2_rff_interlaced.m2v"},
                                           Case{"mpeg2_rff_progressive.m2v"}, Case{"mpeg2_closed_b.m2v"},
                                           Case{"h264.264"}, Case{"h264_opengop.264"}, Case{"h264_picstruct.264"},
                                           Case{"h264_interlaced.264"}, Case{"h264_bf0.264"},
                                           Case{"mpeg4.m4v", 400000}, Case{"mpeg4_bf2.m4v", 400000},
                                           Case{"h263_qcif.h263"}, Case{"h263_10s.h263"}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string n = info.param.name;
                             std::replace_if(n.begin(), n.end(), [](char c) { return !isalnum(c); }, '_');
                             return n;
                         });

}  // namespace

namespace {

// ffprobe's packets of one stream kind of NAME.probe.csv, in file order.
struct ProbeRow {
    std::string kind;
    int stream = 0;
    int64_t pts = DMX::TimeLine::kNone;  // 100 ns
    int64_t pos = -1;
    bool key = false;
};

std::vector<ProbeRow> ReadProbe(const std::string& name) {
    std::ifstream in(TestData::Path(name + ".probe.csv"));
    std::vector<ProbeRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        for (std::istringstream s(line); std::getline(s, line, ',');) f.push_back(line);
        if (f.size() < 12 || f[0] != "packet") continue;
        ProbeRow row{f[1], std::stoi(f[2])};
        if (f[3] != "N/A") row.pts = ((std::stoll(f[3]) & ((int64_t{1} << 33) - 1)) * 2000 + 9) / 18;
        if (f[10] != "N/A") row.pos = std::stoll(f[10]);
        row.key = f[11].find('K') != std::string::npos;
        rows.push_back(row);
    }
    return rows;
}

// Runs the pass over a committed file; the registry stays with the harness.
struct Indexed {
    explicit Indexed(const std::string& name, bool streamParser = false)
        : Indexed(TestData::ReadFile(name), name, streamParser) {}
    // Bytes written to a file of that name (its extension may steer detection).
    Indexed(std::vector<uint8_t> data, const std::string& name, bool streamParser = false)
        : bytes(std::move(data)),
          opened(streamParser ? DMX::CLSID_StreamParser : DMX::CLSID_MpegDemultiplexer, bytes, name,
                 OpenHarness::Source::Host) {}

    HRESULT Run() {
        if (!opened.Ready() || opened.Open() != S_OK) return E_FAIL;
        DMX::IDXIndexator indexator;
        SPL::ParserProcessorBase* loop = opened.Parser()->CreateNavigationParser(indexator.Listener());
        if (loop == nullptr) return E_OUTOFMEMORY;
        return indexator.Indexate(DMX::InputStreamReader(opened.Reader()), loop, 0,
                                  *opened.Filter()->GetSRRoot());
    }
    std::list<DMX::SRStream*> Streams() {
        std::list<DMX::SRStream*> streams;
        opened.Filter()->GetSRRoot()->GetStreams(streams);
        return streams;
    }

    std::vector<uint8_t> bytes;
    OpenHarness::Opened opened;
};

// The frames the parser library finds in a whole bare audio stream.
class EventCounter : public SPL::BaseNotify {
public:
    void OnEvent(SPL::StreamStateHelper*) override { ++events; }
    size_t events = 0;
};

template <typename Loop>
size_t CountAudioFrames(const std::vector<uint8_t>& bytes) {
    Loop loop;
    EventCounter counter;
    // Audio streams announce nothing but their frames.
    loop.GetStream().AddListener(&counter);
    loop.ProcessEndOfInput(0, bytes.data(), static_cast<int32_t>(bytes.size()), false, true);
    loop.Close();
    return counter.events;
}

enum class AudioCodec { Mpeg, Aac, Ac3 };

struct MultiplexCase {
    const char* name;
    // A committed bare stream with the bytes of ffmpeg's extraction of the
    // multiplex's audio (the test checks it against NAME.streams.txt).
    const char* audioExtraction;
    AudioCodec codec;
};

class MultiplexIndexTest : public ::testing::TestWithParam<MultiplexCase> {};

TEST_P(MultiplexIndexTest, VideoEntriesAreFfprobesPacketsAndAudioSharesTheTimeLine) {
    const std::string name = GetParam().name;
    Indexed indexed(name);
    ASSERT_EQ(indexed.Run(), S_OK) << name;
    const std::vector<ProbeRow> probe = ReadProbe(name);
    DMX::SRStream* video = nullptr;
    DMX::SRStream* audio = nullptr;
    // The audio records of a multiplex are packet records (not audio to
    // IsAudio): the video builder is the one whose entries have types.
    for (DMX::SRStream* s : indexed.Streams()) {
        const std::vector<DMX::UnitEntry>& e = s->GetIndexStream()->Entries();
        if (e.empty()) continue;
        (e.front().pictureType != DMX::IDXPictureType_None ? video : audio) = s;
    }
    ASSERT_NE(video, nullptr) << name;
    ASSERT_NE(audio, nullptr) << name;

    std::vector<ProbeRow> videoRows;
    for (const ProbeRow& r : probe) {
        if (r.kind == "video") videoRows.push_back(r);
    }
    const std::vector<DMX::UnitEntry>& v = video->GetIndexStream()->Entries();
    ASSERT_EQ(v.size(), videoRows.size()) << name;
    for (size_t i = 0; i < v.size(); ++i) {
        SCOPED_TRACE(name + " video entry " + std::to_string(i));
        if (videoRows[i].pos >= 0) {
            EXPECT_EQ(v[i].position, videoRows[i].pos);
            EXPECT_EQ(v[i].timestamp, videoRows[i].pts);
        } else {
            // ffmpeg splits a packet of two planes without a position or a
            // timestamp of its own for the second: one packet carried both.
            ASSERT_GT(i, 0u);
            EXPECT_EQ(v[i].position, v[i - 1].position);
            EXPECT_EQ(v[i].timestamp, DMX::TimeLine::kNone);
        }
        const bool intra = v[i].pictureType == DMX::IDXPictureType_I || v[i].pictureType == DMX::IDXPictureType_IDR;
        EXPECT_EQ(intra, videoRows[i].key);
    }

    // Audio: entries at the stream's packet positions; after the alignment
    // the timestamp and the time differ by one value on both streams.
    std::vector<int64_t> audioPositions;
    for (const ProbeRow& r : probe) {
        if (r.kind == "audio") audioPositions.push_back(r.pos);
    }
    const std::vector<DMX::UnitEntry>& a = audio->GetIndexStream()->Entries();
    ASSERT_FALSE(a.empty());
    const std::vector<uint8_t> extraction = TestData::ReadFile(GetParam().audioExtraction);
    std::string audioSha;
    for (const TestData::OracleStream& o : TestData::ReadStreamsOracle(name)) {
        if (o.codecType == "audio") audioSha = o.sha256;
    }
    ASSERT_EQ(TestData::Sha256Hex(extraction), audioSha) << name;
    size_t frames = 0;
    switch (GetParam().codec) {
    case AudioCodec::Mpeg: frames = CountAudioFrames<SPL::AESInPlaceLoop>(extraction); break;
    case AudioCodec::Aac: frames = CountAudioFrames<SPL::AACInPlaceLoop>(extraction); break;
    case AudioCodec::Ac3: frames = CountAudioFrames<SPL::AC3InPlaceLoop>(extraction); break;
    }
    EXPECT_GT(frames, 10u);
    EXPECT_EQ(a.size(), frames) << name;
    for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k].number, k) << name;
    std::optional<int64_t> difference;
    for (const auto* entries : {&a, &v}) {
        for (const DMX::UnitEntry& e : *entries) {
            if (entries == &a) {
                EXPECT_NE(std::find(audioPositions.begin(), audioPositions.end(), e.position), audioPositions.end())
                    << name << " audio entry at " << e.position;
            }
            if (e.timestamp == DMX::TimeLine::kNone) continue;
            if (!difference) difference = e.timestamp - e.time;
            // Frame durations and timestamps are rounded apart: 1 ms.
            EXPECT_NEAR(static_cast<double>(e.timestamp - e.time), static_cast<double>(*difference), 10000)
                << name << " entry at " << e.position;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MultiplexIndexTest,
                         ::testing::Values(MultiplexCase{"mpeg2_mp2.ts", "audio.mp2", AudioCodec::Mpeg},
                                           MultiplexCase{"h264_aac.ts", "audio.aac", AudioCodec::Aac},
                                           MultiplexCase{"h264_ac3.m2ts", "audio.ac3", AudioCodec::Ac3},
                                           MultiplexCase{"mpeg4_mp2.vob", "audio.mp2", AudioCodec::Mpeg},
                                           MultiplexCase{"h264_ac3.vob", "audio.ac3", AudioCodec::Ac3}),
                         [](const ::testing::TestParamInfo<MultiplexCase>& info) {
                             std::string n = info.param.name;
                             std::replace_if(n.begin(), n.end(), [](char c) { return !isalnum(c); }, '_');
                             return n;
                         });

}  // namespace

namespace {

// Bare audio through the stream-parser variant: an entry per ffprobe packet
// at its position, entry k at the sum of the first k frame durations (which
// is ffprobe's pts of a bare stream, printed to the microsecond).
class BareAudioIndexTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BareAudioIndexTest, EntriesAreFfprobesPacketsTimedByTheirDurations) {
    const std::string name = GetParam();
    Indexed indexed(name, true);
    ASSERT_EQ(indexed.Run(), S_OK) << name;
    const std::list<DMX::SRStream*> streams = indexed.Streams();
    ASSERT_EQ(streams.size(), 1u);
    const std::vector<DMX::UnitEntry>& entries = streams.front()->GetIndexStream()->Entries();

    std::ifstream in(TestData::Path(name + ".probe.csv"));
    std::vector<std::pair<int64_t, double>> packets;  // pos, pts in seconds
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        for (std::istringstream s(line); std::getline(s, line, ',');) f.push_back(line);
        if (f.size() >= 11 && f[0] == "packet") packets.emplace_back(std::stoll(f[10]), std::stod(f[4]));
    }
    ASSERT_EQ(entries.size(), packets.size()) << name;
    for (size_t k = 0; k < entries.size(); ++k) {
        SCOPED_TRACE(name + " frame " + std::to_string(k));
        EXPECT_EQ(entries[k].number, k);
        EXPECT_EQ(entries[k].position, packets[k].first);
        EXPECT_EQ(entries[k].pictureType, DMX::IDXPictureType_None);
        EXPECT_EQ(entries[k].distance, 0u);
        // Each duration is whole 100 ns: up to 1 per frame, 5 for the print.
        EXPECT_NEAR(static_cast<double>(entries[k].time), packets[k].second * 1e7, static_cast<double>(k) + 5);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BareAudioIndexTest,
                         ::testing::Values("audio.mp2", "mp3_22050_64k_mono.mp3", "audio.ac3", "audio.aac"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string n = info.param;
                             std::replace_if(n.begin(), n.end(), [](char c) { return !isalnum(c); }, '_');
                             return n;
                         });

// A transport packet cut out of the video (mpeg2_mp2_drop.ts, made from
// mpeg2_mp2.ts): every stream keeps the clean file's entries, those past the
// gap 188 bytes lower, except at most the damaged picture's.
TEST(DamagedIndexTest, ACutPacketCostsAtMostTheDamagedPicturesEntry) {
    constexpr int64_t kGap = 28576;
    Indexed clean("mpeg2_mp2.ts");
    Indexed damaged("mpeg2_mp2_drop.ts");
    ASSERT_EQ(clean.Run(), S_OK);
    ASSERT_EQ(damaged.Run(), S_OK);
    const std::list<DMX::SRStream*> cleanStreams = clean.Streams();
    const std::list<DMX::SRStream*> damagedStreams = damaged.Streams();
    ASSERT_EQ(cleanStreams.size(), damagedStreams.size());
    using Key = std::tuple<int64_t, uint32_t, uint32_t>;  // position, number, type
    auto keys = [](DMX::SRStream* s, bool shift) {
        std::vector<Key> out;
        for (const DMX::UnitEntry& e : s->GetIndexStream()->Entries()) {
            out.emplace_back(shift && e.position > kGap ? e.position - 188 : e.position, e.number, e.pictureType);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    auto d = damagedStreams.begin();
    int withEntries = 0;
    for (DMX::SRStream* c : cleanStreams) {
        const std::vector<Key> expected = keys(c, true);
        const std::vector<Key> got = keys(*d++, false);
        if (!expected.empty()) ++withEntries;
        std::vector<Key> missing, extra;
        std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(), std::back_inserter(missing));
        std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(), std::back_inserter(extra));
        EXPECT_LE(missing.size(), 1u);
        EXPECT_LE(extra.size(), 1u);
    }
    EXPECT_EQ(withEntries, 2);
}

}  // namespace

namespace {

// VC-1 streams built header by header (ffmpeg writes no VC-1 elementary
// stream), opened as files and indexed by the pass. The expected entries are
// worked out here from what was written: a picture lasts one frame period,
// RPTFRM more with progressive pull-down, 1.5 with RFF in interlaced
// pull-down; a skipped picture takes its time and its number but makes no
// entry; reading starts at the sequence layer or entry point before a picture.
struct VC1Picture {
    VC1Fixture::Type type;
    uint8_t rptfrm = 0;
    uint8_t rff = 0;
    bool entryPoint = false;  // an entry point header before the picture
};

struct VC1Case {
    const char* name;
    uint8_t interlace, psf, pulldown;
    std::vector<VC1Picture> pictures;
};

struct VC1Expected {
    int64_t position;
    int64_t time;
    uint32_t number;
    uint32_t type;
    uint32_t distance;
};

class VC1FixtureIndexTest : public ::testing::TestWithParam<VC1Case> {};

TEST_P(VC1FixtureIndexTest, EntriesFollowTheWrittenPictures) {
    using namespace VC1Fixture;
    const VC1Case& c = GetParam();
    Sequence sequence = FullSequence();  // 24000/1001 frames per second
    sequence.interlace = c.interlace;
    sequence.psf = c.psf;
    sequence.pulldown = c.pulldown;
    const int64_t period = 10000000LL * 1001 / 24000;

    std::vector<uint8_t> bytes = SequenceHeader(sequence);
    const std::vector<uint8_t> entry = EntryPointHeader(EntryFor(sequence));
    bytes.insert(bytes.end(), entry.begin(), entry.end());
    std::vector<VC1Expected> expected;
    int64_t readFrom = 0;  // the sequence layer's
    int64_t time = 0;
    uint32_t number = 0;
    uint32_t lastI = 0, previousI = 0;
    for (const VC1Picture& p : c.pictures) {
        if (p.entryPoint) {
            if (readFrom < 0) readFrom = static_cast<int64_t>(bytes.size());
            bytes.insert(bytes.end(), entry.begin(), entry.end());
        }
        Picture picture;
        picture.type = p.type;
        picture.rptfrm = p.rptfrm;
        picture.rff = p.rff;
        const int64_t at = static_cast<int64_t>(bytes.size());
        const std::vector<uint8_t> coded = Coded(picture, sequence);
        bytes.insert(bytes.end(), coded.begin(), coded.end());

        const bool fieldFlags = c.interlace != 0 && c.psf == 0;
        int64_t duration = period;
        if (c.pulldown != 0 && !fieldFlags) duration += p.rptfrm * period;
        if (c.pulldown != 0 && fieldFlags && p.rff != 0) duration = period * 3 / 2;
        if (p.type != kSkipped) {
            const auto i = static_cast<uint32_t>(expected.size());
            uint32_t type = DMX::IDXPictureType_I;
            uint32_t distance = 0;
            if (p.type == kI) {
                previousI = lastI;
                lastI = i;
            } else {
                type = p.type == kP ? DMX::IDXPictureType_P : DMX::IDXPictureType_B;
                distance = i - (type == DMX::IDXPictureType_B ? previousI : lastI);
            }
            expected.push_back({readFrom >= 0 ? readFrom : at, time, number, type, distance});
        }
        readFrom = -1;
        time += duration;
        ++number;
    }

    Indexed indexed(bytes, "fixture.vc1");
    ASSERT_EQ(indexed.Run(), S_OK);
    const std::list<DMX::SRStream*> streams = indexed.Streams();
    ASSERT_EQ(streams.size(), 1u);
    const std::vector<DMX::UnitEntry>& entries = streams.front()->GetIndexStream()->Entries();
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(entries[i].position, expected[i].position);
        EXPECT_EQ(entries[i].time, expected[i].time);
        EXPECT_EQ(entries[i].number, expected[i].number);
        EXPECT_EQ(entries[i].pictureType, expected[i].type);
        EXPECT_EQ(entries[i].distance, expected[i].distance);
        EXPECT_EQ(entries[i].timestamp, DMX::TimeLine::kNone);
    }
    // The registry's duration: the span and one average entry more.
    const int64_t span = entries.back().time - entries.front().time;
    EXPECT_EQ(indexed.opened.Filter()->GetSRRoot()->Settings().duration,
              span + span / static_cast<int64_t>(entries.size() - 1));
}

using VC1Fixture::kB;
using VC1Fixture::kBI;
using VC1Fixture::kI;
using VC1Fixture::kP;
using VC1Fixture::kSkipped;

INSTANTIATE_TEST_SUITE_P(
    Streams, VC1FixtureIndexTest,
    ::testing::Values(
        VC1Case{"ProgressivePulldownRepeatsFrames", 0, 0, 1,
                {{kI, 2}, {kP}, {kB, 1}, {kSkipped}, {kBI}, {kP, 3}, {kI, 2, 0, true}, {kB}, {kP, 1}, {kB}}},
        VC1Case{"InterlacedPulldownRepeatsAField", 1, 0, 1,
                {{kI, 0, 1}, {kP}, {kB, 0, 1}, {kBI}, {kSkipped, 0, 1}, {kP}, {kI, 0, 0, true}, {kB, 0, 1}}},
        VC1Case{"SegmentedFramesRepeatFrames", 1, 1, 1, {{kI, 2}, {kP, 1}, {kSkipped}, {kB}, {kP, 2}}},
        VC1Case{"WithoutPulldownEveryPictureOnePeriod", 0, 0, 0,
                {{kI}, {kP}, {kSkipped}, {kSkipped}, {kB}, {kI, 0, 0, true}, {kBI}, {kP}}}),
    [](const ::testing::TestParamInfo<VC1Case>& info) { return std::string(info.param.name); });

}  // namespace
