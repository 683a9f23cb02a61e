/*
 * Checks the registry of a source: a root holds programs, a program holds stream records, and each
 * record owns its units and hands out its analyser, scanner, index and calculator. The tests add
 * records built by hand and then ask the root, which either finds one record or combines values
 * from them, such as the earliest seek start or the first frame duration. Unset times and
 * positions hold the largest int64, so taking a maximum has to pass over them. A root deletes the
 * records added to it, so the tests create them with new and do not free them.
 */
#include "navigation/SRRoot.h"

#include "analysis/NavAnalyzeBase.h"
#include "analysis/NavScanerBase.h"
#include "analysis/seek/NavScanerCalculator.h"
#include "config/EConfig.h"
#include "navigation/SRProgram.h"
#include "navigation/index/IDXStreamBase.h"
#include "tests/navigation/RegistryTestSupport.h"
#include "tests/parser/elementary/avs/AVSBuilder.h"

#include <gtest/gtest.h>

#include <limits>
#include <list>
#include <memory>
#include <string>
#include <vector>

using namespace DMX;
using RegistryTest::PesId;
using RegistryTest::PidId;
using RegistryTest::TestOwner;

namespace {

// Marks a time or position that is not set.
constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

// Copies the root's list into a vector so that contents and order can be compared in one
// expression. The order is program by program, not the order in which the streams were added.
std::vector<SRStream*> Streams(const SRRoot& root) {
    std::list<SRStream*> list;
    root.GetStreams(list);
    return {list.begin(), list.end()};
}

// Counts the units alive, so a test sees a record delete its own.
class CountedUnit : public NavCollectionUnit {
public:
    // The counter belongs to the test and has to outlive the unit, because the destructor writes
    // to it.
    CountedUnit(int64_t position, int64_t timestamp, int* alive) : NavCollectionUnit(position, 3, timestamp), alive_(alive) {
        ++*alive_;
    }
    // An override, so the count also falls when the unit is deleted through a pointer to its base
    // class, which is how a stream's collection holds it.
    ~CountedUnit() override { --*alive_; }

private:
    int* alive_;
};

}  // namespace

// Without streams each query still has a defined answer: 333,333 (a thirtieth of a second) for the
// frame duration, E_FAIL for the seek range, null for a lookup and 0 for the summed rate.
TEST(SRRootTest, AnEmptyRoot) {
    // Declared before the root, which keeps a pointer to it, so that it is destroyed after the
    // root.
    TestOwner owner;
    SRRoot root(&owner);
    EXPECT_TRUE(Streams(root).empty());
    EXPECT_EQ(root.GetFrameDuration(), 333333u);
    // Starts at a value other than kNone to show that the output is written even though the call
    // fails.
    int64_t position = 0;
    EXPECT_EQ(root.GetSeekStartPosition(&position), E_FAIL);
    EXPECT_EQ(position, kNone);
    position = 0;
    EXPECT_EQ(root.GetSeekEndPosition(&position), E_FAIL);
    EXPECT_EQ(position, kNone);
    EConfig config(false);
    // Sends UpdateBitrate to the sum of the stream rates, which is 0 without streams.
    config.disableNavigationInitScan = true;
    root.UpdateBitrate(1'000'000, config);
    EXPECT_EQ(root.settings.bitRate, 0u);
    root.UpdateDurationFromIndex();
    EXPECT_EQ(root.settings.duration, kNone);
    EXPECT_EQ(root.FindStream(PesId(0, 0xE0)), nullptr);
    EXPECT_EQ(root.FindProgram(0), nullptr);
    EXPECT_EQ(root.OutsideSeeking(), &owner);
    EXPECT_EQ(root.StreamCount(), 0u);
}

