/*
 * Checks how a source's bit rate is settled from the declared rate, the measured rate and the file
 * length over a time span. The table tests give each row a new root, fill in stream records, add
 * them to it and call EstimateBitrate on a stream or UpdateBitrate on the root. Results show in
 * two places: root.settings.bitRate, the rate for the whole source, and the stream's own bitRate,
 * which an estimate may replace. Times, stream type and any earlier rate must be set before the
 * call, because the rules depend on them. The last test covers the arithmetic underneath.
 */
#include "navigation/SRRoot.h"

#include "config/EConfig.h"
#include "navigation/SRBitrate.h"
#include "navigation/SRProgram.h"
#include "tests/navigation/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace DMX;
using RegistryTest::PesId;

namespace {

// The largest int64 marks a time or position that is not known. A test that needs a real value at
// the top of the range has to use kNone - 1.
constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
// Times count in units of 100 ns.
constexpr int64_t kSecond = 10'000'000;
// 1,000,000 bytes over a 10 s span measure 800,000 bit/s.
constexpr int64_t kLength = 1'000'000;
// No row expects this value, so finding it after an estimate would show that the estimate wrote
// nothing to the settings.
constexpr uint32_t kPreset = 12345;

// Unit times that go back by more than 10 s: the stream has a discontinuity.
void AddJumpBack(SRStream& s) {
    // From 30 s to 10 s is a step back of 20 s. The positions 0 and 100 keep the two units in that
    // order. The stream takes over both units and deletes them.
    s.units.Insert(0, new NavCollectionUnit(0, 3, 30 * kSecond), 0);
    s.units.Insert(100, new NavCollectionUnit(100, 3, 10 * kSecond), 1);
}

// The first and last time of a stream. Left as {}, it covers 10 s, so with kLength it measures
// 800,000 bit/s; rows give other values only where the span itself is under test.
struct Span {
    int64_t first = 0;
    int64_t last = 10 * kSecond;
};

}  // namespace

// A declared audio rate wins even over a measured one. With 0xFFFFFFFF in the field the measured
// rate is taken, here 96,000, and with nothing measured either the result is a fixed 100,000. File
// length and times play no part in these rows: the stream has no times set.
TEST(SREstimateTest, AudioTakesTheDeclaredOrCountedRate) {
    struct Row {
        uint32_t bitRate;
        uint32_t measured;
        uint32_t expected;
    };
    // In order: declared rate, measured rate, expected source rate. The last two rows show that
    // 0xFFFFFFFF and 0 both end at 100,000 when nothing was measured.
    const std::vector<Row> rows = {
        {128000, 0, 128000}, {128000, 96000, 128000}, {0xFFFFFFFF, 96000, 96000}, {0xFFFFFFFF, 0, 100000}, {0, 0, 100000},
    };
    for (const Row& row : rows) {
        SRRoot root(nullptr);
        auto* s = new SRStreamAudio(PesId(0, 0xC0), row.bitRate);
        root.AddStream(s);
        s->measuredBitRate = row.measured;
        root.settings.bitRate = kPreset;
        s->EstimateBitrate(kLength, 0);
        EXPECT_EQ(root.settings.bitRate, row.expected) << row.bitRate << " " << row.measured;
        // The estimate goes to the settings only. The field keeps what was declared, 0xFFFFFFFF
        // included, so a later call starts from the same input.
        EXPECT_EQ(s->bitRate, row.bitRate);
    }
}

