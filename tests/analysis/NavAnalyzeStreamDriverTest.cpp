// The analysis driver's passes over a navigation parser reading a host
// source, with scripted analysers: which passes each init mode runs, where
// the sample points and tail windows read, and how failures end the
// analysis with every analyser unsubscribed.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "analysis/NavAnalyzeBase.h"
#include "analysis/NavAnalyzeStream.h"
#include "config/EConfig.h"
#include "navigation/InputStreamReader.h"
#include "navigation/NavParser.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStreamVoid.h"
#include "tests/navigation/support/LoggingReader.h"
#include "tests/navigation/support/NavTestLoops.h"
#include "tests/support/TestData.h"

namespace {

using DMX::NavAnalyzeStream;

// An analyser whose verdict in each pass comes from a function the test can replace. Every call is
// counted before the function is asked, so a script receives 1 for the first call, 2 for the
// second and so on, and can change its answer by call number.
class ScriptedAnalyser : public DMX::NavAnalyzeBase {
public:
    ScriptedAnalyser(const SPL::StreamIdentifier& id, DMX::SRStream* owner) : NavAnalyzeBase(id, owner) {}
    // The default scripts are satisfied at once, so a test replaces only the pass it wants to
    // prolong or fail.
    std::function<bool(int, bool)> head = [](int, bool) { return true; };
    std::function<bool(int)> sample = [](int) { return true; };
    std::function<bool(int)> tail = [](int) { return true; };
    int heads = 0, samples = 0, tails = 0, resets = 0;
    // Keeps the flag of the latest head call only; an earlier call's value is overwritten.
    bool lastHeadEnd = false;

    bool AnalyzeHead(bool end) override {
        lastHeadEnd = end;
        return head(++heads, end);
    }
    bool AnalyzeSample() override { return sample(++samples); }
    bool AnalyzeTail() override { return tail(++tails); }
    void Reset() override { ++resets; }
};

// A stream record that hands out its own scripted analyser. The analyser is a member, so the
// pointer from GetAnalyzer is good for as long as the stream lives, and a test can rewrite its
// scripts between runs.
class ScriptedStream : public DMX::SRStreamVoid {
public:
    explicit ScriptedStream(const SPL::StreamIdentifier& id) : SRStreamVoid(id, 0), analyser(id, this) {}
    DMX::NavAnalyzeBase* GetAnalyzer() override { return &analyser; }
    ScriptedAnalyser analyser;
};

// Identifiers made here differ in the pid alone, which is enough to tell the scripted streams
// apart.
SPL::StreamIdentifier Pid(uint32_t pid) {
    SPL::StreamIdentifier id;
    id.Set(1, 0xE0, 0, pid, 1);
    return id;
}

// A transport stream of tests/data repeated to the length asked.
std::vector<uint8_t> RepeatedTS(size_t length) {
    const std::vector<uint8_t> ts = TestData::ReadFile("mpeg2_mp2.ts");
    std::vector<uint8_t> bytes;
    bytes.reserve(length);
    while (bytes.size() < length) bytes.insert(bytes.end(), ts.begin(), ts.end());
    // Cuts the last copy so the length is exact, even inside a packet: 200000 bytes are 1063 whole
    // packets of 188 and 156 bytes of another.
    bytes.resize(length);
    return bytes;
}

class NavAnalyzeDriverTest : public ::testing::Test {
protected:
    // Builds the source, the parser and the scripted streams. A test calls it before anything else
    // that uses them: Analyser() indexes the list filled here, and Length() is 0 until then.
    void Open(size_t length, int streams = 1) {
        bytes_ = RepeatedTS(length);
        reader_ = new NavTest::LoggingReader(bytes_.data(), bytes_.size());
        // The loop is set up from the first 256 KiB at most; a shorter source, such as the
        // 40000-byte one, gives all its bytes.
        const std::vector<uint8_t> head(bytes_.begin(), bytes_.begin() + std::min<size_t>(bytes_.size(), 0x40000));
        auto loop = NavTest::MakeLoop(NavTest::Kind::Transport, head, &parser_, 188);
        ASSERT_EQ(parser_.Open(DMX::InputStreamReader(reader_), loop.release()), S_OK);
        parser_.SetBuffered(true);
        for (int i = 0; i < streams; ++i) {
            auto* stream = new ScriptedStream(Pid(0x100 + i));
            streams_.push_back(stream);
            root_.AddStream(stream);
        }
        root_.Settings().timestampsUsable = 1;
        // Drops whatever was logged during opening, so the positions a test compares are those of
        // the analysis alone.
        reader_->reads.clear();
    }
    // Runs before the fixture's members are destroyed, so the parser is closed while the root and
    // its streams still exist. The reader's reference is given up only after that, and there is
    // none if Open was not called.
    void TearDown() override {
        parser_.Close();
        if (reader_ != nullptr) reader_->Release();
    }
    ScriptedAnalyser& Analyser(int i = 0) { return streams_[i]->analyser; }
    // Start offsets in the order the reads were made; lengths are left out, so an expected list
    // fixes where and how often the source is read.
    std::vector<LONGLONG> ReadPositions() const {
        std::vector<LONGLONG> positions;
        for (const auto& r : reader_->reads) positions.push_back(r.position);
        return positions;
    }
    int64_t Length() const { return static_cast<int64_t>(bytes_.size()); }