// Programs come in the order of their first stream; a stream of a known
// program joins it.
TEST(SRRootTest, ProgramsInArrivalOrder) {
    // Program 2 comes before program 1 because its stream arrives first; the numbers do not sort
    // them. AddStream also sets the record's program, through which it finds its root.
    SRRoot root(nullptr);
    auto* a = new SRStreamAudio(PesId(2, 0xC0), 128000);
    auto* b = new SRStreamPES(PesId(1, 0xBD, 0xA0), 0);
    auto* c = new SRStreamAudio(PesId(2, 0xC1), 64000);
    root.AddStream(a);
    root.AddStream(b);
    root.AddStream(c);
    // A null stream is ignored: the checks below still find two programs and three streams.
    root.AddStream(nullptr);
    std::list<SRProgram*> programs;
    root.GetPrograms(programs);
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs.front()->number, 2u);
    EXPECT_EQ(programs.back()->number, 1u);
    EXPECT_EQ(programs.front()->size(), 2u);
    EXPECT_EQ(a->program, programs.front());
    EXPECT_EQ(b->program, programs.back());
    EXPECT_EQ(a->GetRoot(), &root);
    // The third stream added comes second, since it joins program 2, which is listed as a whole
    // before program 1.
    EXPECT_EQ(Streams(root), (std::vector<SRStream*>{a, c, b}));
    EXPECT_EQ(root.FindProgram(1), programs.back());
    EXPECT_EQ(programs.front()->FindStream(PesId(2, 0xC1)), c);
    EXPECT_EQ(programs.front()->FindStream(PesId(2, 0xBD, 0xA0)), nullptr);
}

// The stored identifier's mode decides: a transport stream's record matches
// by PID alone, a program stream's by program, stream_id and substream.
TEST(SRRootTest, FindStreamWithIdentifiersOfBothModes) {
    // The last argument of Set is the mode, 1 for PID and 0 for the program stream fields. The two
    // stored records differ in it, so each query is compared by a different rule with each record.
    SRRoot root(nullptr);
    SRStream* ts = new SRStreamAudio(PidId(1, 0x101), 0);
    SRStream* ps = new SRStreamPES(PesId(0, 0xBD, 0x80), 0);
    root.AddStream(ts);
    root.AddStream(ps);
    struct Row {
        std::string name;
        SPL::StreamIdentifier query;
        SRStream* expected;
    };
    // Program, stream_id, substream and mode all differ from the stored record and just the PID
    // 0x101 agrees, which is enough to match it.
    SPL::StreamIdentifier pidWithOtherFields;
    pidWithOtherFields.Set(7, 0xC0, 3, 0x101, 0);
    // The reverse case: the query is in PID mode with a PID found nowhere, but its other fields
    // match the stored program stream record.
    SPL::StreamIdentifier psWithPid;
    psWithPid.Set(0, 0xBD, 0x80, 0x555, 1);
    const std::vector<Row> rows = {
        {"the same PID", PidId(1, 0x101), ts},
        {"the PID, any other fields and mode", pidWithOtherFields, ts},
        {"another PID", PidId(1, 0x102), nullptr},
        {"program, stream_id and substream", PesId(0, 0xBD, 0x80), ps},
        {"the same fields in PID mode", psWithPid, ps},
        {"another substream", PesId(0, 0xBD, 0x81), nullptr},
        {"another program", PesId(1, 0xBD, 0x80), nullptr},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(root.FindStream(row.query), row.expected) << row.name;
    }
}

// A clear resets every setting but the H.264 slice test ("Disable IDR
// search"), so "Always PTS navigation" holds only when committed after it.
TEST(SRRootTest, SettingsReset) {
    // A new root starts with the slice test on, seek method 1, normal speed and no duration.
    SRRoot root(nullptr);
    EXPECT_EQ(root.settings.h264SliceTest, 1);
    EXPECT_EQ(root.settings.seekMethod, 1u);
    EXPECT_EQ(root.settings.playbackRate, 1.0);
    EXPECT_EQ(root.settings.duration, kNone);
    // Each value from here to the duration differs from its default, so a setting that Clear
    // forgot would show up below.
    root.settings.alwaysPTSNavigation = 1;
    root.settings.h264SliceTest = 0;
    root.settings.timestampsUsable = 1;
    root.settings.streamType = 3;
    root.settings.bitRate = 5;
    root.settings.seekMethod = 0;
    root.settings.nextGroupStepping = 1;
    root.settings.fastPlay = 1;
    root.settings.playbackRate = -2.0;
    root.settings.duration = 7;
    root.AddStream(new SRStreamVoid(PesId(0, 0xE0), 0));
    root.Clear();
    EXPECT_TRUE(Streams(root).empty());
    EXPECT_TRUE(root.empty());
    EXPECT_EQ(root.settings.alwaysPTSNavigation, 0);
    // Still 0 as set above, although a new root has 1: Clear neither changes it nor puts the
    // default back.
    EXPECT_EQ(root.settings.h264SliceTest, 0);
    EXPECT_EQ(root.settings.timestampsUsable, 0);
    EXPECT_EQ(root.settings.streamType, 0u);
    EXPECT_EQ(root.settings.bitRate, 0u);
    EXPECT_EQ(root.settings.seekMethod, 1u);
    EXPECT_EQ(root.settings.nextGroupStepping, 0);
    EXPECT_EQ(root.settings.fastPlay, 0);
    EXPECT_EQ(root.settings.playbackRate, 1.0);
    EXPECT_EQ(root.settings.duration, kNone);
    root.settings.alwaysPTSNavigation = 1;  // committed after the clear: it stays
    // Adding a stream must not reset the settings either.
    root.AddStream(new SRStreamVoid(PesId(0, 0xE0), 0));
    EXPECT_EQ(root.settings.alwaysPTSNavigation, 1);
}

