// The scan processor's loops over scripted calculators: the navigation parser
// reads a real transport stream from memory, each stream's scanner logs the
// ranges it is told of, and each calculator answers from a script and logs
// what it was asked.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "analysis/NavScanerBase.h"
#include "analysis/seek/NavScanerCalculator.h"
#include "analysis/seek/NavScanerProcessor.h"
#include "navigation/InputStreamReader.h"
#include "navigation/NavParser.h"
#include "navigation/SRProgram.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStreamVoid.h"
#include "tests/navigation/support/LoggingReader.h"
#include "tests/navigation/support/NavTestLoops.h"
#include "tests/support/TestData.h"

namespace {

// Stands for an unknown position, time or range end. A start and end that are both kNone mean
// there is nothing to parse.
constexpr int64_t kNone = DMX::NavScanerProcessor::kNone;

// Logs each start, then passes the call on, so the real scanner still opens the range and marks
// what the parser finds. An empty log therefore proves that no range was begun for the stream.
class LoggingScanner : public DMX::NavScanerBase {
public:
    using NavScanerBase::NavScanerBase;
    HRESULT BeginRange(int64_t start) override {
        begins.push_back(start);
        return NavScanerBase::BeginRange(start);
    }
    std::vector<int64_t> begins;
};

// Answers CalculateScanRange and CalculateScanRangeAt from scripts; the
// default script finishes at once.
class ScriptCalculator : public DMX::NavScanerCalculator {
public:
    using Answer = std::function<HRESULT(int call, int64_t* start, int64_t* end)>;

    // The processor hands over a target each time it starts a scan, so the length of targets
    // counts the attempts, including those started over.
    void SetSeekPosition(const DMX::NavSeekPosition& target) override {
        targets.push_back(target);
        log.push_back("set");
    }
    void Reset() override { log.push_back("reset"); }
    HRESULT CalculateScanRange(int64_t* start, int64_t* end) override {
        log.push_back("ask");
        // Counts before calling, so scripts see call numbers starting at 1. The return value goes
        // to the processor unchanged: S_OK asks for the range written to start and end, S_FALSE
        // says the calculator is done.
        return lead(++asks, start, end);
    }
    HRESULT CalculateScanRangeAt(int64_t* start, int64_t* end, int64_t position, int64_t time) override {
        at.emplace_back(position, time);
        // The entry is appended first, so the log's new size is the call number, again starting at
        // 1.
        return follow(static_cast<int>(at.size()), start, end);
    }

