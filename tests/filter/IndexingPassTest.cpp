// The indexing pass over real bare video streams made by ffmpeg, through the
// data parser's navigation loop and the source's own IAsyncReader: one entry
// per frame, which in number order are ffprobe's frames (picture type,
// packet position), timed by the display durations before them.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "config/DemuxerSettingIds.h"
#include "navigation/InputStreamReader.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStream.h"
#include "navigation/index/IDXIndexator.h"
#include "navigation/index/IDXStreamBase.h"
#include "tests/filter/support/OpenHarness.h"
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
    // to a leading B picture's previous group's I).
    const std::vector<DMX::UnitEntry>& decoded = index->Entries();
    for (size_t i = 0; i < decoded.size(); ++i) {
        ASSERT_LE(decoded[i].distance, i) << name << " entry " << i;
        const uint32_t start = decoded[i - decoded[i].distance].pictureType;
        EXPECT_TRUE(start == DMX::IDXPictureType_I || start == DMX::IDXPictureType_IDR)
            << name << " entry " << i << " starts at type " << start;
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