    std::vector<uint8_t> bytes_;
    NavTest::LoggingReader* reader_ = nullptr;
    DMX::NavParser parser_;
    DMX::SRRoot root_{nullptr};
    std::vector<ScriptedStream*> streams_;  // owned by the root
    DMX::EConfig config_{false};
};

TEST_F(NavAnalyzeDriverTest, DisabledInitScanParsesAndSubscribesNothing) {
    Open(200000);
    config_.disableNavigationInitScan = true;
    NavAnalyzeStream driver(&parser_);
    EXPECT_EQ(driver.Analyze(root_, Length(), config_), S_OK);
    EXPECT_EQ(driver.AnalyzeTail(root_, Length(), config_), S_OK);
    EXPECT_TRUE(reader_->reads.empty());
    // The counters only grow from 0, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(Analyser().heads + Analyser().samples + Analyser().tails + Analyser().resets, 0);
}

// The expected passes of one mode. The head has no flag because it runs in every case listed.
struct ModeCase {
    const char* name;
    EInitMode mode;
    uint8_t timestampsUsable;
    bool samples;
    bool tail;
};

// The parameter comes through WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class NavAnalyzeModeTest : public NavAnalyzeDriverTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(NavAnalyzeModeTest, EachModeRunsItsPasses) {
    const ModeCase& c = GetParam();
    Open(2 * 1024 * 1024);
    root_.Settings().timestampsUsable = c.timestampsUsable;
    config_.initMode = c.mode;
    NavAnalyzeStream driver(&parser_);
    EXPECT_EQ(driver.Analyze(root_, Length(), config_), S_OK);
    EXPECT_EQ(Analyser().heads, 1);
    // The analyser is asked once at each of the ten sample points, so the resets checked below
    // come to 12 for Normal, 2 for Simple and 1 for Simplest.
    EXPECT_EQ(Analyser().samples, c.samples ? 10 : 0);
    EXPECT_EQ(Analyser().tails, c.tail ? 1 : 0);
    // Every pass began with a reset of the subscribers.
    EXPECT_EQ(Analyser().resets, 1 + (c.samples ? 10 : 0) + (c.tail ? 1 : 0));
    EXPECT_TRUE(parser_.GetSubscribers().empty());
}