// The start is the smallest start among the streams and the end is the largest end. The three
// streams lie in three programs, so the search has to cross programs.
TEST(SRRootTest, SeekStartAndEndOverTheStreams) {
    SRRoot root(nullptr);
    std::vector<SRStream*> streams;
    for (uint8_t i = 0; i < 3; ++i) {
        streams.push_back(new SRStreamAudio(PesId(i, 0xC0), 0));
        root.AddStream(streams.back());
    }
    // One stream is left without a start and another without an end. An unset start can't win a
    // minimum, but an unset end is the largest int64 and would win the maximum of 100 and 900 if
    // it were not passed over.
    streams[1]->seekResult.startPosition = 500;
    streams[2]->seekResult.startPosition = 200;
    streams[0]->seekResult.endPosition = 100;
    streams[2]->seekResult.endPosition = 900;
    // Filled so that the reset below has lists to empty; these entries take no part in the start
    // and end found.
    streams[0]->seekResult.seekPositions.emplace_back(10, 20);
    streams[0]->seekResult.workingPositions.emplace_back(30, 40);
    streams[0]->seekResult.stepping = 1;
    int64_t position = 0;
    EXPECT_EQ(root.GetSeekStartPosition(&position), S_OK);
    EXPECT_EQ(position, 200);
    EXPECT_EQ(root.GetSeekEndPosition(&position), S_OK);
    EXPECT_EQ(position, 900);
    // Resets the seek result of the streams in the root, after which the range is unknown again
    // and the outputs go back to kNone.
    root.ResetSeekResults();
    EXPECT_EQ(root.GetSeekStartPosition(&position), E_FAIL);
    EXPECT_EQ(position, kNone);
    EXPECT_EQ(root.GetSeekEndPosition(&position), E_FAIL);
    const SRSeekResult& reset = streams[0]->seekResult;
    EXPECT_TRUE(reset.seekPositions.empty());
    EXPECT_TRUE(reset.workingPositions.empty());
    EXPECT_EQ(reset.stepping, 0);
    for (int64_t value : {reset.startPosition, reset.targetPosition, reset.endPosition, reset.targetTime,
                          reset.referenceTime, reset.referenceOffset, reset.stopPosition, reset.segmentLength,
                          reset.groupStartPosition}) {
        EXPECT_EQ(value, kNone);
    }
}

