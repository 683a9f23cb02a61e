// The MPEG video analyser fed from a bare stream made by an independent
// encoder: the headers the parser library finds at each start code are
// passed on as the navigation parser passes them, and the results compared
// with ffprobe's packets (NAME.probe.csv: one line per picture, K for I).

#include "analysis/NavAnalyzeVES.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStreamVES.h"
#include "parser/elementary/ves/VESGop.h"
#include "parser/elementary/ves/VESPictureCodingExt.h"
#include "parser/elementary/ves/VESPictureHdr.h"
#include "parser/elementary/ves/VESSeqExt.h"
#include "parser/elementary/ves/VESSeqHdr.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>

using namespace DMX;

namespace {

// Given as the time of each picture, since a bare elementary stream carries no timestamps.
constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

struct ProbeCounts {
    int pictures = 0;
    int intra = 0;
};

// Counts the video packet lines and, among them, the key pictures. A file that can't be opened
// yields zero counts, which the caller's check for more than three pictures turns into a failure.
ProbeCounts ReadProbe(const std::string& name) {
    ProbeCounts counts;
    std::ifstream in(TestData::Path(name + ".probe.csv"));
    std::string line;
    while (std::getline(in, line)) {
        // Searching backwards from index 0 can match only at the start of the line, so this is a
        // prefix test.
        if (line.rfind("packet,video", 0) != 0) {
            continue;
        }
        ++counts.pictures;
        // Looks for K only in the text after the last comma, so a K in an earlier column doesn't
        // count.
        if (line.substr(line.rfind(',') + 1).find('K') != std::string::npos) {
            ++counts.intra;
        }
    }
    return counts;
}

// Every header at every start code of a bare stream, to the analyser.
void Feed(const std::vector<uint8_t>& bytes, NavAnalyzeVES& analyzer) {
    const auto size = static_cast<int64_t>(bytes.size());
    // The bound keeps p[4] readable, which the extension branches need to tell the extension types
    // apart.
    for (int64_t i = 0; i + 4 < size; ++i) {
        if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1) {
            continue;
        }
        const uint8_t* p = bytes.data() + i;
        // At most 1 MiB is offered to a parser, which also keeps the length within int32_t.
        const auto left = static_cast<int32_t>(std::min<int64_t>(size - i, 1 << 20));
        const uint8_t code = p[3];
        // The branches pick sequence headers (B3), group headers (B8), pictures (00) and two kinds
        // of extension (B5 with identifier 1 or 8 in the upper four bits). Slices and other codes
        // are passed over. There are no packets, so a header's position also serves as its packet
        // position.
        if (code == 0xB3) {
            SPL_VES::VESSeqHdr h;
            if (h.Parse(p, left, false)) analyzer.OnVESSeqHdr(i, i, &h);
        } else if (code == 0xB8) {
            SPL_VES::VESGop h;
            if (h.Parse(p, left, false)) analyzer.OnVESGop(i, i, &h);
        } else if (code == 0x00) {
            SPL_VES::VESPictureHdr h;
            if (h.Parse(p, left)) analyzer.OnVESPictureHdr(i, i, &h, kNone);
        } else if (code == 0xB5 && (p[4] >> 4) == 1) {
            SPL_VES::VESSeqExt h;
            if (h.Parse(p, left, false)) analyzer.OnVESSeqExt(i, i, &h);
        } else if (code == 0xB5 && (p[4] >> 4) == 8) {
            SPL_VES::VESPictureCodingExt h;
            if (h.Parse(p, left)) analyzer.OnVESPictureCodingExt(i, i, &h);
        }
    }
}

}  // namespace

TEST(NavAnalyzeVESRealStreamTest, BareStreamFlagsRateAndTimeCodeTimes) {
    const std::string name = "mpeg2.m2v";
    const std::vector<uint8_t> bytes = TestData::ReadFile(name);
    ASSERT_FALSE(bytes.empty());
    const ProbeCounts probe = ReadProbe(name);
    ASSERT_GT(probe.pictures, 3);

    SRRoot root(nullptr);
    // 25 frames a second (ffprobe's r_frame_rate).
    auto* record = new SRStreamVES(SPL::StreamIdentifier{}, 0, 400000, SPL_VES::VESStreamDetector{});
    root.AddStream(record);
    auto* analyzer = static_cast<NavAnalyzeVES*>(record->GetAnalyzer());
    analyzer->Reset();
    Feed(bytes, *analyzer);

    int pictures = 0;
    int intra = 0;
    int64_t lastPicture = 0;
    for (const auto& [position, unit] : record->units) {
        if (unit->kind == NavUnit_VESPictureHdr) {
            ++pictures;
            lastPicture = position;
            intra += static_cast<const NavCollectionUnitTemplate<SPL_VES::VESPictureHdr>*>(unit)
                         ->header.picture_coding_type == 1;
        }
    }
    EXPECT_EQ(pictures, probe.pictures);
    EXPECT_EQ(intra, probe.intra);

    // The whole stream has been fed, so the end of the data is reported.
    ASSERT_TRUE(analyzer->AnalyzeHead(true));
    EXPECT_EQ(record->intraPictures, 1);
    EXPECT_EQ(record->gopHeaders, 1);
    EXPECT_EQ(record->firstGopTime, 0);
    // Bytes up to the last picture header, averaged over all pictures, times 25 frames a second.
    EXPECT_EQ(record->measuredBitRate, static_cast<uint32_t>(25 * (lastPicture * 8.0 / pictures)));
    ASSERT_TRUE(analyzer->AnalyzeSample());
    ASSERT_TRUE(analyzer->AnalyzeTail());
    // Each picture lasts one period and the time codes start at 0, so 25 pictures, for example,
    // would end at 10,000,000, one second.
    EXPECT_EQ(record->lastGopTime, int64_t{probe.pictures} * 400000) << "the last time code plus the pictures after it";
}
