// The MPEG and H.264 collectors over the units of the bare video streams,
// cut into groups at their intra pictures, against ffprobe's frames:
// picture types in decode order, start positions (ffprobe's packet
// positions), durations (ffprobe's frame rate and repeat_pict), and display
// order by key (ffprobe's output order).

#include "analysis/NavCollectionUnitKind.h"
#include "analysis/NavCollectionUnitTemplate.h"
#include "analysis/NavCollectorH263.h"
#include "analysis/NavCollectorH264.h"
#include "analysis/NavCollectorMpeg.h"
#include "analysis/NavCollectorMPEG4.h"
#include "navigation/SRStreamMPEG4.h"
#include "parser/elementary/h264/H264HdrPictParSet.h"
#include "parser/elementary/h264/H264HdrSeqParSet.h"
#include "parser/elementary/ves/VESSeqHdr.h"
#include "tests/analysis/VideoUnitFeed.h"
#include "tests/analysis/seek/PesScan.h"
#include "platform/dshow/MulDiv.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using namespace DMX;
using VideoUnitFeed::Codec;

// One picture as ffprobe reports it. The default type '?' matches none of the letters TypeOf gives
// for a valid picture, so an empty type column shows up as a mismatch.
struct FrameRow {
    // The row's rank in display order, while the map's key is its rank in decode order.
    int outputIndex = 0;
    char type = '?';
    int64_t position = 0;
    // Extra fields the picture is shown for; the expected duration is the period times (2 +
    // repeatPict) / 2.
    int repeatPict = 0;
};

// NAME.frames.csv by coded picture number.
std::map<int, FrameRow> ReadFrames(const std::string& name) {
    std::map<int, FrameRow> rows;
    std::ifstream in(TestData::Path(name + ".frames.csv"));
    std::string line;
    // The first line holds the column names.
    std::getline(in, line);
    while (std::getline(in, line)) {
        const std::vector<std::string> f = PesScan::SplitCsv(line);
        // Column 12 is the last one read, so shorter lines are passed over. A numeric column
        // without a number makes std::stoi or std::stoll throw, which fails the test.
        if (f.size() < 13) continue;
        FrameRow r;
        r.outputIndex = std::stoi(f[0]);
        r.type = f[2].empty() ? '?' : f[2][0];
        r.position = std::stoll(f[6]);
        r.repeatPict = std::stoi(f[12]);
        rows[std::stoi(f[8])] = r;
    }
    return rows;
}

// 100 ns per frame from the stream's r_frame_rate "N/D" (ffprobe's field
// rate on a stream that repeats fields in an interlaced sequence: the
// frame_rate_code of its trace instead).
uint32_t FramePeriod(const std::string& name) {
    // The trace is optional: if it can't be opened, the loop doesn't run and the rate below is
    // used.
    std::ifstream trace(TestData::Path(name + ".trace.txt"));
    for (std::string line; std::getline(trace, line);) {
        const size_t at = line.find(" frame_rate_code ");
        if (at == std::string::npos) continue;
        // Indexed by the code, in units of 100 ns: code 3 gives 400000, which is 25 frames a
        // second. Entry 0 only fills the place of a code that isn't valid.
        static const uint32_t kPeriods[] = {0, 417083, 416667, 400000, 333667, 333333, 200000, 166833, 166667};
        // The value follows the last " = " on the line, so an earlier one in the text does no
        // harm.
        const int code = std::stoi(line.substr(line.rfind(" = ") + 3));
        // A code outside 1 to 8 would read past the table or give a period of 0, so the search
        // goes on to the next line.
        if (code > 0 && code < 9) return kPeriods[code];
    }
    const std::string rate = PesScan::FlatValue(name, "streams.stream.0.r_frame_rate");
    const size_t slash = rate.find('/');
    const int64_t n = std::stoll(rate.substr(0, slash));
    const int64_t d = std::stoll(rate.substr(slash + 1));
    // Adding n / 2 rounds to the nearest unit. For 30000/1001 that is (10010000000 + 15000) /
    // 30000 = 333667, where plain division would give 333666.
    return static_cast<uint32_t>((10'000'000 * d + n / 2) / n);
}