    // Both defaults return S_FALSE without touching start and end, so a test scripts just the
    // stream it cares about and the others finish on their first ask.
    Answer lead = [](int, int64_t*, int64_t*) { return S_FALSE; };
    Answer follow = [](int, int64_t*, int64_t*) { return S_FALSE; };
    int asks = 0;
    std::vector<DMX::NavSeekPosition> targets;
    std::vector<std::pair<int64_t, int64_t>> at;
    // Order of set, reset and ask across one run. CalculateScanRangeAt is left out of it and shows
    // up in at instead, so a follower's log has no entry for being asked.
    std::vector<std::string> log;
};

class ScriptStream : public DMX::SRStreamVoid {
public:
    // The scanner is given the address of the inherited units. Base classes are built before
    // members, so the address is valid here, and tests read units to see what a parse recorded.
    explicit ScriptStream(const SPL::StreamIdentifier& id) : SRStreamVoid(id, 0), scanner(id, &units) {}
    DMX::NavScanerBase* GetScanner() override { return &scanner; }
    DMX::NavScanerCalculator* GetCalculator() override { return &calculator; }
    LoggingScanner scanner;
    ScriptCalculator calculator;
};

// Asks [s, e) on the calls up to count, then answers 1.
ScriptCalculator::Answer Range(int64_t s, int64_t e, int count = 1) {
    // Captures by value, because the answer is stored in a calculator and runs after this function
    // has returned.
    return [=](int call, int64_t* start, int64_t* end) {
        // S_FALSE has the value 1, the answer named above. With count 5, calls 1 to 5 ask the
        // range and call 6 ends the loop.
        if (call > count) return S_FALSE;
        *start = s;
        *end = e;
        return S_OK;
    };
}

class NavScanerProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        bytes_ = TestData::ReadFile("mpeg2_mp2_30s.ts");
        reader_ = new NavTest::LoggingReader(bytes_.data(), bytes_.size());
        // The navigation loop is built from the first 262144 bytes alone, so the test file must be
        // at least that long.
        const std::vector<uint8_t> head(bytes_.begin(), bytes_.begin() + 0x40000);
        auto loop = NavTest::MakeLoop(NavTest::Kind::Transport, head, &parser_, 188);
        // The loop's ownership passes to the parser through release(). A fatal failure here makes
        // the framework skip the test body but still run TearDown.
        ASSERT_EQ(parser_.Open(DMX::InputStreamReader(reader_), loop.release()), S_OK);
        parser_.SetBuffered(true);
    }
    // The parser is closed before the test drops its own reference to the reader, so it never
    // works on a reader that has gone.
    void TearDown() override {
        parser_.Close();
        reader_->Release();
    }
    // Into root (null: the fixture's).
    ScriptStream* Add(uint8_t streamId, uint32_t pid, DMX::SRRoot* root = nullptr) {
        SPL::StreamIdentifier id;
        // The stream id decides the role: 0xE0 is treated as video and can lead or step, while
        // 0xC0, 0xC1 and 0xBD are not.
        id.Set(1, streamId, 0, pid, 1);
        auto* s = new ScriptStream(id);
        (root != nullptr ? *root : root_).AddStream(s);
        return s;
    }
    // Sets just the unit and the time; the other fields keep the defaults of NavSeekPosition.
    static DMX::NavSeekPosition AtTime(int64_t t) {
        DMX::NavSeekPosition target;
        target.unit = DMX::NavTimeUnit_MediaTime;
        target.time = t;
        return target;
    }
    DMX::SRRootSettings& Settings() { return root_.Settings(); }
    int64_t Length() const { return static_cast<int64_t>(bytes_.size()); }

    std::vector<uint8_t> bytes_;
    NavTest::LoggingReader* reader_ = nullptr;
    DMX::NavParser parser_;
    DMX::SRRoot root_{nullptr};
};

// Audio is added first on purpose: the leader must be picked for being video, not for its place in
// the root.
TEST_F(NavScanerProcessorTest, TheFirstVideoStreamLeadsAndTheOthersFollowItsPositionAndProgramTime) {
    ScriptStream* audio = Add(0xC0, 0x101);
    ScriptStream* video = Add(0xE0, 0x100);
    ScriptStream* audio2 = Add(0xC1, 0x102);
    video->program->startTime = 10'000'000;
    video->calculator.lead = [&](int, int64_t*, int64_t*) {
        // The leader publishes its result while answering that it is done. The processor reads it
        // after the leader's loop: the position goes on as it is, and the time has the program
        // start taken off, 35,000,000 - 10,000,000 = 25,000,000.
        video->seekResult.targetPosition = 123456;
        video->seekResult.targetTime = 35'000'000;
        return S_FALSE;
    };
    DMX::NavScanerProcessor processor(&root_, &parser_);
    ASSERT_EQ(processor.Seek(AtTime(25'000'000)), S_OK);
    EXPECT_EQ(video->calculator.asks, 1);
    EXPECT_EQ(audio->calculator.asks, 0);
    // Every stream's calculator got the target; the followers the leader's.
    for (ScriptStream* s : {audio, video, audio2}) {
        ASSERT_EQ(s->calculator.targets.size(), 1u);
        EXPECT_EQ(s->calculator.targets[0].time, 25'000'000);
    }
    const std::vector<std::pair<int64_t, int64_t>> expected = {{123456, 25'000'000}};
    EXPECT_EQ(audio->calculator.at, expected);
    EXPECT_EQ(audio2->calculator.at, expected);
    EXPECT_TRUE(video->calculator.at.empty());
    // The parser outlives a scan, and in some tests outlives the streams too, so a subscription
    // left behind would point at destroyed objects.
    EXPECT_TRUE(parser_.GetSubscribers().empty());
}

