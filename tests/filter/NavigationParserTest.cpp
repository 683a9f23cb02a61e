// The navigation parser over the loop the data parser copies from the
// opened source (CreateNavigationParser), reading the source's own
// IAsyncReader (under Wine, Wine's File Source (Async)): each stream record's
// timed PES packets are ffprobe's, and the analysis driver over the records
// the open made satisfies them.

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/NavAnalyzeStream.h"
#include "config/DemuxerSettingIds.h"
#include "config/EConfig.h"
#include "navigation/InputStreamReader.h"
#include "navigation/NavParser.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStream.h"
#include "navigation/TimeLine.h"
#include "tests/filter/support/OpenHarness.h"
#include "tests/navigation/support/NavRecorder.h"
#include "tests/navigation/support/ProbePackets.h"
#include "tests/support/TestData.h"

namespace {

using NavTest::Recorder;

struct Case {
    const char* name;
    // With the one file that has 16 here, a packet that ffprobe puts at 0 is expected at 16.
    int64_t positionShift;  // ffprobe's pos + this = the packet position
};

class NavigationParserTest : public ::testing::TestWithParam<Case> {};

// Runs in two passes over one parser. The first records the packets of each stream and compares
// them with ffprobe; the second hands the parser to the analysis driver. The recorders must be
// gone before the second pass starts.
TEST_P(NavigationParserTest, RecordsGetFfprobesTimedPacketsAndTheAnalysisSucceeds) {
    const Case& c = GetParam();
    const std::vector<uint8_t> bytes = TestData::ReadFile(c.name);
    OpenHarness::Opened opened(DMX::CLSID_MpegDemultiplexer, bytes, c.name);
    ASSERT_TRUE(opened.Ready());
    ASSERT_EQ(opened.Open(), S_OK);
    DMX::NavParser parser;
    SPL::ParserProcessorBase* loop = opened.Parser()->CreateNavigationParser(&parser);
    ASSERT_NE(loop, nullptr);
    ASSERT_EQ(parser.Open(DMX::InputStreamReader(opened.Reader()), loop), S_OK);
    parser.SetBuffered(true);

    DMX::SRRoot& root = *opened.Filter()->GetSRRoot();
    std::list<DMX::SRStream*> streams;
    root.GetStreams(streams);
    ASSERT_FALSE(streams.empty());
    // Held by unique_ptr so that the addresses given to Subscribe stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<Recorder>> recorders;
    for (DMX::SRStream* s : streams) {
        recorders.push_back(std::make_unique<Recorder>(s->streamId));
        parser.Subscribe(recorders.back().get());
    }
    // Comes after the subscriptions, so the recorders see the packets from the start of the file.
    ASSERT_EQ(parser.SetPosition(0), S_OK);
    HRESULT hr = S_OK;
    // The count is a guard against a parser that never reaches the end: if it runs out, hr is
    // still S_OK and the assertion for S_FALSE fails instead of the test hanging.
    for (int i = 0; i < 100000 && hr == S_OK; ++i) hr = parser.ParseNext();
    ASSERT_EQ(hr, S_FALSE);

    const auto expected = NavTest::ExpectedTimedPackets(NavTest::ReadProbePackets(c.name), c.positionShift);
    int timedRecorders = 0, matched = 0;
    for (const auto& recorder : recorders) {
        const std::vector<Recorder::Packet> timed = recorder->TimedPackets();
        if (timed.empty()) continue;
        ++timedRecorders;
        for (const auto& [index, list] : expected) {
            // A record and an ffprobe stream are paired by the position of their first timed
            // packet, as nothing here relates the record's stream id to ffprobe's index. The empty
            // test protects front().
            if (list.empty() || list.front().position != timed.front().position) continue;
            ++matched;
            NavTest::ExpectPacketsAsProbe(*recorder, list, std::string(c.name) + " stream " + std::to_string(index));
            break;
        }
    }
    // Needed beside the equality below, which would also hold with 0 and 0 if no recorder had
    // received a timed packet.
    EXPECT_GT(matched, 0) << c.name;
    EXPECT_EQ(matched, timedRecorders) << c.name << ": a record's packets that ffprobe has not";
    // The parser holds plain pointers to the recorders. Removing them here also means that the
    // later check for an empty subscriber list speaks for the driver alone.
    for (const auto& r : recorders) parser.Unsubscribe(r.get());

    // What the navigation manager's open sets for a multiplex.
    root.Settings().timestampsUsable = 1;
    DMX::NavAnalyzeStream driver(&parser);
    DMX::EConfig config(false);
    EXPECT_EQ(driver.Analyze(root, static_cast<int64_t>(bytes.size()), config), S_OK) << c.name;
    EXPECT_TRUE(parser.GetSubscribers().empty());
    for (DMX::SRStream* s : streams) {
        // The measured bit rate and last time are asked just of navigable video records; others
        // are passed over.
        if (!s->IsNavigable() || !s->IsVideo()) continue;
        EXPECT_GT(s->measuredBitRate, 1000u) << c.name;
        EXPECT_NE(s->lastTime, DMX::TimeLine::kNone) << c.name;
    }
    parser.Close();
}

INSTANTIATE_TEST_SUITE_P(Multiplexes, NavigationParserTest,
                         ::testing::Values(Case{"mpeg2_mp2.ts", 0}, Case{"mpeg2_mp2.m2ts", 0},
                                           Case{"mpeg2_mp2_204.ts", 16}, Case{"h264_aac.ts", 0},
                                           Case{"h264_ac3.m2ts", 0}, Case{"two_programs.ts", 0},
                                           Case{"mpeg2_mp2_30s.ts", 0}, Case{"h264_aac_30s.ts", 0},
                                           Case{"mpeg2_ac3_lpcm.vob", 0}, Case{"dvd_ac3_lpcm_mp2.vob", 0},
                                           Case{"h264_ac3.vob", 0}, Case{"mpeg2_mp2_30s.vob", 0},
                                           Case{"mpeg1_mp2.mpg", 0}, Case{"mpeg1_2mp2.mpg", 0}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "mpeg2_mp2.ts" becomes "mpeg2_mp2_ts". The extension is kept
                             // because some samples differ in nothing else.
                             std::string n = info.param.name;
                             for (char& ch : n) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values, which a plain char can have.
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return n;
                         });

}  // namespace