// Turns each codec's own picture type into ffprobe's letter. The casts aren't checked, so codec
// must be the one CollectGroup built the picture for.
char TypeOf(const NavPictureBase& picture, Codec codec) {
    if (codec == Codec::H263) {
        const uint32_t type = static_cast<const NavPictureH263&>(picture).pictureType;
        return type == SPL_H263::H263HdrPicture::kPictureI ? 'I' : type == SPL_H263::H263HdrPicture::kPictureB ? 'B' : 'P';
    }
    if (codec == Codec::Mpeg) {
        // The value is the index: 1 is I, 2 is P, 3 is B. Larger values are cut to 4, the last
        // letter, so the string isn't overrun.
        return "?IPBD"[std::min<int>(static_cast<const NavPictureMpeg&>(picture).picture_coding_type, 4)];
    }
    if (codec == Codec::MPEG4) {
        return "IPBS"[static_cast<const NavPictureMPEG4&>(picture).vop_coding_type & 3];
    }
    const auto& slice = static_cast<const NavPictureH264&>(picture);
    return slice.IsSliceTypeB() ? 'B' : slice.IsSliceTypeP() ? 'P' : 'I';
}

// Returns a pointer into the unit, valid while the collection's units live. The cast relies on
// kind alone, so H has to be the header type stored under that kind.
template <class H>
const H* FirstHeader(const NavCollection& units, uint32_t kind) {
    for (const auto& [position, unit] : units) {
        if (unit->kind == kind) return &static_cast<const NavCollectionUnitTemplate<H>*>(unit)->header;
    }
    return nullptr;
}

// The group a codec's collector builds from group's units, with the
// stream's first sequence-level headers; null when the stream has none.
std::unique_ptr<NavGopBase> CollectGroup(Codec codec, const NavCollection& all, const NavCollection& group) {
    // Headers are looked up in all and not in group, because a later group may start without
    // repeating them. The collector is a temporary that fills the group through a raw pointer and
    // is gone before the group is returned.
    if (codec == Codec::Mpeg) {
        const auto* seq = FirstHeader<SPL_VES::VESSeqHdr>(all, NavUnit_VESSeqHdr);
        if (seq == nullptr) return nullptr;
        auto gop = std::make_unique<NavGopMpeg>();
        NavCollectorMpeg(gop.get(), static_cast<uint32_t>(seq->framePeriod)).Collect(group);
        return gop;
    }
    // H.263 is the one codec here that needs no sequence-level header, so its result is never
    // null.
    if (codec == Codec::H263) {
        auto gop = std::make_unique<NavGopH263>();
        NavCollectorH263(gop.get()).Collect(group);
        return gop;
    }
    if (codec == Codec::MPEG4) {
        const auto* layer = FirstHeader<SPL_MPEG4::MPEG4HdrVidObjLayer>(all, NavUnit_MPEG4VidObjLayer);
        if (layer == nullptr) return nullptr;
        auto gop = std::make_unique<NavGopMPEG4>();
        NavCollectorMPEG4(gop.get(), *layer).Collect(group);
        return gop;
    }
    // What remains is H.264, which needs both parameter sets. The first of each in the stream
    // serves all groups.
    const auto* sps = FirstHeader<SPL_H264::H264HdrSeqParSet>(all, NavUnit_H264SeqParSet);
    const auto* pps = FirstHeader<SPL_H264::H264HdrPictParSet>(all, NavUnit_H264PictParSet);
    if (sps == nullptr || pps == nullptr) return nullptr;
    auto gop = std::make_unique<NavGopH264>();
    NavCollectorH264(gop.get(), *sps, *pps).Collect(group);
    return gop;
}

// Where a picture of a bare stream can be decoded from, given ffprobe's
// packet position: the packet start, but for an MPEG-4 packet that opens
// with a visual object sequence its video object layer (the collector
// starts pictures at the layer).
int64_t StartOf(const std::vector<uint8_t>& bytes, Codec codec, int64_t position) {
    const auto at = static_cast<size_t>(position);
    // Only an MPEG-4 packet that opens with start code B0 is moved. The length test comes before
    // the read of the fourth byte, so a position near the end is returned as it is.
    if (codec != Codec::MPEG4 || at + 4 > bytes.size() || bytes[at + 3] != 0xB0) return position;
    for (size_t p = at; p + 4 <= bytes.size(); ++p) {
        // Start codes 20 to 2F, hence the mask on the low four bits. With B0 at offset 0 and 00 00
        // 01 20 at offset 18, the result is 18.
        if (bytes[p] == 0 && bytes[p + 1] == 0 && bytes[p + 2] == 1 && (bytes[p + 3] & 0xF0) == 0x20) {
            return static_cast<int64_t>(p);
        }
        // A plane (B6) before any layer means this packet has no layer of its own; searching on
        // would return the layer of a later picture.
        if (p > at && bytes[p] == 0 && bytes[p + 1] == 0 && bytes[p + 2] == 1 && bytes[p + 3] == 0xB6) break;
    }
    return position;
}