// If either side of the subtraction is unknown, the result must be kNone and not a number computed
// from it. The position does not depend on either and is still passed on.
TEST_F(NavScanerProcessorTest, UnknownTargetTimeOrProgramStartGivesTheFollowersAnUnknownTime) {
    for (const auto& [targetTime, programStart] :
         std::vector<std::pair<int64_t, int64_t>>{{kNone, 0}, {5'000'000, kNone}, {kNone, kNone}}) {
        // A fresh root for each case, so that streams and results of the case before cannot take
        // part.
        DMX::SRRoot root(nullptr);
        SPL::StreamIdentifier vid, aid;
        vid.Set(1, 0xE0, 0, 0x100, 1);
        aid.Set(1, 0xC0, 0, 0x101, 1);
        auto* video = new ScriptStream(vid);
        auto* audio = new ScriptStream(aid);
        root.AddStream(video);
        root.AddStream(audio);
        video->program->startTime = programStart;
        // The init capture copies targetTime, because C++17 does not let a lambda capture a
        // structured binding by name.
        video->calculator.lead = [&, t = targetTime](int, int64_t*, int64_t*) {
            video->seekResult.targetPosition = 777;
            video->seekResult.targetTime = t;
            return S_FALSE;
        };
        DMX::NavScanerProcessor processor(&root, &parser_);
        ASSERT_EQ(processor.Seek(AtTime(0)), S_OK);
        const std::vector<std::pair<int64_t, int64_t>> expected = {{777, kNone}};
        EXPECT_EQ(audio->calculator.at, expected) << targetTime << " " << programStart;
    }
}

TEST_F(NavScanerProcessorTest, WithoutAVideoStreamTheFirstStreamLeads) {
    ScriptStream* first = Add(0xC0, 0x101);
    ScriptStream* second = Add(0xBD, 0x102);
    DMX::NavScanerProcessor processor(&root_, &parser_);
    ASSERT_EQ(processor.Seek(AtTime(0)), S_OK);
    EXPECT_EQ(first->calculator.asks, 1);
    EXPECT_TRUE(first->calculator.at.empty());
    EXPECT_EQ(second->calculator.asks, 0);
    EXPECT_EQ(second->calculator.at.size(), 1u);
}

// The two entry points differ in what they need: a seek takes any stream as leader and fails just
// on an empty root, while a step insists on a video stream.
TEST_F(NavScanerProcessorTest, AnEmptyRegistryOrNoVideoStreamForAStepFails) {
    DMX::NavScanerProcessor processor(&root_, &parser_);
    EXPECT_EQ(processor.Seek(AtTime(0)), E_FAIL);
    Add(0xC0, 0x101);
    EXPECT_EQ(processor.ScanVideoStreams(), E_FAIL);
    // The stepping flag is on even though the step failed, so it is set without waiting for the
    // outcome.
    EXPECT_EQ(Settings().nextGroupStepping, 1);
}

// The leader's or a follower's window below 0: parsing starts at byte 0,
// and every stream's scanner is told of the range.
TEST_F(NavScanerProcessorTest, AWindowBelowZeroParsesFromTheStartAndEveryScannerIsToldOfIt) {
    for (const bool follower : {false, true}) {
        SCOPED_TRACE(follower ? "follower" : "leader");
        DMX::SRRoot root(nullptr);
        ScriptStream* video = Add(0xE0, 0x100, &root);
        ScriptStream* audio = Add(0xC0, 0x101, &root);
        ScriptStream* other = Add(0xC1, 0x102, &root);
        (follower ? audio->calculator.follow : video->calculator.lead) = Range(-5000, 70000);
        // Opening the parser and the case before have already logged reads; the check on the first
        // read needs a log holding this case alone.
        reader_->reads.clear();
        DMX::NavScanerProcessor processor(&root, &parser_);
        ASSERT_EQ(processor.Seek(AtTime(0)), S_OK);
        // The start told to the scanners is the clamped 0, not -5000, and each gets it exactly
        // once, whichever calculator asked for the window.
        for (ScriptStream* s : {video, audio, other}) EXPECT_EQ(s->scanner.begins, std::vector<int64_t>{0});
        ASSERT_FALSE(reader_->reads.empty());
        EXPECT_EQ(reader_->reads.front().position, 0);
        // What was parsed is marked: a marker at 0 and one where it closed.
        EXPECT_TRUE(video->units.count(0));
        EXPECT_GT(video->units.size(), 1u);
        if (follower) {
            // Asked before the parse, after the parse steps, and once more.
            EXPECT_GE(audio->calculator.at.size(), 3u);
        }
    }
}

