// Bare video and bare audio through the demultiplexer (bare audio: the
// stream parser) in the host graph (dmxgraph's runner): one pin, whose
// bytes are the file from its first delivering header (the whole file for
// these streams), the first sample stamped 0 (MPEG-4's record is untimed,
// but carries the start too), every later one without a start.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/graph/GraphSupport.h"
#include "tests/parser/elementary/avs/AVSBuilder.h"
#include "tests/parser/elementary/vc1/VC1Builder.h"
#include "tests/support/TestData.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct BareCase {
    const char* file;
    const char* name;
    bool streamParser;
};

void ExpectPlaysWhole(const BareCase& c, const Bytes& source, const Bytes& expected) {
    DmxGraph::Options options;
    options.streamParser = c.streamParser;
    const DmxGraph::Result result = GraphTest::Play(source, c.file, options);
    ASSERT_EQ(result.hr, S_OK) << result.failed;
    ASSERT_EQ(result.pins.size(), 1u);
    const DmxGraph::PinResult& pin = result.pins.front();
    EXPECT_EQ(pin.name, c.name);
    EXPECT_EQ(pin.record.data.size(), expected.size());
    EXPECT_TRUE(pin.record.data == expected);
    ASSERT_FALSE(pin.record.samples.empty());
    EXPECT_TRUE(pin.record.samples.front().timeValid);
    EXPECT_EQ(pin.record.samples.front().start, 0);
    for (size_t i = 1; i < pin.record.samples.size(); ++i) {
        EXPECT_FALSE(pin.record.samples[i].timeValid) << i;
    }
}

const BareCase kCases[] = {
    {"mpeg2.m2v", "VES", false},
    {"mpeg2_interlaced.m2v", "VES", false},
    {"mpeg1.m1v", "VES", false},
    {"h264_default.264", "AVC", false},
    {"h264.264", "AVC", false},
    {"mpeg4.m4v", "MPEG4", false},
    {"h263_qcif.h263", "H263", false},
    {"audio.mp2", "AES", true},
    {"mp3_44100_128k_stereo.mp3", "AES", true},
    {"audio.ac3", "AC3", true},
    {"eac3_192k_2ch.eac3", "AC3", true},
    {"audio.aac", "AAC", true},
};

TEST(BarePlayback, OnePinPlaysTheWholeFileWithOneStart) {
    for (const BareCase& c : kCases) {
        SCOPED_TRACE(c.file);
        const Bytes file = TestData::ReadFile(c.file);
        ExpectPlaysWhole(c, file, file);
    }
}

TEST(BarePlayback, ZeroBytesBeforeTheFirstHeaderAreAllThatIsLost) {
    for (const BareCase& c : kCases) {
        SCOPED_TRACE(c.file);
        const Bytes file = TestData::ReadFile(c.file);
        Bytes source(1000 + file.size(), 0);
        std::copy(file.begin(), file.end(), source.begin() + 1000);
        ExpectPlaysWhole(c, source, file);
    }
}

// The parser tests' VC-1 and AVS fixtures, written as files.
TEST(BarePlayback, TheVC1AndAVSFixturesPlayAsFiles) {
    const BareCase vc1 = {"fixture.vc1", "VC1", false};
    const Bytes vc1Bytes = VC1Fixture::Stream(VC1Fixture::FullSequence());
    ExpectPlaysWhole(vc1, vc1Bytes, vc1Bytes);
    const BareCase avs = {"fixture.avs", "AVS", false};
    const Bytes avsBytes = AVSFixture::Stream(AVSFixture::Sequence(), 12);
    ExpectPlaysWhole(avs, avsBytes, avsBytes);
}

}  // namespace