// Back by exactly 10 s is no discontinuity; by 10 s and 100 ns it is. A
// unit without a time is passed over.
TEST(SRRootTest, TimeDiscontinuityAtTenSecondsBack) {
    struct Row {
        std::vector<int64_t> times;
        uint8_t expected;
    };
    // Each time is compared with the last known one before it, not with the highest so far: 30 s,
    // 25 s, 15 s falls 15 s in all, but in steps of 5 s and 10 s, so it does not count. The flag
    // stays set when the time later moves forward, as in the fourth row. The last row's difference
    // does not fit in int64, so a plain subtraction would overflow and could miss the jump.
    const std::vector<Row> rows = {
        {{200'000'000, kNone, 100'000'000}, 0},
        {{200'000'000, kNone, 99'999'999}, 1},
        {{100'000'000, 300'000'000, 250'000'000, 150'000'000}, 0},  // each step back is under 10 s
        {{300'000'000, 100'000'000, 400'000'000}, 1},
        {{kNone, kNone}, 0},
        {{std::numeric_limits<int64_t>::max() - 1, std::numeric_limits<int64_t>::min()}, 1},
    };
    for (const Row& row : rows) {
        // A record without a root is enough: the check reads nothing but the record's own units.
        SRStreamAudio stream(PesId(0, 0xC0), 0);
        int64_t position = 0;
        for (int64_t time : row.times) {
            // Rising positions keep the units in the order of the row, which is the order in which
            // the check walks them.
            stream.units.Insert(position, new NavCollectionUnit(position, 3, time), 1);
            position += 100;
        }
        EXPECT_EQ(stream.CheckTimeDiscontinuity(), S_OK);
        EXPECT_EQ(stream.timeDiscontinuity, row.expected) << row.times.size();
    }
}

TEST(SRRootTest, ARecordDeletesItsOwnUnits) {
    // Declared outside the block, because the units count down in it while the root is being
    // destroyed.
    int alive = 0;
    {
        SRRoot root(nullptr);
        auto* stream = new SRStreamAudio(PesId(0, 0xC0), 0);
        root.AddStream(stream);
        stream->units.Insert(10, new CountedUnit(10, kNone, &alive), 0);
        stream->units.Insert(20, new CountedUnit(20, kNone, &alive), 1);
        EXPECT_EQ(alive, 2);
    }
    // Leaving the block destroys the root, which deletes the stream, which deletes its two units.
    EXPECT_EQ(alive, 0);
}

// The first stream with frames gives the source's frame duration.
TEST(SRRootTest, FrameDurationOfTheFirstStreamWithFrames) {
    // Audio and void streams report 0 and are passed over, so the default of 333,333 holds until a
    // video stream arrives. After that the first one decides: the second, with 370,000, changes
    // nothing.
    SRRoot root(nullptr);
    root.AddStream(new SRStreamAudio(PesId(0, 0xC0), 0));
    root.AddStream(new SRStreamVoid(PesId(0, 0xBD, 0x20), 0));
    EXPECT_EQ(root.GetFrameDuration(), 333333u);
    root.AddStream(new SRStreamVES(PesId(0, 0xE0), 0, 400000, RegistryTest::VesDetector(0xFFFF)));
    root.AddStream(new SRStreamVES(PesId(0, 0xE1), 0, 370000, RegistryTest::VesDetector(0xFFFF)));
    EXPECT_EQ(root.GetFrameDuration(), 400000u);
}

// The latest first time among a program's streams.
TEST(SRRootTest, ProgramStartTimes) {
    SRRoot root(nullptr);
    auto* a = new SRStreamAudio(PesId(1, 0xC0), 0);
    auto* b = new SRStreamAudio(PesId(1, 0xC1), 0);
    auto* c = new SRStreamAudio(PesId(1, 0xC2), 0);
    auto* d = new SRStreamAudio(PesId(2, 0xC0), 0);
    // Only two of the three streams in program 1 get a time. The unset one holds the largest int64
    // and would become the start time if it were included; program 2 has no known time and stays
    // unset.
    a->firstTime = 5'000'000;
    c->firstTime = 7'000'000;
    for (SRStream* s : {a, b, c, d}) {
        root.AddStream(s);
    }
    root.UpdateProgramStartTimes();
    EXPECT_EQ(root.FindProgram(1)->startTime, 7'000'000);
    EXPECT_EQ(root.FindProgram(2)->startTime, kNone);
}