// A seek's pass reads 16 KiB first, doubling, and no more than 4 KiB past
// the range's end (then 4 KiB again, doubling); a reverse step reads whole
// 64 KiB pieces. Afterwards the parser reads 64 KiB again.
struct PassReadsCase {
    const char* name;
    // Chooses the entry point: ScanVideoStreams when true, Seek when false.
    bool stepping;
    int64_t end;
    // Expected lengths of the first reads in order. The number of entries also tells the leader
    // when to stop asking.
    std::vector<LONG> firstReads;
};

class NavScanerProcessorReadsTest : public NavScanerProcessorTest,
                                    public ::testing::WithParamInterface<PassReadsCase> {};

TEST_P(NavScanerProcessorReadsTest, PassReadsStartSmallAndStopNearTheRangesEnd) {
    const PassReadsCase& c = GetParam();
    ScriptStream* video = Add(0xE0, 0x100);
    // Asks [100000, end) until the reads have gone far enough.
    video->calculator.lead = [&](int, int64_t* start, int64_t* end) {
        // This is checked only when the leader is asked, and a single parse may read several
        // times, so more reads than expected can be logged. That is why the test compares just the
        // first ones.
        if (reader_->reads.size() >= c.firstReads.size()) return S_FALSE;
        *start = 100000;
        *end = c.end;
        return S_OK;
    };
    reader_->reads.clear();
    DMX::NavScanerProcessor processor(&root_, &parser_);
    const HRESULT r = c.stepping ? processor.ScanVideoStreams() : processor.Seek(AtTime(0));
    EXPECT_EQ(r, S_OK);
    ASSERT_GE(reader_->reads.size(), c.firstReads.size());
    EXPECT_EQ(reader_->reads.front().position, 100000);
    std::vector<LONG> lengths;
    for (size_t i = 0; i < c.firstReads.size(); ++i) lengths.push_back(reader_->reads[i].length);
    EXPECT_EQ(lengths, c.firstReads);
    // The smaller sizes belong to the pass. The parser is shared with later work, so its usual
    // read size must be back when the call returns.
    EXPECT_EQ(parser_.GetReadSize(), DMX::NavParser::kReadSize);
}

// For the seek to 200000, 16384 and 32768 bytes from 100000 reach 149152. The next read would be
// 65536, but the limit is 200000 + 4096 = 204096, which leaves 54944; then the size starts over at
// 4096. The open end has no limit, so doubling just stops at 65536. The reverse step's second read
// ends at 231072, well past the range, because no limit applies there.
INSTANTIATE_TEST_SUITE_P(Cases, NavScanerProcessorReadsTest,
                         ::testing::Values(PassReadsCase{"seek, open end", false, kNone, {16384, 32768, 65536, 65536}},
                                           PassReadsCase{"seek to 200000", false, 200000,
                                                         {16384, 32768, 54944, 4096, 8192}},
                                           PassReadsCase{"reverse step", true, 200000, {65536, 65536, 65536}}));

// The seek method at the start, the leader's failure, and what comes of it.
struct FailureCase {
    uint32_t method;
    uint8_t stepping;  // a reverse step
    HRESULT failure;
    HRESULT result;
    // How often the leader is asked in total. It fails on every ask, so this equals the number of
    // attempts.
    int asks;
    uint32_t methodAfter;
};

class NavScanerProcessorFailureTest : public NavScanerProcessorTest,
                                      public ::testing::WithParamInterface<FailureCase> {};