struct StreamCase {
    const char* name;
    Codec codec;
};

// Adds nothing to the base; it gives the suite its name and parameter type.
class NavCollectorRealStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(NavCollectorRealStream, GroupsAgainstFfprobeFrames) {
    const StreamCase& c = GetParam();
    const std::vector<uint8_t> bytes = TestData::ReadFile(c.name);
    ASSERT_FALSE(bytes.empty());
    // Holds the whole stream's units. It has to stay alive through the loop, because CollectGroup
    // looks up its headers here for each group.
    VideoUnitFeed::Units units;
    VideoUnitFeed::Record(bytes, c.codec, units);
    const std::vector<VideoUnitFeed::Group> groups = VideoUnitFeed::CutAtIntraPictures(units);
    const std::map<int, FrameRow> frames = ReadFrames(c.name);
    // One frame's time in units of 100 ns, scaled below by the repeated fields: 400000 with a
    // repeat of 1 gives 400000 * 3 / 2 = 600000.
    const uint32_t period = FramePeriod(c.name);
    ASSERT_FALSE(groups.empty());

    // Pictures counted so far. A group's first picture must equal it, so a picture lost or counted
    // twice at a cut shows at once.
    int pictures = 0;
    for (const VideoUnitFeed::Group& g : groups) {
        const std::unique_ptr<NavGopBase> gop = CollectGroup(c.codec, units, *g.units);
        ASSERT_NE(gop, nullptr) << c.name;
        EXPECT_EQ(g.firstPicture, pictures);
        // The largest key marks the group's last picture in display order, which with B pictures
        // needn't be the last one decoded. Starting from INT32_MIN also works for negative keys.
        int32_t lastKey = INT32_MIN;
        for (int32_t i = 0; i < gop->GetPictureCount(); ++i) lastKey = std::max(lastKey, gop->GetPicture(i)->GetKey());
        std::vector<std::pair<int32_t, int>> byKey;  // key, output index
        for (int32_t i = 0; i < gop->GetPictureCount(); ++i) {
            const NavPictureBase& picture = *gop->GetPicture(i);
            // Pictures within a group are in decode order, so the group's first number plus i is
            // ffprobe's coded picture number.
            const auto row = frames.find(g.firstPicture + i);
            // row is dereferenced in the checks below, so a missing frame has to stop the test.
            ASSERT_NE(row, frames.end()) << c.name << " picture " << g.firstPicture + i;
            EXPECT_EQ(TypeOf(picture, c.codec), row->second.type) << c.name << " picture " << g.firstPicture + i;
            EXPECT_EQ(picture.startPosition, StartOf(bytes, c.codec, row->second.position))
                << c.name << " picture " << g.firstPicture + i;
            // Within the 100-ns rounding of a fractional rate; an H.263
            // picture lasts a tick of its picture clock (ffmpeg's 29.97 Hz, or
            // a custom one at the frame rate). An MPEG-4 plane lasts
            // until the next in display order; the group's last keeps the
            // layer's frame duration (without a fixed VOP rate, as ffmpeg
            // writes it, the default).
            uint32_t expected = period * (2 + row->second.repeatPict) / 2;
            // A picture without a custom clock lasts the default time whatever the stream's rate,
            // so the period computed above is replaced.
            if (c.codec == Codec::H263 && static_cast<const NavPictureH263&>(picture).custom_PCF == 0) {
                expected = SPL_H263::H263HdrPicture::kDefaultAvgTimePerFrame;
            }
            // No later plane in the group can end this one, so its duration comes from the layer.
            // For the other planes the period holds.
            if (c.codec == Codec::MPEG4 && picture.GetKey() == lastKey) {
                // The lookup can't be null here: CollectGroup returns null for an MPEG-4 stream
                // without a layer, and the test would have stopped on that.
                expected = GetMPEG4FrameDuration(*FirstHeader<SPL_MPEG4::MPEG4HdrVidObjLayer>(units, NavUnit_MPEG4VidObjLayer));
            }
            // The tolerance also covers the division by two, which drops a half: 333667 * 3 / 2
            // gives 500500.
            EXPECT_NEAR(picture.duration, expected, 1) << c.name << " picture " << g.firstPicture + i;
            byKey.emplace_back(picture.GetKey(), row->second.outputIndex);
        }
        // Sorted by key, the output indexes have to rise. Keys are compared within one group only,
        // so nothing is asked about the order between groups.
        std::sort(byKey.begin(), byKey.end());
        for (size_t i = 1; i < byKey.size(); ++i) {
            EXPECT_LT(byKey[i - 1].second, byKey[i].second) << c.name << " display order in the group from " << g.firstPicture;
        }
        pictures += gop->GetPictureCount();
    }
    // Catches pictures missing after the last group, which the per-group checks can't see.
    EXPECT_EQ(pictures, static_cast<int>(frames.size())) << c.name;
}