// MPEG-4, H.263, AVS and VC-1 share one rule; the init mode plays no part.
TEST(SREstimateTest, CodecRuleOverTheTimestampSpan) {
    using Make = std::function<SRStream*()>;
    // Functions rather than ready streams, because the root deletes the streams added to it and
    // each pass therefore needs a new one.
    const std::vector<std::pair<std::string, Make>> kinds = {
        {"MPEG-4", [] { return new SRStreamMPEG4(PesId(0, 0xE0), 0, SPL_MPEG4::MPEG4StreamDescriptor()); }},
        {"H.263", [] { return new SRStreamH263(PesId(0, 0xE0), 0, SPL_H263::H263StreamDescriptor()); }},
        {"AVS", [] { return new SRStreamAVS(PesId(0, 0xE0), 0, SPL_AVS::AVSStreamDetector()); }},
        {"VC-1", [] { return new SRStreamVC1(PesId(0, 0xE0), 0, 400000); }},
    };
    struct Row {
        std::string name;
        uint32_t bitRate;
        uint32_t measured;
        Span span;
        int64_t length;
        uint32_t expectedSettings;
        uint32_t expectedField;
    };
    // The rate from the span replaces the one in the field while their deviation, the larger over
    // the smaller minus 1, is at most 10. For 80,000 it is 800,000 / 80,000 - 1 = 9, so 800,000 is
    // used; for 72,000 it is 10.1, so 72,000 stays. An implausibly high field is first replaced by
    // the measured rate, or by 3,000 without one, and then compared. The half-second row has a
    // twentieth of the bytes, 50,000, and so still measures 800,000.
    const std::vector<Row> rows = {
        {"declared equals measured (deviation 0)", 800000, 0, {}, kLength, 800000, 800000},
        {"within a factor of 11", 700000, 0, {}, kLength, 800000, 700000},
        {"at deviation 9", 80000, 0, {}, kLength, 800000, 80000},
        {"beyond deviation 10", 72000, 0, {}, kLength, 72000, 72000},
        {"implausible without a measured rate", 104857200, 0, {}, kLength, 3000, 3000},
        {"implausible with a measured rate", 200000000, 500000, {}, kLength, 800000, 500000},
        {"first time unknown", 700000, 0, {kNone, 10 * kSecond}, kLength, 700000, 700000},
        {"last time unknown", 700000, 0, {0, kNone}, kLength, 700000, 700000},
        {"equal times", 700000, 0, {5 * kSecond, 5 * kSecond}, kLength, 700000, 700000},
        {"a clock jump back", 700000, 0, {10 * kSecond, 0}, kLength, 700000, 700000},
        {"a span under one second", 700000, 0, {0, kSecond / 2}, kLength / 20, 800000, 700000},
        {"nothing declared", 0, 0, {}, kLength, 0, 0},
    };
    for (const auto& [kindName, make] : kinds) {
        for (const Row& row : rows) {
            // The same expectation holds for all three modes. A change that made one of these
            // codecs depend on the mode would fail here.
            for (uint32_t initMode : {0u, 1u, 2u}) {
                SRRoot root(nullptr);
                SRStream* s = make();
                s->bitRate = row.bitRate;
                s->measuredBitRate = row.measured;
                s->firstTime = row.span.first;
                s->lastTime = row.span.last;
                root.AddStream(s);
                root.settings.bitRate = kPreset;
                s->EstimateBitrate(row.length, initMode);
                EXPECT_EQ(root.settings.bitRate, row.expectedSettings) << kindName << ": " << row.name;
                EXPECT_EQ(s->bitRate, row.expectedField) << kindName << ": " << row.name;
            }
        }
    }
}

