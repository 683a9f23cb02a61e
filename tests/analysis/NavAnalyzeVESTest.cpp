/*
 * Feeds the MPEG video analyser synthetic sequence, group and picture headers and checks the
 * times, flags and rates it leaves in the stream record. A small fixture owns the root, hands out
 * growing byte positions and sends each picture as a header followed by its coding extension.
 * Tests build a stream in decode order, then ask for the head, sample or tail and read the record.
 * The last two tests call the static helpers for display duration and bit rate directly.
 */
#include "analysis/NavAnalyzeVES.h"
#include "analysis/NavMeasuredRate.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStreamVES.h"
#include "parser/elementary/ves/VESGop.h"
#include "parser/elementary/ves/VESPictureCodingExt.h"
#include "parser/elementary/ves/VESPictureHdr.h"
#include "parser/elementary/ves/VESSeqHdr.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace DMX;

namespace {

constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
// Frame period in units of 100 ns: 40 ms, or 25 frames a second.
constexpr uint32_t P = 400000;

// One stream record in a registry, fed header by header at growing positions
// (100 bytes apart, each header in its own packet).
struct Stream {
    SRRoot root{nullptr};
    SRStreamVES* record;
    NavAnalyzeVES* analyzer;
    int64_t position = 0;

    // A period of 0 stands for an unknown frame rate, and timestamps = false for a bare stream.
    // The analyser belongs to the record, so the record is created first, and the reset opens an
    // empty window before any header arrives.
    explicit Stream(uint32_t period = P, bool timestamps = true) {
        record = new SRStreamVES(SPL::StreamIdentifier{}, 0, period, SPL_VES::VESStreamDetector{});
        root.AddStream(record);
        root.Settings().timestampsUsable = timestamps ? 1 : 0;
        analyzer = static_cast<NavAnalyzeVES*>(record->GetAnalyzer());
        analyzer->Reset();
    }
    // Returns the position after the step, so the first header is at 100.
    int64_t Next() { return position += 100; }
    void Gop(bool closed, uint8_t minutes = 0, bool broken = false) {
        SPL_VES::VESGop gop;
        gop.closed_gop = closed ? 1 : 0;
        gop.broken_link = broken ? 1 : 0;
        gop.time_code_minutes = minutes;
        const int64_t p = Next();
        analyzer->OnVESGop(p, p, &gop);
    }
    void Sequence() {
        SPL_VES::VESSeqHdr seq;
        const int64_t p = Next();
        analyzer->OnVESSeqHdr(p, p, &seq);
    }
    // type 1 I, 2 P, 3 B; structure 3 frame, 1 or 2 field.
    void Picture(uint8_t type, uint16_t reference, int64_t pts = kNone, uint8_t structure = 3, uint8_t rff = 0,
                 uint8_t progressiveFrame = 0) {
        SPL_VES::VESPictureHdr picture;
        picture.picture_coding_type = type;
        picture.temporal_reference = reference;
        const int64_t p = Next();
        analyzer->OnVESPictureHdr(p, p, &picture, pts);
        SPL_VES::VESPictureCodingExt ext;
        ext.picture_structure = structure;
        ext.repeat_first_field = rff;
        ext.progressive_frame = progressiveFrame;
        // The extension has its own position but is reported in the packet of its picture, so each
        // picture moves the position on by 200.
        const int64_t e = Next();
        analyzer->OnVESPictureCodingExt(e, p, &ext);
    }
};

// One second in units of 100 ns.
constexpr int64_t T = 10'000'000;

}  // namespace

TEST(NavAnalyzeVESTest, FirstTimeIsTheFirstDecodablePicture) {
    struct Case {
        const char* name;
        bool closed;
        bool broken;
        int64_t firstB;   // PTS of the B picture of temporal_reference 0
        uint8_t structure;
        int64_t expected;
    };
    const std::vector<Case> cases = {
        {"closed GOP, two leading B pictures", true, false, kNone, 3, T - 2 * P},
        {"closed GOP, the first B picture timed", true, false, T - 5 * P, 3, T - 5 * P},
        {"open GOP", false, false, kNone, 3, T},
        {"broken link", true, true, kNone, 3, T},
        {"closed GOP, leading B field pictures in pairs", true, false, kNone, 1, T - 2 * P},
    };
    for (const Case& c : cases) {
        Stream s;
        s.Sequence();
        s.Gop(c.closed, 0, c.broken);
        s.Picture(1, 2, T);
        const int fields = c.structure == 3 ? 1 : 2;
        for (int i = 0; i < fields; ++i) {
            // Only the first field can be timed. A time on the B picture replaces the calculated
            // one: T - 5P is expected, not T - 2P.
            s.Picture(3, 0, i == 0 ? c.firstB : kNone, c.structure);
        }
        for (int i = 0; i < fields; ++i) {
            s.Picture(3, 1, kNone, c.structure);
        }
        s.Picture(2, 5, T + 3 * P);
        EXPECT_FALSE(s.analyzer->AnalyzeHead(false)) << c.name << ": one I picture is not enough before the end";
        s.Gop(false);
        s.Picture(1, 2, T + 6 * P);
        ASSERT_TRUE(s.analyzer->AnalyzeHead(false)) << c.name;
        EXPECT_EQ(s.record->firstTime, c.expected) << c.name;
        EXPECT_EQ(s.record->intraPictures, 1) << c.name;
        EXPECT_EQ(s.record->gopHeaders, 1) << c.name;
        EXPECT_EQ(s.record->firstGopTime, 0) << c.name;
    }
}

