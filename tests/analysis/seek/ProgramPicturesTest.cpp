// The seek tests' picture walker of program and system streams (MPEG-1/2
// and MPEG-4 video) against
// ffprobe's frame table: one picture header per frame in decode order with
// its type, each frame ffprobe places at a packet is the first picture
// whose header begins there, and the fault's case (a pack that holds the
// last pictures of one group and the first of the next) as the file has it.

#include "tests/analysis/seek/VideoSeek.h"
#include "tests/support/ProgramPictures.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using VideoSeek::kNone;
using VideoSeek::Oracle;

struct WalkCase {
    const char* name;
    uint8_t streamId;
    TestData::PictureCoding coding;
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class ProgramPictures : public testing::TestWithParam<WalkCase> {};

TEST_P(ProgramPictures, MatchFfprobesFramesInDecodeOrder) {
    const WalkCase& c = GetParam();
    const std::vector<uint8_t> file = TestData::ReadFile(c.name);
    ASSERT_TRUE(TestData::IsProgramStream(file));
    const std::vector<TestData::CodedPicture> pictures = TestData::VideoPictures(file, c.streamId, c.coding);
    // The frames as ffprobe lists them, positions untouched.
    const Oracle probe(c.name, false, false);
    ASSERT_EQ(pictures.size(), probe.decode.size());
    std::map<int64_t, size_t> firstInPacket;
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pictures[i].type, probe.decode[i].type);
        EXPECT_LT(pictures[i].packet, pictures[i].header);
        EXPECT_LE(pictures[i].start, pictures[i].packet);
        if (i > 0) {
            EXPECT_GT(pictures[i].header, pictures[i - 1].header);
        }
        firstInPacket.emplace(pictures[i].packet, i);
    }
    int placed = 0;
    for (size_t i = 0; i < probe.decode.size(); ++i) {
        if (probe.decode[i].pos == kNone) continue;
        SCOPED_TRACE(i);
        ASSERT_TRUE(firstInPacket.count(probe.decode[i].pos));
        EXPECT_EQ(firstInPacket[probe.decode[i].pos], i);
        ++placed;
    }
    EXPECT_GE(placed, 10);
    // The seek oracle takes the walker's positions.
    const Oracle o(c.name, false);
    EXPECT_TRUE(o.positionsKnown);
    for (size_t i = 0; i < o.decode.size(); ++i) {
        EXPECT_EQ(o.decode[i].start, pictures[i].start) << i;
        EXPECT_EQ(o.decode[i].packet, pictures[i].packet) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ProgramPictures,
                         testing::Values(WalkCase{"mpeg2_mp2_30s.vob", 0xE0, TestData::PictureCoding::Mpeg},
                                         WalkCase{"mpeg1_mp2.mpg", 0xE0, TestData::PictureCoding::Mpeg},
                                         WalkCase{"mpeg2_cgop_cut.vob", 0xE0, TestData::PictureCoding::Mpeg},
                                         WalkCase{"mpeg4_mp2.vob", 0xE0, TestData::PictureCoding::Mpeg4}));

// The I picture shown at 12 s lies in the pack at 315406 behind the last
// five pictures of the group before (B B P B B, after the tail of a P
// picture begun in the pack before).
TEST(ProgramPicturesFault, TheGroupAtTwelveSecondsSharesItsPack) {
    const Oracle o("mpeg2_mp2_30s.vob", false);
    int group = -1;
    for (int g = 0; g < static_cast<int>(o.groups.size()); ++g) {
        if (o.decode[o.groups[g].front()].pts == 1128600 * 1000 / 9) group = g;
    }
    ASSERT_GE(group, 0);
    EXPECT_EQ(o.GroupStart(group), 315406);
    EXPECT_EQ(o.SharedBefore(group), 5);
    const int first = o.groups[group].front();
    std::string types;
    for (int i = first - 5; i < first; ++i) {
        types += o.decode[i].type;
        EXPECT_EQ(o.decode[i].packet, 315406) << i;
    }
    EXPECT_EQ(types, "BBPBB");
    EXPECT_LT(o.decode[first - 6].packet, 315406);
    // The transport stream of the same pictures gives each its own packet.
    const Oracle ts("mpeg2_mp2_30s.ts", false);
    for (int g = 1; g < static_cast<int>(ts.groups.size()); ++g) EXPECT_EQ(ts.SharedBefore(g), 0) << g;
}

}  // namespace