// Each kind's answers, its members and its frame duration.
TEST(SRRootTest, RecordKinds) {
    TestOwner owner;
    SRRoot root(&owner);
    SPL_H263::H263StreamDescriptor h263;
    SPL_AVS::AVSStreamDetector avs;
    struct Row {
        std::string name;
        SRStream* stream;
        uint32_t kind;
        bool navigable;
        bool video;
        bool audio;
        uint32_t frameDuration;
        bool lookupCalculator;
    };
    // The declared rates run from 1 to 9 in row order, and the loop counts along to check that
    // each constructor stored its own. Default codec headers give default frame durations, such as
    // 333,666 for H.263 (1001/30000 s, truncated). The VC-1 stream is given 417,083, the period of
    // 24000/1001 frames per second, and answers 333,666.
    const std::vector<Row> rows = {
        {"MPEG video", new SRStreamVES(PesId(0, 0xE0), 1, 400000, RegistryTest::VesDetector(0)), 4, true, true, false, 400000, true},
        {"H.264", new SRStreamH264(PesId(0, 0xE1), 2, RegistryTest::TestH264Descriptor(false)), 8, true, true, false, 333333, true},
        {"MPEG-4", new SRStreamMPEG4(PesId(0, 0xE2), 3, SPL_MPEG4::MPEG4StreamDescriptor()), 9, true, true, false, 333333, false},
        {"H.263", new SRStreamH263(PesId(0, 0xE3), 4, h263), 9, true, true, false, 333666, false},
        {"VC-1", new SRStreamVC1(PesId(0, 0xE4), 5, 417083), 10, true, true, false, 333666, true},
        {"AVS", new SRStreamAVS(PesId(0, 0xE5), 6, avs), 22, true, true, false, 400000, false},
        {"audio", new SRStreamAudio(PesId(0, 0xC0), 7), 6, true, false, true, 0, false},
        {"PES", new SRStreamPES(PesId(0, 0xBD, 0xA0), 8), 6, true, false, false, 0, false},
        {"void", new SRStreamVoid(PesId(0, 0xBD, 0x20), 9), 0, false, false, false, 0, false},
    };
    uint32_t declared = 1;
    for (const Row& row : rows) {
        // The root takes the record over. It must be added before the calculator is requested,
        // because the record reaches the owner's callbacks through its root.
        root.AddStream(row.stream);
        SRStream& s = *row.stream;
        EXPECT_EQ(s.kind, row.kind) << row.name;
        EXPECT_EQ(s.bitRate, declared++) << row.name;
        EXPECT_EQ(s.IsNavigable(), row.navigable) << row.name;
        EXPECT_EQ(s.IsVideo(), row.video) << row.name;
        EXPECT_EQ(s.IsAudio(), row.audio) << row.name;
        EXPECT_EQ(s.GetFrameDuration(), row.frameDuration) << row.name;
        EXPECT_EQ(s.firstTime, kNone) << row.name;
        EXPECT_EQ(s.lastTime, kNone) << row.name;
        EXPECT_EQ(s.measuredBitRate, 0u) << row.name;
        EXPECT_EQ(s.timeDiscontinuity, 0) << row.name;
        // Fatal when null, since the next lines use the pointer; the scanner, index and calculator
        // are guarded the same way.
        ASSERT_NE(s.GetAnalyzer(), nullptr) << row.name;
        EXPECT_EQ(s.GetAnalyzer()->GetOwner(), &s) << row.name;
        EXPECT_TRUE(s.GetAnalyzer()->GetStreamId().Equals(s.streamId)) << row.name;
        // With nothing seen, a codec's own analyser still needs every pass;
        // the do-nothing one needs none.
        const std::string name = row.name;
        // (the audio analyser needs nothing of the sample and tail passes).
        const bool ownAnalyzer = name != "void";
        // Void streams have no analyser of their own, and the audio one is finished with these two
        // passes from the start, so both kinds answer true here.
        const bool ownTail = name != "void" && name != "audio";
        EXPECT_EQ(s.GetAnalyzer()->AnalyzeHead(false), !ownAnalyzer) << row.name;
        EXPECT_EQ(s.GetAnalyzer()->AnalyzeSample(), !ownTail) << row.name;
        EXPECT_EQ(s.GetAnalyzer()->AnalyzeTail(), !ownTail) << row.name;
        ASSERT_NE(s.GetScanner(), nullptr) << row.name;
        EXPECT_EQ(s.GetScanner()->GetCollection(), &s.units) << row.name;
        ASSERT_NE(s.GetIndexStream(), nullptr) << row.name;
        EXPECT_EQ(s.GetIndexStream()->GetEntryCount(), 0) << row.name;
        EXPECT_EQ(s.GetIndexStream()->GetStreamIdByte(), s.streamId.streamId) << row.name;
        // The callbacks are off for the first request and on for the second, so a kind that can
        // look positions up must return a different calculator. The choice is made on each
        // request, not when the record is built.
        owner.positionCallbacks = false;
        NavScanerCalculator* plain = s.GetCalculator();
        ASSERT_NE(plain, nullptr) << row.name;
        int64_t start = 0;
        int64_t end = 0;
        // The PES and video codec calculators find nothing to seek to in the
        // empty collection.
        const bool own = name == "PES" || name == "MPEG video" || name == "H.264" || name == "MPEG-4" ||
                         name == "H.263" || name == "VC-1";
        // E_FAIL comes from calculators that searched the empty collection. Void, audio and AVS
        // streams answer S_FALSE instead.
        const HRESULT done = own ? E_FAIL : S_FALSE;
        EXPECT_EQ(plain->CalculateScanRange(&start, &end), done) << row.name;
        owner.positionCallbacks = true;
        EXPECT_EQ(s.GetCalculator() != plain, row.lookupCalculator) << row.name;
    }
    // Choosing a calculator asks whether callbacks exist but performs no lookup.
    EXPECT_EQ(owner.lookups, 0);
}