TEST(NavAnalyzeVESTest, HeadNeedsTwoIntraPicturesOrTheEndOfTheData) {
    Stream s;
    s.Sequence();
    s.Picture(2, 0, T);
    s.Picture(2, 1);
    EXPECT_FALSE(s.analyzer->AnalyzeHead(false));
    EXPECT_FALSE(s.analyzer->AnalyzeHead(true)) << "no I picture and one sequence header";
    // This header is at 600, after two pictures of 200 bytes each, which puts the next picture at
    // 700. The rate below is then 25 x 5600 / 3, or 46,666 after truncation.
    s.Sequence();
    s.Picture(2, 2);
    EXPECT_TRUE(s.analyzer->AnalyzeHead(true)) << "two sequence headers at the end of the data";
    EXPECT_EQ(s.record->firstTime, T) << "the first timed picture when the stream has no I picture";
    EXPECT_EQ(s.record->intraPictures, 0);
    // Three pictures, the last in the packet at byte 700, at 25 fps.
    EXPECT_EQ(s.record->measuredBitRate, static_cast<uint32_t>(25 * (700 * 8.0 / 3)));
}

// Without a frame period neither a rate nor a time code can be converted, so both group times stay
// unset although the headers carry one minute. The last time comes from the timestamps and is
// still found.
TEST(NavAnalyzeVESTest, ZeroFramePeriodGivesTheFallbackRateAndNoTimeCodeTimes) {
    Stream s(0);
    s.Gop(false, 1);
    s.Picture(1, 0, T);
    s.Gop(false, 1);
    s.Picture(1, 0, T + P);
    s.Picture(2, 1, T + 2 * P);
    ASSERT_TRUE(s.analyzer->AnalyzeHead(false));
    EXPECT_EQ(s.record->measuredBitRate, NavAnalyzeVES::kFallbackRate);
    EXPECT_EQ(s.record->firstGopTime, kNone);
    ASSERT_TRUE(s.analyzer->AnalyzeTail());
    EXPECT_EQ(s.record->lastGopTime, kNone);
    EXPECT_EQ(s.record->lastTime, T + 2 * P);
}

// The last group header says one minute, 600,000,000 units, and the display duration of each
// picture after it is added. Twelve frame pictures give 604,800,000; four pictures of 1.5 P give
// 602,400,000.
TEST(NavAnalyzeVESTest, TailTakesTheLastTimeCodeAndTheDisplayDurationsAfterIt) {
    struct Case {
        const char* name;
        int pictures;
        uint8_t structure;
        uint8_t rff;
        uint8_t progressiveFrame;
        int64_t expected;
    };
    const std::vector<Case> cases = {
        {"twelve frame pictures", 12, 3, 0, 0, 600'000'000 + 12 * int64_t{P}},
        {"twelve field pictures are six frames", 12, 1, 0, 0, 600'000'000 + 6 * int64_t{P}},
        {"repeated first fields in an interlaced sequence last 1.5 P", 4, 3, 1, 1, 600'000'000 + 6 * int64_t{P}},
        {"repeat_first_field without progressive_frame lasts P", 4, 3, 1, 0, 600'000'000 + 4 * int64_t{P}},
    };
    for (const Case& c : cases) {
        Stream s;
        s.Gop(false, 0);
        // This picture precedes the last group header, so its duration must not enter the sum.
        s.Picture(1, 0, T);
        s.Gop(false, 1);
        for (int i = 0; i < c.pictures; ++i) {
            s.Picture(i == 0 ? 1 : 3, static_cast<uint16_t>(i), i == 0 ? T + 100 * P : kNone, c.structure, c.rff,
                      c.progressiveFrame);
        }
        ASSERT_TRUE(s.analyzer->AnalyzeTail()) << c.name;
        EXPECT_EQ(s.record->lastGopTime, c.expected) << c.name;
        EXPECT_EQ(s.record->lastTime, T + 100 * P) << c.name;
    }
}

