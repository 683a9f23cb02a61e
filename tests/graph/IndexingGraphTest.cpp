// "Indexing mode" 2 in the host graph: with no index file to load, the
// filter builds the index at connection by one more whole pass over the
// source, in reads of at most 64 KiB, plays every stream's bytes in the same
// samples as without indexing, and reports the index's duration.

#include <gtest/gtest.h>

#include <string>

#include "tests/graph/GraphSupport.h"
#include "tests/support/TestData.h"

namespace {

struct Case {
    const char* name;
    bool streamParser = false;
};

class IndexingGraphTest : public ::testing::TestWithParam<Case> {};

TEST_P(IndexingGraphTest, BuildsWithOneMoreWholePassAndPlaysTheSame) {
    const Case& c = GetParam();
    const GraphTest::Bytes file = TestData::ReadFile(c.name);
    DmxGraph::Options plain;
    plain.streamParser = c.streamParser;
    DmxGraph::Options indexing = plain;
    indexing.settings.push_back({"Indexing mode", "2"});
    const DmxGraph::Result without = GraphTest::Play(file, c.name, plain);
    const DmxGraph::Result with = GraphTest::Play(file, c.name, indexing);
    ASSERT_EQ(without.hr, S_OK) << without.failed;
    ASSERT_EQ(with.hr, S_OK) << with.failed;
    ASSERT_FALSE(with.pins.empty());
    ASSERT_EQ(with.pins.size(), without.pins.size());
    for (size_t i = 0; i < with.pins.size(); ++i) {
        const Host::PinRecord& a = with.pins[i].record;
        const Host::PinRecord& b = without.pins[i].record;
        EXPECT_EQ(with.pins[i].name, without.pins[i].name);
        EXPECT_TRUE(a.data == b.data) << c.name << " pin " << i;
        ASSERT_EQ(a.samples.size(), b.samples.size()) << c.name << " pin " << i;
        // Every field dmxgraph writes to a pin's .csv.
        for (size_t s = 0; s < a.samples.size(); ++s) {
            SCOPED_TRACE(std::string(c.name) + " pin " + std::to_string(i) + " sample " + std::to_string(s));
            const Host::SampleRecord& x = a.samples[s];
            const Host::SampleRecord& y = b.samples[s];
            EXPECT_EQ(x.size, y.size);
            EXPECT_EQ(x.timeValid, y.timeValid);
            EXPECT_EQ(x.timeValid ? x.start : 0, y.timeValid ? y.start : 0);
            EXPECT_EQ(x.stopValid, y.stopValid);
            EXPECT_EQ(x.stopValid ? x.stop : 0, y.stopValid ? y.stop : 0);
            EXPECT_EQ(x.syncPoint, y.syncPoint);
            EXPECT_EQ(x.discontinuity, y.discontinuity);
            EXPECT_EQ(x.preroll, y.preroll);
            EXPECT_EQ(x.mediaTimeValid, y.mediaTimeValid);
            EXPECT_EQ(x.mediaTimeValid ? x.mediaStart : 0, y.mediaTimeValid ? y.mediaStart : 0);
        }
    }
    // The seeking object reports the index's duration once it is built: that
    // of the longest stream, its frames' durations summed.
    const double seconds = GraphTest::LongestStreamSeconds(c.name);
    ASSERT_GT(seconds, 0) << c.name;
    EXPECT_NEAR(static_cast<double>(with.duration) / 1e7, seconds, seconds * 0.001) << c.name;
    ASSERT_TRUE(with.counters.valid);
    const auto size = static_cast<int64_t>(file.size());
    EXPECT_EQ(with.counters.bytes - without.counters.bytes, size) << c.name;
    EXPECT_GE(with.counters.requests - without.counters.requests, (size + 65535) / 65536) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Files, IndexingGraphTest,
                         ::testing::Values(Case{"mpeg2.m2v"}, Case{"h264_opengop.264"}, Case{"mpeg2_mp2.ts"},
                                           Case{"h264_aac.ts"}, Case{"h264_ac3.m2ts"}, Case{"mpeg4_mp2.vob"},
                                           Case{"h264_ac3.vob"}, Case{"mpeg2_mp2_30s.vob"},
                                           Case{"audio.ac3", true}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string n = info.param.name;
                             for (char& ch : n) {
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return n;
                         });

}  // namespace
