/*
 * Checks how TSStreamDescriptor tells a transport stream from other data and finds the distance
 * between its packets: 188, 192 or 204 bytes. Recorded files and buffers laid out from null
 * packets go through one helper that hands the whole buffer to Detect, and the tests then read the
 * stride. Detection rests on sixteen parsable packets in a row at one distance, with some bytes
 * behind the last, so several hand-made buffers sit just below or just above those limits.
 */
#include "parser/containers/ts/TSStreamDescriptor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/parser/containers/ts/TSTestSupport.h"
#include "tests/support/TestData.h"

namespace {

using SPL_TS::TSStreamDescriptor;
using TSTest::Bytes;

Bytes NullPackets(size_t count, uint32_t stride) {
    return TSTest::Lay(std::vector<Bytes>(count, TSTest::NullPacket()), stride);
}

bool Detect(TSStreamDescriptor& d, const Bytes& data) {
    return d.Detect(data.data(), static_cast<uint32_t>(data.size()));
}

struct FileCase {
    const char* name;
    uint32_t stride;
};

class TSStreamDescriptorFileTest : public testing::TestWithParam<FileCase> {};

TEST_P(TSStreamDescriptorFileTest, FindsTheStride) {
    const Bytes data = TestData::ReadFile(GetParam().name);
    TSStreamDescriptor d;
    ASSERT_TRUE(Detect(d, data));
    EXPECT_TRUE(d.IsDetected());
    EXPECT_EQ(d.GetStride(), GetParam().stride);

    // A probe of the size the data parser reads first is enough too.
    const Bytes probe(data.begin(), data.begin() + std::min<size_t>(data.size(), 256 * 1024));
    // A new descriptor, so that the stride already found in the whole file cannot pass for a
    // result of the probe.
    TSStreamDescriptor fresh;
    EXPECT_TRUE(Detect(fresh, probe));
    EXPECT_EQ(fresh.GetStride(), GetParam().stride);
}

const FileCase kFiles[] = {
    {"mpeg2_mp2.ts", 188},    {"mpeg2_mp2.m2ts", 192},  {"mpeg2_mp2_204.ts", 204}, {"h264_aac.ts", 188},
    {"h264_ac3.m2ts", 192},   {"h264_latm.ts", 188},    {"mpeg2_ac3_systemb.ts", 188}, {"eac3.ts", 188},
    {"eac3_systemb.ts", 188}, {"two_programs.ts", 188}, {"s302m.ts", 188},          {"pcm_bluray.m2ts", 192},
    {"mpeg2_mp2_nopsi.ts", 188}, {"mpeg2_mp2_drop.ts", 188}, {"mpeg2_mp2_dup.ts", 188},
};

INSTANTIATE_TEST_SUITE_P(Streams, TSStreamDescriptorFileTest, testing::ValuesIn(kFiles),
                         [](const testing::TestParamInfo<FileCase>& info) {
                             // GoogleTest wants unique parameter names without dots. The extension
                             // stays in the name, so mpeg2_mp2.ts and mpeg2_mp2.m2ts become
                             // mpeg2_mp2_ts and mpeg2_mp2_m2ts instead of colliding.
                             std::string n = info.param.name;
                             for (char& c : n) {
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return n;
                         });

TEST(TSStreamDescriptorTest, OtherContainersAreNotTransportStreams) {
    for (const char* name : {"mpeg2_ac3_lpcm.vob", "mpeg1_mp2.mpg", "mpeg2.m2v", "h264.264", "audio.ac3", "audio.mp2"}) {
        const Bytes data = TestData::ReadFile(name);
        TSStreamDescriptor d;
        EXPECT_FALSE(Detect(d, data)) << name;
        EXPECT_FALSE(d.IsDetected()) << name;
    }
}

TEST(TSStreamDescriptorTest, EachStrideOfHandMadePackets) {
    for (uint32_t stride : {188u, 192u, 204u}) {
        TSStreamDescriptor d;
        EXPECT_TRUE(Detect(d, NullPackets(20, stride))) << stride;
        EXPECT_EQ(d.GetStride(), stride);
    }
}

// The 16th sync is reported only with more than 204 bytes behind it.
TEST(TSStreamDescriptorTest, NeedsSixteenPacketsAndALookAhead) {
    // 3008 bytes: the 16th sync is at 15 x 188 = 2820, which leaves 188 bytes from there to the
    // end.
    Bytes data = NullPackets(16, 188);
    TSStreamDescriptor d;
    EXPECT_FALSE(Detect(d, data));
    data.insert(data.end(), 16, 0x00);  // 15 x 188 + 204 bytes from the first sync
    EXPECT_FALSE(Detect(d, data));
    // The 205th byte counted from the 16th sync tips the result.
    data.push_back(0x00);
    TSStreamDescriptor second;
    EXPECT_TRUE(Detect(second, data));
}

TEST(TSStreamDescriptorTest, JunkBeforeThePackets) {
    Bytes data(1000, 0x47);  // sync bytes without parsable packets behind them
    // From offsets 0, 4, 8 and so on, the fourth header byte is 0x2F. From the offsets 1 and 2
    // behind those it is 0x47, whose adaptation control bits are 00, a reserved value.
    for (size_t i = 3; i < data.size(); i += 4) data[i] = 0x2F;  // adaptation field only, length 0x47 ... invalid runs
    const Bytes packets = NullPackets(40, 188);
    data.insert(data.end(), packets.begin(), packets.end());
    TSStreamDescriptor d;
    EXPECT_TRUE(Detect(d, data));
    EXPECT_EQ(d.GetStride(), 188u);
}

TEST(TSStreamDescriptorTest, AlternatingDistancesNeverCount) {
    Bytes data;
    // Packets start at 0, 188, 392, 580, 784: both distances are valid strides, but two
    // neighbouring ones always differ, so even 40 packets give no run.
    for (int i = 0; i < 40; ++i) {
        const Bytes p = TSTest::NullPacket();
        data.insert(data.end(), p.begin(), p.end());
        if (i % 2 == 1) data.insert(data.end(), 16, 0x00);  // 188, 204, 188, 204, ...
    }
    TSStreamDescriptor d;
    EXPECT_FALSE(Detect(d, data));
    EXPECT_FALSE(d.IsDetected());
}

// A packet that does not parse restarts the count; so does a stride change.
TEST(TSStreamDescriptorTest, ARestartNeedsSixteenMore) {
    Bytes data = NullPackets(10, 188);
    Bytes bad = TSTest::NullPacket();
    // 0x20 announces an adaptation field without payload. Only 183 bytes follow the length byte in
    // a packet, fewer than the 200 claimed.
    bad[3] = 0x20;
    bad[4] = 200;  // adaptation field too long
    data.insert(data.end(), bad.begin(), bad.end());
    const Bytes more = NullPackets(15, 188);
    data.insert(data.end(), more.begin(), more.end());
    // The zeros give the last packet its look-ahead, so the failure comes from the count alone.
    data.insert(data.end(), 300, 0x00);
    TSStreamDescriptor d;
    // 10 good, one bad, 15 good: never 16 in a row counted from a fresh start.
    EXPECT_FALSE(Detect(d, data));

    Bytes mixed = NullPackets(10, 188);
    const Bytes wide = NullPackets(18, 204);  // the first closes the 188-byte run
    // The last narrow packet is still 188 bytes before the first wide one; the distance becomes
    // 204 only between the first and second wide packets.
    mixed.insert(mixed.end(), wide.begin(), wide.end());
    mixed.insert(mixed.end(), 1, 0x00);  // the 18th counts with a byte behind its 204
    TSStreamDescriptor m;
    EXPECT_TRUE(Detect(m, mixed));
    EXPECT_EQ(m.GetStride(), 204u);
}

TEST(TSStreamDescriptorTest, EmptyAndShortProbes) {
    TSStreamDescriptor d;
    EXPECT_FALSE(d.Detect(nullptr, 0));
    const Bytes one = TSTest::NullPacket();
    EXPECT_FALSE(Detect(d, one));
    // A stride of 0 stands for nothing detected.
    EXPECT_EQ(d.GetStride(), 0u);
}

}  // namespace