// The first two cases differ only in the timestamps: without usable ones the normal mode drops the
// sample points but keeps the tail.
INSTANTIATE_TEST_SUITE_P(Modes, NavAnalyzeModeTest,
                         ::testing::Values(ModeCase{"Normal", INIT_MODE_NORMAL, 1, true, true},
                                           ModeCase{"NormalWithoutTimestamps", INIT_MODE_NORMAL, 0, false, true},
                                           ModeCase{"Simple", INIT_MODE_SIMPLE, 1, false, true},
                                           ModeCase{"Simplest", INIT_MODE_SIMPLEST, 1, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// 10 MiB: one read at each of the ten sample points, then the tail windows
// growing backwards, each reaching 64 KiB into the one after it.
TEST_F(NavAnalyzeDriverTest, TenMiBSamplePointsAndTailWindows) {
    Open(10 * 1024 * 1024);
    // Refuses the first two windows, so the pass has to widen twice before it can end.
    Analyser().tail = [](int n) { return n >= 3; };
    NavAnalyzeStream driver(&parser_);
    EXPECT_EQ(driver.Analyze(root_, Length(), config_), S_OK);
    const LONGLONG L = Length();
    const LONGLONG K = 0x10000;
    // In units of 64 KiB the source has 160, and the samples start at units 13, 26, 39, 53, 66,
    // 79, 93, 106, 119 and 133. The tail windows start 1, 3 and 7 units before the end: each adds
    // twice the new data of the one before (1, 2, 4), and the overlap adds one more read to the
    // second and third, giving 1, 3 and 5 reads.
    const std::vector<LONGLONG> expected = {
        0,                                                                       // head
        851968, 1703936, 2555904, 3473408, 4325376, 5177344, 6094848, 6946816, 7798784, 8716288,  // samples
        L - K,                                                                   // [L - 64 KiB, L)
        L - 3 * K, L - 2 * K, L - K,                                             // [L - 192 KiB, L)
        L - 7 * K, L - 6 * K, L - 5 * K, L - 4 * K, L - 3 * K,                   // [L - 448 KiB, L - 128 KiB)
    };
    EXPECT_EQ(ReadPositions(), expected);
    EXPECT_EQ(Analyser().tails, 3);
}

// The whole source is smaller than one window: the first window is the
// whole source and an unsatisfied analyser ends the tail pass there with 1.
TEST_F(NavAnalyzeDriverTest, ASourceUnder64KiBHasOneTailWindow) {
    Open(40000);
    config_.initMode = INIT_MODE_SIMPLE;
    Analyser().tail = [](int) { return false; };
    NavAnalyzeStream driver(&parser_);
    EXPECT_EQ(driver.Analyze(root_, Length(), config_), S_FALSE);
    EXPECT_EQ(Analyser().tails, 1);
    // One read for the head and one for the single tail window, both from 0; the simple mode has
    // no sample reads in between.
    EXPECT_EQ(ReadPositions(), (std::vector<LONGLONG>{0, 0}));
}

TEST_F(NavAnalyzeDriverTest, AnUnsatisfiedHeadAtTheEndOfTheDataIsAFailure) {
    Open(300000);
    // Never satisfied, so the head runs on until the data ends, and the later passes must not
    // start.
    Analyser().head = [](int, bool) { return false; };
    NavAnalyzeStream driver(&parser_);
    EXPECT_EQ(driver.Analyze(root_, Length(), config_), E_FAIL);
    EXPECT_TRUE(Analyser().lastHeadEnd);
    EXPECT_EQ(Analyser().samples + Analyser().tails, 0);
    EXPECT_TRUE(parser_.GetSubscribers().empty());
    // Satisfied by the end of the data: success.
    Analyser().head = [](int, bool end) { return end; };
    // The same driver and parser are used again, so a failed analysis must leave them fit for
    // another run.
    EXPECT_EQ(driver.Analyze(root_, Length(), config_), S_OK);
}

// The offset at which reads begin to fail, the code they return, and whether AnalyzeTail is called
// by itself instead of the whole analysis.
struct FailureCase {
    const char* name;
    LONGLONG failFrom;
    HRESULT failure;
    bool tailOnly;
};

class NavAnalyzeFailureTest : public NavAnalyzeDriverTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(NavAnalyzeFailureTest, AReadErrorEndsTheAnalysisWithItsCodeAllUnsubscribed) {
    const FailureCase& c = GetParam();
    Open(10 * 1024 * 1024, 3);
    // The middle one of three analysers stays unsatisfied, so the tail pass cannot end in success
    // ahead of the failing read.
    Analyser(1).tail = [](int) { return false; };
    reader_->failFrom = c.failFrom;
    reader_->failure = c.failure;
    NavAnalyzeStream driver(&parser_);
    const HRESULT hr = c.tailOnly ? driver.AnalyzeTail(root_, Length(), config_) : driver.Analyze(root_, Length(), config_);
    // The codes differ between cases, so this holds only if the driver passes the reader's own
    // code on and does not replace it with a general one.
    EXPECT_EQ(hr, c.failure);
    EXPECT_TRUE(parser_.GetSubscribers().empty());
}

// The offsets choose the pass: 3473408 is the fourth sample point of a 10 MiB source, so the head
// and three samples come first. 0x8000 before the end lies inside the first tail window, behind
// everything the samples read.
INSTANTIATE_TEST_SUITE_P(Failures, NavAnalyzeFailureTest,
                         ::testing::Values(FailureCase{"InTheHead", 0, E_ABORT, false},
                                           FailureCase{"AtASamplePoint", 3473408, HRESULT(0x80070017), false},
                                           FailureCase{"InTheTail", 10 * 1024 * 1024 - 0x8000, E_FAIL, false},
                                           FailureCase{"InTheTailAlone", 10 * 1024 * 1024 - 0x30000, E_ABORT, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One analyser unsatisfied does not keep the others from being asked at
// every window: all are asked, in list order, and the pass goes on.
TEST_F(NavAnalyzeDriverTest, EveryTailWindowAsksEveryAnalyser) {
    Open(600000, 3);
    config_.initMode = INIT_MODE_SIMPLE;
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value, as each script needs its own, and the list by reference,
        // so all three write to one record. Analyser 0 is the one that refuses: being first, it
        // would keep the other two from being asked if the driver stopped at the first refusal.
        Analyser(i).tail = [&order, i](int) {
            order.push_back(i);
            return i != 0;
        };
    }
    NavAnalyzeStream driver(&parser_);
    // Analyser 0 is still unsatisfied when the windows reach the start of the data, which gives
    // S_FALSE and not an error. The windows start at 534464, 403392, 141248 and 0; a further 512
    // KiB would go past the start, so the last takes what is left.
    EXPECT_EQ(driver.Analyze(root_, Length(), config_), S_FALSE);
    // Windows of 64, 128, 256 KiB, then the rest down to 0: four.
    EXPECT_EQ(Analyser(0).tails, 4);
    EXPECT_EQ(Analyser(1).tails, 4);
    EXPECT_EQ(Analyser(2).tails, 4);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}));
}

}  // namespace
