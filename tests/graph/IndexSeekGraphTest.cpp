// A seek over a built index in the host graph: "Indexing mode" 2 indexes
// the source on connection, and a seek then takes its start from the index
// and delivers the same bytes as the scanning seek.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>
#include <string>

#include "tests/graph/GraphSupport.h"
#include "tests/support/TestData.h"
#include "tools/dmxgraph/GraphRun.h"

namespace {

constexpr int64_t kSecond = 10'000'000;

DmxGraph::Result Play(const char* mode, bool seek) {
    DmxGraph::Options options;
    options.file = TestData::Path("mpeg2_mp2_30s.ts");
    if (mode != nullptr) options.settings.push_back({"Indexing mode", mode});
    options.seek = seek;
    options.seekTime = 15 * kSecond + kSecond / 3;
    return DmxGraph::Run(options);
}

TEST(IndexSeekGraphTest, SeekStartsWhereTheScanDoes) {
    const DmxGraph::Result indexed = Play("2", true);
    ASSERT_EQ(indexed.hr, S_OK) << indexed.failed;
    const DmxGraph::Result scanned = Play(nullptr, true);
    ASSERT_EQ(scanned.hr, S_OK) << scanned.failed;
    ASSERT_EQ(indexed.pins.size(), scanned.pins.size());
    for (size_t i = 0; i < scanned.pins.size(); ++i) {
        SCOPED_TRACE(scanned.pins[i].name);
        const std::vector<BYTE>& a = indexed.pins[i].record.data;
        const std::vector<BYTE>& b = scanned.pins[i].record.data;
        EXPECT_TRUE(a == b) << "sizes " << a.size() << " " << b.size() << " first difference at "
                            << (std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
        ASSERT_FALSE(indexed.pins[i].record.samples.empty());
    }
    // The video's first sample: the group's I picture, timed from the target.
    ASSERT_FALSE(scanned.pins.empty());
    ASSERT_NE(scanned.pins[0].name.find("Video"), std::string::npos) << scanned.pins[0].name;
    ASSERT_FALSE(scanned.pins[0].record.samples.empty());
    EXPECT_EQ(indexed.pins[0].record.samples.front().start, scanned.pins[0].record.samples.front().start);
    // The audio's first packet begins before the target: both time it so,
    // the scan from the target time, the index from the target's frame
    // (at most one frame, 24 ms, apart).
    ASSERT_EQ(scanned.pins.size(), 2u);
    const int64_t indexedAudio = indexed.pins[1].record.samples.front().start;
    const int64_t scannedAudio = scanned.pins[1].record.samples.front().start;
    EXPECT_LT(scannedAudio, 0);
    EXPECT_LE(indexedAudio, 0);
    EXPECT_NEAR(indexedAudio, scannedAudio, 240000) << indexedAudio << " " << scannedAudio;
}

struct WindowCase {
    const char* file;
    int64_t seekTime;
    // A navigable stream without index entries (LPCM, DTS): the index seek
    // scans for it. These sources are short enough for the open to have
    // read all of them, so no scan reads anything anew there.
    bool scans;
    // The index's group of an H.264 stream runs from one IDR picture to the
    // next, so its video starts at the IDR, the scan's at the I picture.
    bool videoAsScan = true;
};

class IndexSeekWindows : public ::testing::TestWithParam<WindowCase> {};

// What the seek itself reads: nothing when the index covers every navigable
// stream, where the scanning seek reads its windows; with a stream without
// entries the index seek still delivers every stream as the scan does.
TEST_P(IndexSeekWindows, ReadsNoScanWindowsWhenEveryStreamHasEntries) {
    const WindowCase c = GetParam();
    DmxGraph::Options options;
    options.file = TestData::Path(c.file);
    options.seek = true;
    options.seekTime = c.seekTime;
    const DmxGraph::Result scanned = DmxGraph::Run(options);
    ASSERT_EQ(scanned.hr, S_OK) << scanned.failed;
    ASSERT_TRUE(scanned.seekReads.valid);

    options.settings.push_back({"Indexing mode", "2"});
    const DmxGraph::Result indexed = DmxGraph::Run(options);
    ASSERT_EQ(indexed.hr, S_OK) << indexed.failed;
    ASSERT_TRUE(indexed.seekReads.valid);
    if (!c.scans) {
        EXPECT_GT(scanned.seekReads.windows, 0);
        EXPECT_EQ(indexed.seekReads.windows, 0);
        EXPECT_EQ(indexed.seekReads.requests, 0);
        EXPECT_EQ(indexed.seekReads.bytes, 0);
    }
    ASSERT_EQ(indexed.pins.size(), scanned.pins.size());
    for (size_t i = 0; i < indexed.pins.size(); ++i) {
        SCOPED_TRACE(indexed.pins[i].name);
        EXPECT_FALSE(indexed.pins[i].record.data.empty());
        if (!c.videoAsScan && IsEqualGUID(*indexed.pins[i].record.connectionType.Type(), MEDIATYPE_Video)) continue;
        const std::vector<BYTE>& a = indexed.pins[i].record.data;
        const std::vector<BYTE>& b = scanned.pins[i].record.data;
        EXPECT_TRUE(a == b) << "sizes " << a.size() << " " << b.size() << " first difference at "
                            << (std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, IndexSeekWindows,
                         ::testing::Values(WindowCase{"mpeg2_mp2_30s.ts", 15 * kSecond + kSecond / 3, false},
                                           WindowCase{"h264_aac_30s.ts", 12 * kSecond, false, false},
                                           WindowCase{"dvd_ac3_lpcm_mp2.vob", kSecond / 2, true},
                                           WindowCase{"dvd_dts.vob", kSecond / 2, true}));

}  // namespace