TEST_P(NavScanerProcessorFailureTest, ByTimeARetryByPositionByPositionOrStepTheFailure) {
    const FailureCase c = GetParam();
    ScriptStream* video = Add(0xE0, 0x100);
    Settings().seekMethod = c.method;
    video->calculator.lead = [&](int, int64_t*, int64_t*) { return c.failure; };
    DMX::NavScanerProcessor processor(&root_, &parser_);
    const HRESULT r = c.stepping ? processor.ScanVideoStreams() : processor.Seek(AtTime(0));
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(video->calculator.asks, c.asks);
    // Each attempt hands the target over again before asking; a retry does not go on with the
    // state of the failed one.
    EXPECT_EQ(video->calculator.targets.size(), static_cast<size_t>(c.asks));
    EXPECT_EQ(Settings().seekMethod, c.methodAfter);
    EXPECT_TRUE(parser_.GetSubscribers().empty());
}

// A seek by timestamps or time codes has position to fall back on: the first ask fails, the method
// changes, the second ask fails and its error is returned. By position nothing is left to try, so
// one ask is enough. A step returns its error at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavScanerProcessorFailureTest,
    ::testing::Values(FailureCase{DMX::NavSeekMethod_Timestamps, 0, E_FAIL, E_FAIL, 2, DMX::NavSeekMethod_Position},
                      FailureCase{DMX::NavSeekMethod_TimeCodes, 0, E_FAIL, E_FAIL, 2, DMX::NavSeekMethod_Position},
                      FailureCase{DMX::NavSeekMethod_Position, 0, E_FAIL, E_FAIL, 1, DMX::NavSeekMethod_Position},
                      // A reverse step at the start of the file keeps the method.
                      FailureCase{DMX::NavSeekMethod_Timestamps, 1, VFW_E_NOT_FOUND, VFW_E_NOT_FOUND, 1,
                                  DMX::NavSeekMethod_Timestamps}));

TEST_F(NavScanerProcessorTest, AMethodDroppedByTheLeaderStartsTheScanOverByPosition) {
    ScriptStream* video = Add(0xE0, 0x100);
    Settings().seekMethod = DMX::NavSeekMethod_Timestamps;
    // Call 1 gets a range parsed, call 2 drops the method and call 3, in the scan started over,
    // finishes.
    video->calculator.lead = [&](int call, int64_t* start, int64_t* end) {
        if (call == 1) {
            *start = 0;
            *end = 50000;
            return S_OK;
        }
        if (call == 2) {
            // The discontinuity test: the method drops while answering 1.
            Settings().seekMethod = DMX::NavSeekMethod_Position;
            // Taken alone this answer would end the leader's loop as a success. The processor must
            // notice that the method changed meanwhile, which shows in the second target.
            return S_FALSE;
        }
        return S_FALSE;
    };
    DMX::NavScanerProcessor processor(&root_, &parser_);
    ASSERT_EQ(processor.Seek(AtTime(0)), S_OK);
    EXPECT_EQ(video->calculator.targets.size(), 2u);
    EXPECT_EQ(Settings().seekMethod, DMX::NavSeekMethod_Position);
}

// Always-PTS navigation and usable timestamps: both set the method to 1 before
// and after a scan; otherwise a dropped method stays 0.
TEST_F(NavScanerProcessorTest, SeekSetsMethodOneOnlyWithAlwaysPtsAndUsableTimestamps) {
    ScriptStream* video = Add(0xE0, 0x100);
    // A marker for not seen yet, different from the methods used here.
    uint32_t methodSeen = 99;
    video->calculator.lead = [&](int, int64_t*, int64_t*) {
        // Keeps the first ask only. Dropping the method can start the scan over, and that later
        // ask would overwrite the value with the position method.
        if (methodSeen == 99) methodSeen = Settings().seekMethod;
        // Drops the method in each case, so the value after the scan shows whether Seek set it
        // again.
        Settings().seekMethod = DMX::NavSeekMethod_Position;
        return S_FALSE;
    };
    for (const auto& [always, usable] : std::vector<std::pair<uint8_t, uint8_t>>{{1, 1}, {1, 0}, {0, 1}, {0, 0}}) {
        // The cases share one root, and a scan leaves its changes in the settings, so each case
        // sets all three again.
        Settings().seekMethod = DMX::NavSeekMethod_Position;
        Settings().alwaysPTSNavigation = always;
        Settings().timestampsUsable = usable;
        methodSeen = 99;
        DMX::NavScanerProcessor processor(&root_, &parser_);
        ASSERT_EQ(processor.Seek(AtTime(0)), S_OK);
        const uint32_t expected = always && usable ? DMX::NavSeekMethod_Timestamps : DMX::NavSeekMethod_Position;
        EXPECT_EQ(methodSeen, expected) << int{always} << int{usable};
        EXPECT_EQ(Settings().seekMethod, expected) << int{always} << int{usable};
    }
}

