// The MPEG-2 and H.264 collectors over the units the real scanners record
// from bare streams, against ffmpeg's trace_headers log (NAME.trace.txt):
// MPEG-2 keys = temporal_reference and picture types in decode order, each
// group's closed_gop and time from its time_code, durations from the frame
// rate code and the field flags; H.264 durations from each picture-timing
// message's pic_struct.

#include "analysis/NavCollectionUnitKind.h"
#include "analysis/NavCollectionUnitTemplate.h"
#include "analysis/NavCollectorH264.h"
#include "analysis/NavCollectorMpeg.h"
#include "parser/elementary/h264/H264HdrPictParSet.h"
#include "parser/elementary/h264/H264HdrSeqParSet.h"
#include "parser/elementary/ves/VESSeqHdr.h"
#include "tests/analysis/VideoUnitFeed.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace DMX;
using VideoUnitFeed::Codec;

// One "bit-position name bits = value" line of a trace, or a heading.
struct TraceLine {
    std::string heading;  // the heading the field sits under
    std::string name;
    int64_t value = 0;
};

std::vector<TraceLine> ReadTrace(const std::string& name) {
    std::vector<TraceLine> lines;
    std::ifstream in(TestData::Path(name + ".trace.txt"));
    std::string line;
    std::string heading;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (!std::isdigit(static_cast<unsigned char>(line[0]))) {
            heading = line;
            continue;
        }
        std::istringstream fields(line);
        std::string position;
        TraceLine t;
        t.heading = heading;
        fields >> position >> t.name;
        const size_t equals = line.rfind(" = ");
        if (equals == std::string::npos) continue;
        t.value = std::stoll(line.substr(equals + 3));
        lines.push_back(t);
    }
    return lines;
}

// 100 ns per frame of MPEG-2's frame_rate_code (rounded as the parser does).
uint32_t PeriodOfRateCode(int64_t code) {
    static const uint32_t kPeriods[] = {0, 417083, 416667, 400000, 333667, 333333, 200000, 166833, 166667};
    return code > 0 && code < 9 ? kPeriods[code] : 0;
}

struct MpegPicture {
    int64_t temporalReference = 0;
    int64_t type = 0;
    int64_t topFieldFirst = 0;
    int64_t repeatFirstField = 0;
    int64_t progressiveFrame = 1;
};

struct MpegGroup {
    int64_t timeCode = 0;
    int64_t closed = 0;
    std::vector<MpegPicture> pictures;
};

struct MpegTrace {
    uint32_t period = 0;
    int64_t progressiveSequence = 1;
    std::vector<MpegGroup> groups;
};

MpegTrace ReadMpegTrace(const std::string& name) {
    MpegTrace trace;
    for (const TraceLine& t : ReadTrace(name)) {
        if (t.name == "frame_rate_code" && trace.period == 0) trace.period = PeriodOfRateCode(t.value);
        if (t.name == "progressive_sequence") trace.progressiveSequence = t.value;
        if (t.name == "time_code") trace.groups.push_back(MpegGroup{t.value, 0, {}});
        if (trace.groups.empty()) continue;
        MpegGroup& g = trace.groups.back();
        if (t.name == "closed_gop") g.closed = t.value;
        if (t.name == "temporal_reference") g.pictures.push_back(MpegPicture{t.value});
        if (g.pictures.empty()) continue;
        MpegPicture& p = g.pictures.back();
        if (t.name == "picture_coding_type") p.type = t.value;
        if (t.name == "top_field_first") p.topFieldFirst = t.value;
        if (t.name == "repeat_first_field") p.repeatFirstField = t.value;
        if (t.name == "progressive_frame") p.progressiveFrame = t.value;
    }
    return trace;
}

// The time of a 25-bit time_code: frames counted at the nominal rate, and
// with drop_frame_flag the two frame numbers dropped at each minute but
// every tenth taken off.
int64_t TimeCodeTime(int64_t code, uint32_t period) {
    const bool drop = (code >> 24) & 1;
    const int64_t hours = (code >> 19) & 31;
    const int64_t minutes = (code >> 13) & 63;
    const int64_t seconds = (code >> 6) & 63;
    const int64_t pictures = code & 63;
    const int64_t nominal = (10'000'000 + period / 2) / period;
    int64_t frames = ((hours * 60 + minutes) * 60 + seconds) * nominal + pictures;
    if (drop) {
        const int64_t totalMinutes = hours * 60 + minutes;
        frames -= 2 * (totalMinutes - totalMinutes / 10);
    }
    return frames * period;
}

template <class H>
const H* FirstHeader(const NavCollection& units, uint32_t kind) {
    for (const auto& [position, unit] : units) {
        if (unit->kind == kind) return &static_cast<const NavCollectionUnitTemplate<H>*>(unit)->header;
    }
    return nullptr;
}