TEST(NavAnalyzeVESTest, SampleAndTailWaitForAPictureAndItsTimeAndTheLastTimeOnlyGrows) {
    Stream s;
    EXPECT_FALSE(s.analyzer->AnalyzeSample());
    EXPECT_FALSE(s.analyzer->AnalyzeTail());
    s.Picture(2, 0);
    EXPECT_FALSE(s.analyzer->AnalyzeSample()) << "timestamps usable, none seen";
    s.Picture(2, 1, 5 * T);
    EXPECT_TRUE(s.analyzer->AnalyzeSample());
    EXPECT_TRUE(s.analyzer->AnalyzeTail());
    EXPECT_EQ(s.record->lastTime, 5 * T);
    // The new window knows only 4T, while the record still holds 5T from the one before.
    s.analyzer->Reset();
    s.Picture(2, 2, 4 * T);
    EXPECT_TRUE(s.analyzer->AnalyzeTail());
    EXPECT_EQ(s.record->lastTime, 5 * T) << "a smaller last PTS leaves the last time";

    Stream bare(P, false);
    bare.Picture(2, 0);
    EXPECT_TRUE(bare.analyzer->AnalyzeSample()) << "a bare stream needs no timestamp";
}

// The excess is what a picture is shown for beyond one frame period, in half periods, so the
// duration is P x (2 + halves) / 2. With 4 halves that is 3P = 1,200,000; a single field, at -1,
// lasts half a period.
TEST(NavAnalyzeVESTest, DisplayExcessInHalfPeriods) {
    struct Case {
        bool progressiveSequence;
        uint8_t structure;
        uint8_t progressiveFrame;
        uint8_t rff;
        uint8_t tff;
        int halves;
    };
    // In a progressive sequence repeat_first_field adds one whole frame, or two with
    // top_field_first. In an interlaced one it adds a single field, and only to a progressive
    // frame.
    const std::vector<Case> cases = {
        {false, 3, 0, 1, 1, 0}, {false, 3, 1, 0, 0, 0}, {false, 3, 1, 1, 0, 1}, {true, 3, 1, 0, 1, 0},
        {true, 3, 1, 1, 0, 2},  {true, 3, 1, 1, 1, 4},  {false, 1, 0, 0, 0, -1}, {false, 2, 0, 0, 1, -1},
    };
    for (const Case& c : cases) {
        SPL_VES::VESPictureCodingExt ext;
        ext.picture_structure = c.structure;
        ext.progressive_frame = c.progressiveFrame;
        ext.repeat_first_field = c.rff;
        ext.top_field_first = c.tff;
        // A failure prints the five inputs as digits, 13110 for the fifth row; the casts keep the
        // uint8_t values from being printed as characters.
        EXPECT_EQ(NavAnalyzeVES::DisplayExcessHalves(ext, c.progressiveSequence), c.halves)
            << c.progressiveSequence << int(c.structure) << int(c.progressiveFrame) << int(c.rff) << int(c.tff);
    }
}

TEST(NavMeasuredRateTest, UnknownRatesFallBackAndHugeRatesStopBelowTheMarker) {
    // 25 x (400,000 x 8 / 10). A zero frame rate, byte count or picture count in the next calls
    // returns the fallback given as the last argument.
    EXPECT_EQ(NavMeasuredRate::FromFrames(25, 400000, 10, 1000), 8'000'000u);
    EXPECT_EQ(NavMeasuredRate::FromFrames(0, 400000, 10, 1000), 1000u);
    EXPECT_EQ(NavMeasuredRate::FromFrames(25, 0, 10, 3000), 3000u);
    EXPECT_EQ(NavMeasuredRate::FromFrames(25, 400000, 0, 3000), 3000u);
    // The true product, about 8.8 x 10^19, exceeds even 64 bits. The result must stop at one below
    // the largest uint32_t instead of wrapping round.
    EXPECT_EQ(NavMeasuredRate::FromFrames(10'000'000, int64_t{1} << 40, 1, 1000), 0xFFFFFFFEu);
    // 1000 bytes in 10,000,000 units, one second, are 8000 bits per second.
    EXPECT_EQ(NavMeasuredRate::FromDuration(1000, 10'000'000, 1000), 8000u);
    EXPECT_EQ(NavMeasuredRate::FromDuration(1000, 0, 1000), 1000u);
    EXPECT_EQ(NavMeasuredRate::FromDuration(int64_t{1} << 50, 1, 1000), 0xFFFFFFFEu);
}