// A calculator that asks again for what was just parsed while nothing new
// was recorded would hang the seek.
TEST_F(NavScanerProcessorTest, ARoundRepeatingTheLastOneWithoutProgressFails) {
    for (const auto& [s, e] : std::vector<std::pair<int64_t, int64_t>>{
             {1000, 1000}, {5000, 2000}, {Length(), kNone}, {Length() + 100, Length() + 200}}) {
        DMX::SRRoot root(nullptr);
        SPL::StreamIdentifier vid;
        vid.Set(1, 0xE0, 0, 0x100, 1);
        auto* video = new ScriptStream(vid);
        root.AddStream(video);
        // Starting by position rules out the retry that follows a failure by timestamps, so the
        // ranges counted below belong to a single attempt.
        root.Settings().seekMethod = DMX::NavSeekMethod_Position;
        // With 1000 answers the script cannot be what ends the loop: running out would give S_OK
        // after far more than three ranges.
        video->calculator.lead = Range(s, e, 1000);
        DMX::NavScanerProcessor processor(&root, &parser_);
        EXPECT_EQ(processor.Seek(AtTime(0)), E_FAIL) << s << " " << e;
        EXPECT_LE(video->scanner.begins.size(), 3u) << s << " " << e;
        EXPECT_TRUE(parser_.GetSubscribers().empty());
    }
}

TEST_F(NavScanerProcessorTest, RoundsThatMoveOrRecordSomethingNewGoOn) {
    ScriptStream* video = Add(0xE0, 0x100);
    Settings().seekMethod = DMX::NavSeekMethod_Position;
    // Round k is the k-th range begun: the first two ask the same range (the
    // first one's parse marked it), then two new ranges, then done.
    video->calculator.lead = [&](int, int64_t* start, int64_t* end) {
        // Counts ranges begun instead of calls, which ties the script to what was really parsed.
        // The values 0, 1, 2 and 3 give starts 0, 0, 200000 and 300000, and 4 ends the scan. The
        // repeat at 1 is allowed because the first parse recorded something.
        const auto k = static_cast<int64_t>(video->scanner.begins.size());
        if (k >= 4) return S_FALSE;
        *start = k < 2 ? 0 : k * 100000;
        *end = *start + 10;
        return S_OK;
    };
    DMX::NavScanerProcessor processor(&root_, &parser_);
    EXPECT_EQ(processor.Seek(AtTime(0)), S_OK);
    EXPECT_EQ(video->scanner.begins, (std::vector<int64_t>{0, 0, 200000, 300000}));
}

// S_OK with both ends unknown is neither finished nor a failure: the processor begins no range and
// reads nothing, but comes back with a second ask.
TEST_F(NavScanerProcessorTest, AFollowerWithNothingToParseIsAskedAgainWithoutParsing) {
    Add(0xE0, 0x100);
    ScriptStream* audio = Add(0xC0, 0x101);
    audio->calculator.follow = [](int call, int64_t* start, int64_t* end) {
        if (call > 1) return S_FALSE;
        *start = kNone;
        *end = kNone;
        return S_OK;
    };
    DMX::NavScanerProcessor processor(&root_, &parser_);
    reader_->reads.clear();
    ASSERT_EQ(processor.Seek(AtTime(0)), S_OK);
    EXPECT_EQ(audio->calculator.at.size(), 2u);
    EXPECT_TRUE(audio->scanner.begins.empty());
    EXPECT_TRUE(reader_->reads.empty());
}