// H.264 accepts the rate from the span within a narrower window than the other codecs, and the
// window depends on the mode and on where the compared rate came from. Here an estimate also
// respects a rate already in the settings, which is why the rows start from 0 instead of kPreset.
TEST(SREstimateTest, H264Rule) {
    struct Row {
        std::string name;
        uint32_t bitRate;
        uint32_t measured;
        bool variableHrd;
        uint32_t initMode;
        uint32_t streamType;
        bool discontinuity;
        uint32_t presetSettings;
        uint32_t expectedSettings;
        uint32_t expectedField;
    };
    // With a declared rate the window is 1.75: 300,000 deviates by 1.67 and gives way to 800,000,
    // while 280,000 deviates by 1.86 and stays. With only a measured rate it is 3.5, and mode 1
    // widens it to 20. A variable-rate HRD halves the declared rate before the comparison, so
    // 560,000 becomes 280,000, falls outside and is used as 280,000. The stream's field keeps the
    // full rate. Type 8 is the bare stream, which keeps the declared rate unless mode 1 is on.
    const std::vector<Row> rows = {
        {"multiplex within the window", 700000, 0, false, 0, 3, false, 0, 800000, 700000},
        {"a bare stream keeps the declared rate", 700000, 0, false, 0, 8, false, 0, 700000, 700000},
        {"a discontinuity keeps the declared rate", 700000, 0, false, 0, 3, true, 0, 700000, 700000},
        {"deviation 1.67 inside 1.75", 300000, 0, false, 0, 3, false, 0, 800000, 300000},
        {"deviation 1.86 outside 1.75", 280000, 0, false, 0, 3, false, 0, 280000, 280000},
        {"nothing declared: the measured field, window 3.5", 0, 250000, false, 0, 3, false, 0, 800000, 0},
        {"nothing declared, deviation 4.33 outside 3.5", 0, 150000, false, 0, 3, false, 0, 150000, 0},
        {"a variable-rate HRD halves the declared rate", 1400000, 0, true, 0, 3, false, 0, 800000, 1400000},
        {"a variable-rate HRD, deviation over the window", 560000, 0, true, 0, 3, false, 0, 280000, 560000},
        {"simple mode: deviation 15 inside 20", 50000, 0, false, 1, 3, false, 0, 800000, 50000},
        {"normal mode: deviation 15 outside 1.75", 50000, 0, false, 0, 3, false, 0, 50000, 50000},
        {"simplest mode follows the normal rule", 50000, 0, false, 2, 3, false, 0, 50000, 50000},
        {"simple mode on a bare stream", 700000, 0, false, 1, 8, false, 0, 800000, 700000},
        {"simple mode beyond 20", 30000, 0, false, 1, 3, false, 0, 30000, 30000},
        {"implausible without a measured rate", 104857200, 0, false, 0, 3, false, 0, 3000, 3000},
        {"the settings already hold a rate", 700000, 0, false, 0, 3, false, 999, 999, 700000},
    };
    for (const Row& row : rows) {
        SRRoot root(nullptr);
        auto* s = new SRStreamH264(PesId(0, 0xE0), row.bitRate, RegistryTest::TestH264Descriptor(row.variableHrd));
        s->measuredBitRate = row.measured;
        s->firstTime = 0;
        s->lastTime = 10 * kSecond;
        // The units have to be in place before the estimate, which depends on the discontinuity
        // they show.
        if (row.discontinuity) {
            AddJumpBack(*s);
        }
        root.AddStream(s);
        root.settings.streamType = row.streamType;
        root.settings.bitRate = row.presetSettings;
        s->EstimateBitrate(kLength, row.initMode);
        EXPECT_EQ(root.settings.bitRate, row.expectedSettings) << row.name;
        EXPECT_EQ(s->bitRate, row.expectedField) << row.name;
        // Nothing in this test calls CheckTimeDiscontinuity, so the flag shows that the calls
        // above ran the check themselves.
        EXPECT_EQ(s->timeDiscontinuity, row.discontinuity ? 1 : 0) << row.name;
    }
}