TEST(SRRootTest, FrameDurationsOfTheCodecHeaders) {
    using RegistryTest::TestVidObjLayer;
    struct Row {
        std::string name;
        TestVidObjLayer layer;
        uint32_t expected;
    };
    // The duration is 10,000,000 x increment / resolution, truncated: 1/25 gives 400,000 and
    // 1001/30000 gives 333,666. Where the header can't supply it, the default 333,333 is used.
    // 65535/1 would be 655,350,000,000, which does not fit in 32 bits, so it falls back as well
    // instead of being cut to a wrong value.
    const std::vector<Row> rows = {
        {"fixed rate 1/25", TestVidObjLayer(true, 1, 1, 25), 400000},
        {"fixed rate 1001/30000", TestVidObjLayer(true, 1, 1001, 30000), 333666},
        {"no fixed rate", TestVidObjLayer(true, 0, 1, 25), 333333},
        {"not valid", TestVidObjLayer(false, 1, 1, 25), 333333},
        {"resolution 0", TestVidObjLayer(true, 1, 1, 0), 333333},
        {"increment 0", TestVidObjLayer(true, 1, 0, 25), 333333},
        {"a period beyond 32 bits", TestVidObjLayer(true, 1, 65535, 1), 333333},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(GetMPEG4FrameDuration(row.layer), row.expected) << row.name;
        // The same header is put into a stream to check that its frame duration follows the header
        // it holds at the time of the call, not the empty one it was built with.
        SRStreamMPEG4 stream(PesId(0, 0xE0), 0, SPL_MPEG4::MPEG4StreamDescriptor());
        stream.vidObjLayer = row.layer;
        EXPECT_EQ(stream.GetFrameDuration(), row.expected) << row.name;
    }
}

// 10,000,000 / frame rate, truncated; 400000 without a frame rate.
TEST(SRRootTest, AVSFrameDurationFromTheSequenceHeader) {
    struct Row {
        uint8_t frameRateCode;
        uint32_t expected;
    };
    // Code 3 is 25 frames per second, 400,000. Code 4 divides by 29.97 and gives 333,667, one more
    // than 1001/30000 gives for MPEG-4. Code 8 is 60 and gives 166,666. Codes 0 and 9 name no
    // frame rate and take the default.
    for (const Row& row : std::vector<Row>{{0, 400000}, {3, 400000}, {4, 333667}, {8, 166666}, {9, 400000}}) {
        AVSFixture::Sequence sequence;
        sequence.frameRateCode = row.frameRateCode;
        const std::vector<uint8_t> bytes = AVSFixture::Stream(sequence, 3);
        SPL_AVS::AVSStreamDetector detector;
        // Detection has to succeed for the codes without a frame rate too; otherwise their 400,000
        // would say nothing about the header.
        ASSERT_TRUE(detector.Detect(bytes.data(), static_cast<int32_t>(bytes.size()), 1));
        SRStreamAVS stream(PesId(0, 0xE0), 0, detector);
        EXPECT_EQ(stream.GetFrameDuration(), row.expected) << int(row.frameRateCode);
    }
}