TEST_F(NavScanerProcessorTest, AFollowerRepeatingAnUnknownRangeFails) {
    Add(0xE0, 0x100);
    ScriptStream* audio = Add(0xC0, 0x101);
    audio->calculator.follow = [](int, int64_t* start, int64_t* end) {
        *start = kNone;
        *end = kNone;
        return S_OK;
    };
    DMX::NavScanerProcessor processor(&root_, &parser_);
    EXPECT_EQ(processor.Seek(AtTime(0)), E_FAIL);
    // The first unknown range is accepted; the second, identical and with nothing parsed between,
    // is taken as no progress and ends the seek.
    EXPECT_EQ(audio->calculator.at.size(), 2u);
}

TEST_F(NavScanerProcessorTest, SeekAndStepResetsTheCalculatorsBetweenWithSteppingOn) {
    ScriptStream* video = Add(0xE0, 0x100);
    ScriptStream* audio = Add(0xC0, 0x101);
    std::vector<uint8_t> stepping;
    video->calculator.lead = [&](int, int64_t*, int64_t*) {
        // Samples the flag at the moment of the ask, since its value after the call would not show
        // that the seek part ran with stepping off.
        stepping.push_back(Settings().nextGroupStepping);
        return S_FALSE;
    };
    DMX::NavScanerProcessor processor(&root_, &parser_);
    ASSERT_EQ(processor.SeekAndScanVideoStreams(AtTime(40'000'000)), S_OK);
    // The reset has to come after the seek's last ask and before the step's target, or the step
    // would start from what the calculator kept from the seek.
    const std::vector<std::string> expected = {"set", "ask", "reset", "set", "ask"};
    EXPECT_EQ(video->calculator.log, expected);
    EXPECT_EQ(stepping, (std::vector<uint8_t>{0, 1}));
    // The step's target: every form unknown.
    ASSERT_EQ(video->calculator.targets.size(), 2u);
    EXPECT_EQ(video->calculator.targets[1].time, kNone);
    EXPECT_EQ(video->calculator.targets[1].bytePosition, kNone);
    // The audio calculator is reset, and not part of the step.
    EXPECT_EQ(audio->calculator.log, (std::vector<std::string>{"set", "reset"}));
    EXPECT_TRUE(parser_.GetSubscribers().empty());
}

TEST_F(NavScanerProcessorTest, AParserFailureEndsTheScanAndUnsubscribes) {
    ScriptStream* video = Add(0xE0, 0x100);
    video->calculator.lead = Range(0, 100000, 5);
    // Set only now, because SetUp needs the parser to open without an error.
    reader_->failFrom = 0;
    DMX::NavScanerProcessor processor(&root_, &parser_);
    // The script still has ranges to give when the read fails, so the error has to come from the
    // parser and end the loop at once.
    EXPECT_TRUE(FAILED(processor.Seek(AtTime(0))));
    EXPECT_TRUE(parser_.GetSubscribers().empty());
}

// The processor's lock serialises its entry points: a seek and a
// seek-and-step from two threads never run a calculator at the same time.
TEST_F(NavScanerProcessorTest, ThreadsAreSerialisedByTheLock) {
    ScriptStream* video = Add(0xE0, 0x100);
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    video->calculator.lead = [&](int, int64_t*, int64_t*) {
        const int now = ++inside;
        most = std::max(most.load(), now);
        // Yielding while counted as inside gives the other thread a chance to enter, which makes a
        // missing lock far more likely to show.
        std::this_thread::yield();
        --inside;
        return S_FALSE;
    };
    DMX::NavScanerProcessor processor(&root_, &parser_);
    // Atomic because both threads count into it, outside the processor's lock.
    std::atomic<int> failures{0};
    const auto run = [&](bool step) {
        for (int i = 0; i < 200; ++i) {
            const HRESULT r = step ? processor.SeekAndScanVideoStreams(AtTime(i)) : processor.Seek(AtTime(i));
            if (r != S_OK) ++failures;
        }
    };
    std::thread a(run, false);
    std::thread b(run, true);
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    // Exactly 1 says two things: the calculator did run, and never twice at once.
    EXPECT_EQ(most, 1);
    EXPECT_TRUE(parser_.GetSubscribers().empty());
}

}  // namespace
