// A seek over a built index in the host graph: "Indexing mode" 2 indexes
// the source on connection, and a seek then takes its start from the index
// and delivers the same bytes as the scanning seek.

#include <gtest/gtest.h>

#include <cstdint>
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
        EXPECT_EQ(indexed.pins[i].record.data, scanned.pins[i].record.data);
        ASSERT_FALSE(indexed.pins[i].record.samples.empty());
    }
    // The video's first sample: the group's I picture, timed from the target.
    ASSERT_FALSE(scanned.pins.empty());
    ASSERT_NE(scanned.pins[0].name.find("Video"), std::string::npos) << scanned.pins[0].name;
    ASSERT_FALSE(scanned.pins[0].record.samples.empty());
    EXPECT_EQ(indexed.pins[0].record.samples.front().start, scanned.pins[0].record.samples.front().start);
}

}  // namespace