// Groups cut at group-of-pictures headers, as the trace has them: each
// starts at the sequence-level headers before its first picture.
class MpegTraceTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MpegTraceTest, KeysTypesGroupTimesAndDurations) {
    const std::string name = GetParam();
    const MpegTrace trace = ReadMpegTrace(name);
    ASSERT_FALSE(trace.groups.empty()) << name;
    ASSERT_NE(trace.period, 0u) << name;
    VideoUnitFeed::Units units;
    VideoUnitFeed::Record(TestData::ReadFile(name), Codec::Mpeg, units);
    const auto* seq = FirstHeader<SPL_VES::VESSeqHdr>(units, NavUnit_VESSeqHdr);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->framePeriod, trace.period) << name;

    // The pictures of the collected groups, cut at I pictures, and each
    // group's fields, flattened in decode order.
    std::vector<const NavPictureMpeg*> pictures;
    std::vector<std::unique_ptr<NavGopMpeg>> gops;
    for (const VideoUnitFeed::Group& g : VideoUnitFeed::CutAtIntraPictures(units)) {
        auto gop = std::make_unique<NavGopMpeg>();
        NavCollectorMpeg(gop.get(), trace.period).Collect(*g.units);
        for (int32_t i = 0; i < gop->GetPictureCount(); ++i) {
            pictures.push_back(static_cast<const NavPictureMpeg*>(gop->GetPicture(i)));
        }
        gops.push_back(std::move(gop));
    }
    size_t index = 0;
    for (size_t g = 0; g < trace.groups.size(); ++g) {
        const MpegGroup& group = trace.groups[g];
        // ffmpeg starts every group of pictures at an I picture.
        ASSERT_LT(g, gops.size()) << name;
        EXPECT_EQ(gops[g]->closedGop, group.closed) << name << " group " << g;
        const int64_t expected = TimeCodeTime(group.timeCode, trace.period);
        if ((group.timeCode >> 24) & 1) {
            // The parser counts drop-frame time codes by the frame rate
            // (29.97 frames a second), within two frames of the dropped
            // frame numbers.
            EXPECT_NEAR(static_cast<double>(gops[g]->gopTime), static_cast<double>(expected), 2.0 * trace.period)
                << name << " group " << g;
        } else {
            EXPECT_EQ(gops[g]->gopTime, expected) << name << " group " << g;
        }
        for (const MpegPicture& p : group.pictures) {
            ASSERT_LT(index, pictures.size()) << name;
            const NavPictureMpeg& picture = *pictures[index];
            EXPECT_EQ(picture.GetKey(), p.temporalReference) << name << " picture " << index;
            EXPECT_EQ(picture.picture_coding_type, p.type) << name << " picture " << index;
            // A progressive sequence repeats whole frames (two, or three
            // with top_field_first); an interlaced one a field of a
            // progressive frame.
            uint32_t fields = 2;
            if (p.repeatFirstField != 0) {
                fields = trace.progressiveSequence != 0 ? (p.topFieldFirst != 0 ? 6 : 4) : 3;
            }
            EXPECT_EQ(picture.duration, trace.period * fields / 2) << name << " picture " << index;
            ++index;
        }
    }
    EXPECT_EQ(index, pictures.size()) << name;
}

INSTANTIATE_TEST_SUITE_P(Streams, MpegTraceTest,
                         ::testing::Values("mpeg2.m2v", "mpeg2_g12_bf2.m2v", "mpeg2_interlaced.m2v", "mpeg2_timecode.m2v",
                                           "mpeg2_cgop_cut.m2v", "mpeg2_closed_b.m2v", "mpeg2_rff_progressive.m2v",
                                           "mpeg2_rff_interlaced.m2v", "mpeg2_dropframe.m2v",
                                           "mpeg2_timecode_10s.m2v"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string n = info.param;
                             for (char& ch : n) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return n;
                         });

// H.264: the pic_struct of the picture-timing message before each picture
// (in decode order) against the picture's duration: one frame for a frame
// or a field pair (0, 3, 4), one and a half for three fields (5, 6), two or
// three for a doubled or tripled frame (7, 8), half for a field (1, 2).
class H264TraceTest : public ::testing::TestWithParam<const char*> {};

TEST_P(H264TraceTest, DurationsFollowPicStruct) {
    const std::string name = GetParam();
    std::vector<int64_t> picStructs;  // per picture, -1 without a message
    int64_t pending = -1;
    for (const TraceLine& t : ReadTrace(name)) {
        if (t.name == "pic_struct") pending = t.value;
        // A picture's first slice starts at macroblock 0.
        if (t.name == "first_mb_in_slice" && t.value == 0) {
            picStructs.push_back(pending);
            pending = -1;
        }
    }
    ASSERT_FALSE(picStructs.empty()) << name;
    VideoUnitFeed::Units units;
    VideoUnitFeed::Record(TestData::ReadFile(name), Codec::H264, units);
    const auto* sps = FirstHeader<SPL_H264::H264HdrSeqParSet>(units, NavUnit_H264SeqParSet);
    const auto* pps = FirstHeader<SPL_H264::H264HdrPictParSet>(units, NavUnit_H264PictParSet);
    ASSERT_TRUE(sps != nullptr && pps != nullptr);
    const int64_t frame = sps->GetAvgTimePerFrame();
    size_t index = 0;
    bool sawMessage = false;
    for (const VideoUnitFeed::Group& g : VideoUnitFeed::CutAtIntraPictures(units)) {
        NavGopH264 gop;
        NavCollectorH264(&gop, *sps, *pps).Collect(*g.units);
        for (int32_t i = 0; i < gop.GetPictureCount(); ++i, ++index) {
            ASSERT_LT(index, picStructs.size()) << name;
            const int64_t s = picStructs[index];
            sawMessage = sawMessage || s >= 0;
            static const int64_t kHalves[] = {2, 1, 1, 2, 2, 3, 3, 4, 6};
            const int64_t halves = s >= 0 && s <= 8 ? kHalves[s] : 2;
            EXPECT_NEAR(static_cast<double>(gop.GetPicture(i)->duration), static_cast<double>(frame * halves / 2), 1.0)
                << name << " picture " << index << " pic_struct " << s;
        }
    }
    EXPECT_EQ(index, picStructs.size()) << name;
    EXPECT_TRUE(sawMessage) << name;
}

INSTANTIATE_TEST_SUITE_P(Streams, H264TraceTest,
                         ::testing::Values("h264_picstruct.264", "h264_interlaced.264"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string n = info.param;
                             for (char& ch : n) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return n;
                         });

}  // namespace