// Each stream becomes its own test, named by the lambda at the end. A name given here needs its
// data files beside it, above all the frames table.
INSTANTIATE_TEST_SUITE_P(
    Streams, NavCollectorRealStream,
    ::testing::Values(StreamCase{"mpeg1.m1v", Codec::Mpeg}, StreamCase{"mpeg2.m2v", Codec::Mpeg},
                      StreamCase{"mpeg2_g12_bf2.m2v", Codec::Mpeg}, StreamCase{"mpeg2_interlaced.m2v", Codec::Mpeg},
                      StreamCase{"mpeg2_timecode.m2v", Codec::Mpeg}, StreamCase{"mpeg2_dispext.m2v", Codec::Mpeg},
                      StreamCase{"mpeg2_cgop_cut.m2v", Codec::Mpeg}, StreamCase{"mpeg2_closed_b.m2v", Codec::Mpeg},
                      StreamCase{"mpeg2_rff_progressive.m2v", Codec::Mpeg},
                      StreamCase{"mpeg2_rff_interlaced.m2v", Codec::Mpeg},
                      StreamCase{"mpeg2_dropframe.m2v", Codec::Mpeg}, StreamCase{"mpeg2_timecode_10s.m2v", Codec::Mpeg},
                      StreamCase{"mpeg2_aspect43.m2v", Codec::Mpeg}, StreamCase{"mpeg2_aspect169.m2v", Codec::Mpeg},
                      StreamCase{"h264_15s.264", Codec::H264}, StreamCase{"h264_422_170x136.264", Codec::H264},
                      StreamCase{"h264_444_170x136.264", Codec::H264}, StreamCase{"h264_1080p.264", Codec::H264},
                      StreamCase{"h263p.h263", Codec::H263}, StreamCase{"mpeg4.m4v", Codec::MPEG4},
                      StreamCase{"mpeg4_bf2.m4v", Codec::MPEG4},
                      StreamCase{"h264.264", Codec::H264}, StreamCase{"h264_bf0.264", Codec::H264},
                      StreamCase{"h264_default.264", Codec::H264}, StreamCase{"h264_gray_aud.264", Codec::H264},
                      StreamCase{"h264_hrd_cbr.264", Codec::H264}, StreamCase{"h264_interlaced.264", Codec::H264},
                      StreamCase{"h264_ntsc.264", Codec::H264}, StreamCase{"h264_opengop.264", Codec::H264},
                      StreamCase{"h264_picstruct.264", Codec::H264}, StreamCase{"h263_qcif.h263", Codec::H263},
                      StreamCase{"h263_cif.h263", Codec::H263}, StreamCase{"h263_10s.h263", Codec::H263}),
    [](const ::testing::TestParamInfo<StreamCase>& info) {
        std::string n = info.param.name;
        for (char& ch : n) {
            // GoogleTest allows only letters, digits and underscores in these names, so
            // "mpeg2.m2v" becomes "mpeg2_m2v". The cast is needed because std::isalnum is
            // undefined for negative char values.
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return n;
    });

// The video of the multiplexes: the pictures' packets and, after
// ComputeTimes, their times against ffprobe's video packets (decode order).
struct MultiplexCase {
    const char* name;
    // True for transport streams and false for program streams; it is handed to RecordMultiplexed
    // to choose how the bytes are read.
    bool transport;
    Codec codec;
};

// Every packet of ffprobe's first video stream (one per picture, decode
// order); pts and pos none where ffprobe has none.
std::vector<PesScan::Packet> ProbeVideoPackets(const std::string& name) {
    // Packets without a time or position are kept with kNone, so the index into the result remains
    // the picture's number in decode order.
    std::vector<PesScan::Packet> packets;
    std::ifstream in(TestData::Path(name + ".probe.csv"));
    std::string line;
    std::string video;
    while (std::getline(in, line)) {
        // rfind from position 0 can match only at the start, so this is a prefix test.
        if (line.rfind("packet,video,", 0) != 0) continue;
        const std::vector<std::string> f = PesScan::SplitCsv(line);
        if (f.size() < 11) continue;
        // The first video line decides the stream. Packets of another one, as a file with two
        // programs may have, would shift the numbering and are dropped.
        if (video.empty()) video = f[2];
        if (f[2] != video) continue;
        PesScan::Packet p;
        // Converts 90 kHz ticks to units of 100 ns: one tick is 2000 / 18 units, and adding 9,
        // half the divisor, rounds to nearest. 3600 ticks give 400000, and 3003 give 333667.
        p.time = f[3] == "N/A" ? PesScan::kNone : llMulDiv(std::stoll(f[3]), 2000, 18, 9);
        p.position = f[10] == "N/A" ? PesScan::kNone : std::stoll(f[10]);
        packets.push_back(p);
    }
    return packets;
}

class NavCollectorMultiplex : public ::testing::TestWithParam<MultiplexCase> {};

// Compares each picture with the probe packet of the same number in decode order, across all
// groups.
TEST_P(NavCollectorMultiplex, TimesAfterComputeTimes) {
    const MultiplexCase& c = GetParam();
    const std::vector<uint8_t> bytes = TestData::ReadFile(c.name);
    ASSERT_FALSE(bytes.empty());
    VideoUnitFeed::Units units;
    VideoUnitFeed::RecordMultiplexed(bytes, c.transport, c.codec, units);
    const std::vector<PesScan::Packet> probe = ProbeVideoPackets(c.name);
    const std::vector<VideoUnitFeed::Group> groups = VideoUnitFeed::CutAtIntraPictures(units);
    ASSERT_FALSE(groups.empty());
    int pictures = 0;
    for (const VideoUnitFeed::Group& g : groups) {
        const std::unique_ptr<NavGopBase> gop = CollectGroup(c.codec, units, *g.units);
        ASSERT_NE(gop, nullptr) << c.name;
        // Has to come before picture.time is read. It runs once per group, with no time passed in
        // from the group before.
        gop->ComputeTimes(TimeLine::kNone);
        for (int32_t i = 0; i < gop->GetPictureCount(); ++i) {
            const NavPictureBase& picture = *gop->GetPicture(i);
            const size_t index = static_cast<size_t>(g.firstPicture + i);
            // Guards the indexing below when the collector finds more pictures than ffprobe has
            // packets.
            ASSERT_LT(index, probe.size()) << c.name;
            // A packet without a known position can't be compared, but it still counts towards the
            // total.
            if (probe[index].position != PesScan::kNone) {
                EXPECT_EQ(picture.startPosition, probe[index].position) << c.name << " picture " << index;
            }
            if (probe[index].time != PesScan::kNone) {
                // One unit of 100 ns either way allows for rounding when ticks are converted.
                EXPECT_NEAR(static_cast<double>(picture.time), static_cast<double>(probe[index].time), 1.0)
                    << c.name << " picture " << index;
            }
        }
        pictures += gop->GetPictureCount();
    }
    // The reverse of the bound above: fewer pictures than packets fails here.
    EXPECT_EQ(pictures, static_cast<int>(probe.size())) << c.name;
}

// The second value is true for the .ts files and false for the .vob and .mpg files; a wrong one
// would have the bytes read as the other kind of multiplex.
INSTANTIATE_TEST_SUITE_P(Streams, NavCollectorMultiplex,
                         ::testing::Values(MultiplexCase{"dvd_ac3_lpcm_mp2.vob", false, Codec::Mpeg},
                                           MultiplexCase{"mpeg2_ac3_lpcm.vob", false, Codec::Mpeg},
                                           MultiplexCase{"dvd_dts.vob", false, Codec::Mpeg},
                                           MultiplexCase{"mpeg2_mp2.ts", true, Codec::Mpeg},
                                           MultiplexCase{"h264_aac.ts", true, Codec::H264},
                                           MultiplexCase{"h264_ac3.vob", false, Codec::H264},
                                           MultiplexCase{"mpeg4_mp2.vob", false, Codec::MPEG4},
                                           MultiplexCase{"mpeg2_mp2_30s.ts", true, Codec::Mpeg},
                                           MultiplexCase{"mpeg2_mp2_30s.vob", false, Codec::Mpeg},
                                           MultiplexCase{"h264_aac_30s.ts", true, Codec::H264},
                                           MultiplexCase{"mpeg2_cgop_cut.ts", true, Codec::Mpeg},
                                           MultiplexCase{"mpeg2_cgop_cut.vob", false, Codec::Mpeg},
                                           MultiplexCase{"mpeg1_mp2.mpg", false, Codec::Mpeg},
                                           MultiplexCase{"mpeg1_2mp2.mpg", false, Codec::Mpeg},
                                           MultiplexCase{"mpeg1_vcd.mpg", false, Codec::Mpeg},
                                           MultiplexCase{"dvd_ac3_lpcm_mp2.dvd.mpg", false, Codec::Mpeg},
                                           MultiplexCase{"psmap_h264_mp2.mpg", false, Codec::H264},
                                           MultiplexCase{"h264_latm.ts", true, Codec::H264},
                                           MultiplexCase{"mpeg2_ac3_systemb.ts", true, Codec::Mpeg},
                                           MultiplexCase{"two_programs.ts", true, Codec::Mpeg},
                                           MultiplexCase{"mpeg2_mp2_disc.ts", true, Codec::Mpeg},
                                           MultiplexCase{"h264_aac_disc.ts", true, Codec::H264}),
                         [](const ::testing::TestParamInfo<MultiplexCase>& info) {
                             std::string n = info.param.name;
                             for (char& ch : n) {
                                 // Each dot is replaced, so "dvd_ac3_lpcm_mp2.dvd.mpg" stays
                                 // distinct from "dvd_ac3_lpcm_mp2.vob". GoogleTest needs the
                                 // names within a suite to be unique.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return n;
                         });

// Across the wrap of the 8-bit temporal reference (after 8.5 s) the keys of
// one collection keep rising: display order is decode order in H.263.
TEST(NavCollectorRealStreamH263, KeysRiseAcrossTheTemporalReferenceWrap) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("h263_10s.h263");
    VideoUnitFeed::Units units;
    VideoUnitFeed::Record(bytes, Codec::H263, units);
    NavGopH263 gop;
    // The whole stream goes through one Collect without being cut at intra pictures, so the wrap
    // falls inside a single group.
    NavCollectorH263(&gop).Collect(units);
    const std::map<int, FrameRow> frames = ReadFrames("h263_10s.h263");
    // The loop looks up frames by picture number, so the counts have to agree first.
    ASSERT_EQ(gop.GetPictureCount(), static_cast<int32_t>(frames.size()));
    int wraps = 0;
    for (int32_t i = 1; i < gop.GetPictureCount(); ++i) {
        const auto* before = static_cast<const NavPictureH263*>(gop.GetPicture(i - 1));
        const auto* picture = static_cast<const NavPictureH263*>(gop.GetPicture(i));
        EXPECT_LT(before->GetKey(), picture->GetKey()) << i;
        // The key extends the 8-bit TR by whole turns of 256: after TR 255 with key 255, TR 0 gets
        // key 256, and 256 % 256 is 0 again.
        EXPECT_EQ(picture->GetKey() % 256, picture->TR) << i;
        // A TR below the one before it can only mean that the counter has wrapped, as the pictures
        // come in display order.
        wraps += picture->TR < before->TR ? 1 : 0;
        // Confirms from ffprobe's side that decode order is display order here, which the rising
        // keys rely on.
        EXPECT_EQ(frames.at(i).outputIndex, i);
    }
    // Without at least one wrap in the stream the checks above would prove nothing about it.
    EXPECT_GE(wraps, 1);
}

}  // namespace