// MPEG video has two spans to measure by, the timestamps and the time codes of the GOP headers,
// and may choose either or keep the declared rate. A vbv_delay of 0xFFFF marks a variable rate,
// for which the declared rate is halved before comparing. The estimate can also switch the seek
// method.
TEST(SREstimateTest, MpegVideoRule) {
    struct Row {
        std::string name;
        uint32_t bitRate;
        uint32_t measured;
        uint16_t vbvDelay;
        Span timestamps;
        Span timeCodes;
        uint32_t initMode;
        uint32_t streamType;
        bool discontinuity;
        bool ptsNavigation;  // timestamps usable and "Always PTS navigation"
        int64_t length;
        uint32_t expectedSettings;
        uint32_t expectedField;
        uint32_t expectedSeekMethod;
    };
    // Both ends unknown: the span gives no rate at all.
    const Span none{kNone, kNone};
    const Span tc10{0, 10 * kSecond};
    // Each time-code span gives its own rate for kLength, so the expected value tells which span
    // was chosen: 10.5 s gives 8,000,000 / 10.5 = 761,904 after truncation, 13 s gives 615,384, 16
    // s gives 500,000 and 20 s gives 400,000. The 10 s span gives 800,000, the same as the default
    // timestamps.
    const Span tc10_5{0, 105'000'000};
    const Span tc13{0, 13 * kSecond};
    const Span tc16{0, 16 * kSecond};
    const Span tc20{0, 20 * kSecond};
    // With timestamps over 10 s, time codes over 10.5 s agree and their rate is used. Over 20 s
    // they give 400,000, too far from 700,000, so the timestamp rate is taken. Without timestamps
    // a halved 700,000 gives way to 500,000 from 16 s of time codes but stays against 800,000 from
    // 10 s. In mode 1 the window is 20, or 100 with PTS navigation: 10,000 deviates by 79. In the
    // saturating row, 1,000,000,000 bytes in one second make 8,000,000,000 bit/s, more than 32
    // bits hold.
    const std::vector<Row> rows = {
        {"nothing declared: 3,000,000", 0, 0, 0, {}, tc10, 0, 3, false, false, kLength, 3000000, 3000000, 1},
        {"declared below a tenth of the measured", 50000, 800000, 0, {}, tc10, 0, 3, false, false, kLength, 800000, 800000, 1},
        {"spans agree: the time-code rate", 700000, 0, 0, {}, tc10_5, 0, 3, false, false, kLength, 761904, 700000, 1},
        {"time-code rate close to the declared", 700000, 0, 0, {}, tc13, 0, 3, false, false, kLength, 615384, 700000, 1},
        {"the timestamp rate", 700000, 0, 0, {}, tc20, 0, 3, false, false, kLength, 800000, 700000, 1},
        {"variable rate: halved, the timestamp rate", 1400000, 0, 0xFFFF, {}, tc20, 0, 3, false, false, kLength, 800000, 1400000, 1},
        {"variable rate without time codes", 1400000, 0, 0xFFFF, {}, none, 0, 3, false, false, kLength, 800000, 1400000, 1},
        {"variable rate, no timestamps: time codes", 1400000, 0, 0xFFFF, none, tc16, 0, 3, false, false, kLength, 500000, 1400000, 1},
        {"variable rate, halved rate kept", 1400000, 0, 0xFFFF, none, tc10, 0, 3, false, false, kLength, 700000, 1400000, 1},
        {"a discontinuity keeps the declared rate", 700000, 0, 0, {}, tc10, 0, 3, true, false, kLength, 700000, 700000, 1},
        {"bare MPEG-2: time codes, seek by time codes", 700000, 0, 0, {}, tc10_5, 0, 4, false, false, kLength, 761904, 700000, 2},
        {"bare MPEG-1 without time codes", 700000, 0, 0, {}, none, 0, 14, false, false, kLength, 700000, 700000, 1},
        {"bare MPEG-2, time codes too far", 100000, 0, 0, {}, tc10, 0, 4, false, false, kLength, 100000, 100000, 1},
        {"simple, PTS navigation: deviation 79 inside 100", 10000, 0, 0, {}, tc10_5, 1, 3, false, true, kLength, 800000, 10000, 1},
        {"simple without PTS navigation: outside 20", 10000, 0, 0, {}, tc10_5, 1, 3, false, false, kLength, 10000, 10000, 1},
        {"simple: the timestamp rate inside 20", 100000, 0, 0, {}, tc10_5, 1, 3, false, false, kLength, 800000, 100000, 1},
        {"simple: the time-code rate inside 20", 100000, 0, 0, none, tc10, 1, 3, false, false, kLength, 800000, 100000, 1},
        {"simple on a bare stream", 100000, 0, 0, {}, tc10, 1, 4, false, false, kLength, 800000, 100000, 1},
        {"implausible without a measured rate", 104857200, 0, 0, {}, none, 0, 3, false, false, kLength, 3000, 3000, 1},
        {"implausible: the measured rate, a used rate saturates", 200000000, 4000000000u, 0, {0, kSecond}, none, 0, 3, false,
         false, 1'000'000'000, 0xFFFFFFFF, 4000000000u, 1},
        {"a span under one second", 700000, 0, 0, {0, kSecond / 2}, {0, 5'250'000}, 0, 3, false, false, kLength / 20, 761904,
         700000, 1},
    };
    for (const Row& row : rows) {
        SRRoot root(nullptr);
        auto* s = new SRStreamVES(PesId(0, 0xE0), row.bitRate, 400000, RegistryTest::VesDetector(row.vbvDelay));
        s->measuredBitRate = row.measured;
        s->firstTime = row.timestamps.first;
        s->lastTime = row.timestamps.last;
        // The time-code span is held apart from the timestamps, so a row can leave either one
        // unknown without touching the other.
        s->firstGopTime = row.timeCodes.first;
        s->lastGopTime = row.timeCodes.last;
        if (row.discontinuity) {
            AddJumpBack(*s);
        }
        root.AddStream(s);
        root.settings.streamType = row.streamType;
        root.settings.timestampsUsable = row.ptsNavigation ? 1 : 0;
        root.settings.alwaysPTSNavigation = row.ptsNavigation ? 1 : 0;
        // Unlike H.264, this estimate writes over a rate that is already there; no row expects
        // kPreset to survive.
        root.settings.bitRate = kPreset;
        s->EstimateBitrate(row.length, row.initMode);
        EXPECT_EQ(root.settings.bitRate, row.expectedSettings) << row.name;
        EXPECT_EQ(s->bitRate, row.expectedField) << row.name;
        // 1 is the value a new root starts with. It becomes 2 in the row where a bare MPEG-2
        // stream in mode 0 has usable time codes.
        EXPECT_EQ(root.settings.seekMethod, row.expectedSeekMethod) << row.name;
    }
}

// The first H.264 stream's estimate sets the source rate; of MPEG video
// streams the last one's does.
TEST(SREstimateTest, WhichStreamSetsTheSourceRate) {
    // This configuration leaves the init scan on, so UpdateBitrate lets a rate set by the
    // estimates stand. If it summed here, both cases would give (500,000 + 900,000) x 1.1 =
    // 1,540,000.
    EConfig config(false);
    {
        // No times are set, so each estimate comes down to the declared rate. The first stream
        // writes 500,000, and the second finds a rate in the settings and leaves it.
        SRRoot root(nullptr);
        root.settings.streamType = 3;
        root.AddStream(new SRStreamH264(PesId(0, 0xE0), 500000, RegistryTest::TestH264Descriptor(false)));
        root.AddStream(new SRStreamH264(PesId(0, 0xE1), 900000, RegistryTest::TestH264Descriptor(false)));
        root.UpdateBitrate(kLength, config);
        EXPECT_EQ(root.settings.bitRate, 500000u);
    }
    {
        // The same setup with MPEG video: the second estimate replaces the first.
        SRRoot root(nullptr);
        root.settings.streamType = 3;
        root.AddStream(new SRStreamVES(PesId(0, 0xE0), 500000, 400000, RegistryTest::VesDetector(0)));
        root.AddStream(new SRStreamVES(PesId(0, 0xE1), 900000, 400000, RegistryTest::VesDetector(0)));
        root.UpdateBitrate(kLength, config);
        EXPECT_EQ(root.settings.bitRate, 900000u);
    }
}

// With the init scan disabled the source rate is the sum of the streams' rates, raised by a tenth
// for stream types 2 and 3. A rate measured between two clock samples of a program replaces that
// sum when the two lie within 10 % of each other.
TEST(SREstimateTest, UpdateBitrateFromTheStreamsAndTheClockSamples) {
    // Two positions with their clock times, held by a program rather than by a stream. The
    // defaults mean that no sample was taken.
    struct Clock {
        int64_t firstPosition = kNone;
        int64_t firstTime = kNone;
        int64_t lastPosition = kNone;
        int64_t lastTime = kNone;
    };
    struct Row {
        std::string name;
        std::vector<uint32_t> audioRates;  // one audio stream each, with its measured rate 96,000
        uint32_t streamType;
        bool initScanDisabled;
        std::vector<Clock> programClocks;  // one program each; the streams go to the first
        uint32_t expected;
    };
    const int64_t s88 = 88'000'000;
    // 4,192,000 x 1.1 = 4,611,200. 5,000,000 bytes in 8.8 s measure 4,545,454, within 10 %, and
    // replace it; 4,000,000 bytes measure 3,636,363 and do not. In the 115 GB row, bytes x 8 x
    // 10,000,000 no longer fits in a signed 64-bit integer, yet 200 GB over 100,000 s must still
    // come out as 16,000,000. A program whose first sample is set ends the search even if its last
    // one is missing. The final row would wrap if the sum were kept in 32 bits.
    const std::vector<Row> rows = {
        {"the sum x 1.1", {4000000, 192000}, 3, true, {}, 4611200},
        {"a program stream too", {4000000, 192000}, 2, true, {}, 4611200},
        {"other sources: the plain sum", {4000000, 192000}, 1, true, {}, 4192000},
        {"clock samples within 10 %", {4000000, 192000}, 3, true, {{0, 0, 5000000, s88}}, 4545454},
        {"clock samples beyond 10 %", {4000000, 192000}, 3, true, {{0, 0, 4000000, s88}}, 4611200},
        {"clock samples of equal times", {4000000, 192000}, 3, true, {{0, s88, 5000000, s88}}, 4611200},
        {"a clock jump back", {4000000, 192000}, 3, true, {{0, s88, 5000000, 0}}, 4611200},
        {"no bytes between the samples", {4000000, 192000}, 3, true, {{100, 0, 100, s88}}, 4611200},
        {"a last sample unset", {4000000, 192000}, 3, true, {{0, 0, kNone, kNone}}, 4611200},
        {"positions beyond 115 GB", {15000000}, 2, true, {{0, 0, 200'000'000'000, 1'000'000'000'000}}, 16000000},
        {"the first program with a first sample decides", {4000000, 192000}, 3, true,
         {{}, {0, 0, kNone, kNone}, {0, 0, 5000000, s88}}, 4611200},
        {"a program without samples is passed over", {4000000, 192000}, 3, true, {{}, {0, 0, 5000000, s88}}, 4545454},
        {"init scan on: the last estimate stands", {4000000, 192000}, 3, false, {{0, 0, 5000000, s88}}, 192000},
        {"a counted stream counts its estimate's rate", {0xFFFFFFFF}, 13, true, {}, 96000},
        {"the sum saturates", {0xFFFFFFF0, 0xFFFFFFF0, 0xFFFFFFF0}, 3, true, {}, 0xFFFFFFFF},
    };
    for (const Row& row : rows) {
        SRRoot root(nullptr);
        root.settings.streamType = row.streamType;
        uint8_t sid = 0xC0;
        for (uint32_t rate : row.audioRates) {
            auto* s = new SRStreamAudio(PesId(1, sid++), rate);
            // This matters just where the declared rate is 0xFFFFFFFF; the other rows must not
            // pick it up.
            s->measuredBitRate = 96000;
            root.AddStream(s);
        }
        uint32_t number = 1;
        for (const Clock& clock : row.programClocks) {
            // A program comes into being with its first stream. Program 1 already has the audio
            // streams; later ones get a void stream, whose rate of 0 leaves the sum unchanged.
            if (root.FindProgram(number) == nullptr) {
                root.AddStream(new SRStreamVoid(PesId(number, 0xBF), 0));
            }
            SRProgram* program = root.FindProgram(number++);
            program->firstClockSample.position = clock.firstPosition;
            program->firstClockSample.time = clock.firstTime;
            program->lastClockSample.position = clock.lastPosition;
            program->lastClockSample.time = clock.lastTime;
        }
        EConfig config(false);
        config.disableNavigationInitScan = row.initScanDisabled;
        root.UpdateBitrate(kLength, config);
        EXPECT_EQ(root.settings.bitRate, row.expected) << row.name;
    }
}

// Streams whose estimates write no rate leave it to the sum even with the
// init scan on.
TEST(SREstimateTest, UpdateBitrateSumsWhenNoEstimateSetARate) {
    // Neither a PES nor a void stream writes a rate in its estimate, so the settings still hold 0
    // afterwards and the sum is used: (500,000 + 0) x 1.1 for stream type 2.
    SRRoot root(nullptr);
    root.settings.streamType = 2;
    root.AddStream(new SRStreamPES(PesId(0, 0xBD, 0xA0), 500000));
    root.AddStream(new SRStreamVoid(PesId(0, 0xBD, 0x20), 0));
    EConfig config(false);
    root.UpdateBitrate(kLength, config);
    EXPECT_EQ(root.settings.bitRate, 550000u);
}

// MeasuredRate gives 1 for an empty or negative length, so a rate of 0 never comes from there. The
// widest span, from the int64 minimum to kNone - 1, is larger than int64 can hold and must not
// overflow when subtracted. Deviation is the same whichever rate comes first, and infinite against
// 0. Use turns a double into a 32-bit rate: negative values and NaN become 0, large ones saturate
// and fractions are cut off.
TEST(SREstimateTest, RateArithmetic) {
    EXPECT_EQ(SRBitrate::MeasuredRate(kLength, 0, 10 * kSecond), 800000.0);
    EXPECT_EQ(SRBitrate::MeasuredRate(0, 0, 10 * kSecond), 1.0);
    EXPECT_EQ(SRBitrate::MeasuredRate(-5, 0, 10 * kSecond), 1.0);
    EXPECT_EQ(SRBitrate::MeasuredRate(kLength, std::numeric_limits<int64_t>::min(), kNone - 1), 8e6 / 1844674407370.9551);
    EXPECT_EQ(SRBitrate::Deviation(100, 0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(SRBitrate::Deviation(200, 100), 1.0);
    EXPECT_EQ(SRBitrate::Deviation(100, 200), 1.0);
    EXPECT_EQ(SRBitrate::Use(-1.0), 0u);
    EXPECT_EQ(SRBitrate::Use(std::numeric_limits<double>::quiet_NaN()), 0u);
    EXPECT_EQ(SRBitrate::Use(1e300), 0xFFFFFFFFu);
    EXPECT_EQ(SRBitrate::Use(4294967294.9), 4294967294u);
}
