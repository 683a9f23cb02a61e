#include "filter/TimeSupervisorCommon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using DMX::TimeSupervisorCommon;
using DMX::TimeSupervisorStream;

constexpr int64_t kUnset = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

SPL::StreamIdentifier Id(uint8_t streamId, uint8_t substreamId = 0, uint32_t program = 1) {
    SPL::StreamIdentifier id;
    id.Set(program, streamId, substreamId, 0, 0);
    return id;
}

// Keys stand for the output pins that deliver the streams.
int keyA, keyB, keyV, keyS;

struct Step {
    int64_t input;
    int64_t reference;
    int64_t output;
    bool discontinuity;
};

struct SingleStreamCase {
    const char* name;
    int64_t tolerance;
    std::vector<Step> steps;
};

class SingleStreamTest : public testing::TestWithParam<SingleStreamCase> {};

TEST_P(SingleStreamTest, OutputsFollowTheTable) {
    const SingleStreamCase& c = GetParam();
    int64_t tolerance = c.tolerance;
    TimeSupervisorCommon supervisor(&tolerance);
    const SPL::StreamIdentifier id = Id(0xE0);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        EXPECT_EQ(supervisor.Process(id, step.input, step.reference, &keyV), step.output) << "step " << i;
        ASSERT_NE(supervisor.FindStream(id), nullptr);
        EXPECT_EQ(supervisor.FindStream(id)->IsDiscontinuity(), step.discontinuity) << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleStreamTest,
    testing::Values(
        // Within the tolerance the offset holds; beyond it the stream
        // continues from its last output.
        SingleStreamCase{"JumpKeepsContinuity",
                         15000000,
                         {{10000000, kUnset, 0, true},
                          {20000000, kUnset, 10000000, false},
                          {60000000, kUnset, 10000000, true},
                          {61000000, kUnset, 11000000, false},
                          {5000000, kUnset, 11000000, true}}},
        // With the reference clock the expected input is predicted: a time
        // more than half the tolerance off the prediction maps onto the
        // predicted output even though it is no jump.
        SingleStreamCase{"PredictionFromReference",
                         15000000,
                         {{10000000, 0, 0, true},
                          {10400000, 400000, 400000, false},
                          {20000000, 800000, 800000, true},
                          {20400000, 1200000, 1200000, false}}},
        // A jump with prediction lands on the predicted output, not the last one.
        SingleStreamCase{"JumpWithPrediction",
                         15000000,
                         {{10000000, 0, 0, true},
                          {90000000, 400000, 400000, true},
                          {90400000, 800000, 800000, false}}},
        // Nothing lies within a negative tolerance: every time is a jump and
        // the output stays on the last one.
        SingleStreamCase{"NegativeToleranceEveryTimeJumps",
                         -1,
                         {{10000000, kUnset, 0, true},
                          {10000000, kUnset, 0, true},
                          {20000000, kUnset, 0, true}}},
        SingleStreamCase{"MostNegativeTolerance",
                         kMin,
                         {{10000000, kUnset, 0, true}, {kMin, kUnset, 0, true}, {kUnset - 1, kUnset, 0, true}}},
        // Tolerance 0: only an equal time keeps the offset.
        SingleStreamCase{"ZeroTolerance",
                         0,
                         {{10000000, kUnset, 0, true},
                          {10000000, kUnset, 0, false},
                          {10000001, kUnset, 0, true}}},
        // The largest tolerance sees no jump short of the whole range; the
        // first time after a reset is still a jump (no last input).
        SingleStreamCase{"LargestToleranceNeverJumps",
                         kUnset,
                         {{10000000, kUnset, 0, true},
                          {-5000000000000000000, kUnset, -5000000000000000000 - 10000000, false},
                          {4000000000000000000, kUnset, 4000000000000000000 - 10000000, false},
                          {kMin, kUnset, 0, true}}},
        // A prediction beyond the range saturates instead of wrapping.
        SingleStreamCase{"PredictionSaturates",
                         kUnset,
                         {{10000000, 0, 0, true},
                          {-5000000000000000000, kUnset - 1, -5000000000000000000 - kMin, true}}}),
    [](const testing::TestParamInfo<SingleStreamCase>& info) { return std::string(info.param.name); });

TEST(TimeSupervisorTest, ResetMakesTheFirstTimeAJumpOntoZero) {
    int64_t tolerance = kUnset;
    TimeSupervisorCommon supervisor(&tolerance);
    const SPL::StreamIdentifier id = Id(0xC0);
    EXPECT_EQ(supervisor.Process(id, 10000000, kUnset, &keyA), 0);
    EXPECT_EQ(supervisor.Process(id, 30000000, kUnset, &keyA), 20000000);
    supervisor.Reset();
    const TimeSupervisorStream* stream = supervisor.FindStream(id);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->HasLastInput());
    EXPECT_EQ(stream->GetLastOutput(), 0);
    EXPECT_EQ(stream->GetOffset(), 0);
    EXPECT_TRUE(stream->IsDiscontinuity());
    // However large the tolerance, an unset last input is a jump.
    EXPECT_EQ(supervisor.Process(id, 50000000, kUnset, &keyA), 0);
    EXPECT_TRUE(stream->IsDiscontinuity());
    EXPECT_EQ(supervisor.Process(id, 50400000, kUnset, &keyA), 400000);
}

TEST(TimeSupervisorTest, ForcedMappingAppliesNearItsInput) {
    int64_t tolerance = 15000000;
    TimeSupervisorCommon supervisor(&tolerance);
    const SPL::StreamIdentifier id = Id(0xE0);
    supervisor.Process(id, 10000000, kUnset, &keyV);
    supervisor.Reset();
    ASSERT_EQ(supervisor.ForceMapping(id, 100000000, 5000000), S_OK);
    EXPECT_EQ(supervisor.Process(id, 100400000, kUnset, &keyV), 5400000);
    EXPECT_EQ(supervisor.Process(id, 100800000, kUnset, &keyV), 5800000);
}

// A seek before the first playback: the stream is not supervised yet, so
// its mapping waits for its first record; a reset drops it.
TEST(TimeSupervisorTest, ForcedMappingOfANewStreamWaitsForItsFirstRecord) {
    int64_t tolerance = 15000000;
    TimeSupervisorCommon supervisor(&tolerance);
    const SPL::StreamIdentifier video = Id(0xE0);
    const SPL::StreamIdentifier audio = Id(0xC0);
    EXPECT_EQ(supervisor.ForceMapping(video, 100000000, 5000000), S_FALSE);
    EXPECT_EQ(supervisor.ForceMapping(audio, TimeSupervisorStream::kForceAnyInput, 2000000), S_FALSE);
    EXPECT_EQ(supervisor.ForceMapping(audio, TimeSupervisorStream::kForceAnyInput, 3000000), S_FALSE);  // replaces
    EXPECT_EQ(supervisor.Process(video, 100400000, kUnset, &keyV), 5400000);
    EXPECT_EQ(supervisor.Process(audio, 123456789, kUnset, &keyA), -3000000);
    EXPECT_EQ(supervisor.Process(audio, 124456789, kUnset, &keyA), -2000000);

    TimeSupervisorCommon other(&tolerance);
    other.ForceMapping(video, 100000000, 5000000);
    other.Reset();
    EXPECT_EQ(other.Process(video, 100400000, kUnset, &keyV), 0);
    other.Clear();
    other.ForceMapping(video, 100000000, 5000000);
    other.Clear();
    EXPECT_EQ(other.Process(video, 100400000, kUnset, &keyV), 0);
}

TEST(TimeSupervisorTest, ForcedMappingIsTriedOnce) {
    int64_t tolerance = 15000000;
    TimeSupervisorCommon supervisor(&tolerance);
    const SPL::StreamIdentifier id = Id(0xE0);
    supervisor.Process(id, 10000000, kUnset, &keyV);
    supervisor.Reset();
    supervisor.ForceMapping(id, 100000000, 5000000);
    // Outside the one-second window: an ordinary first time.
    EXPECT_EQ(supervisor.Process(id, 300000000, kUnset, &keyV), 0);
    // The mapping is spent: the next time near it is an ordinary jump.
    EXPECT_EQ(supervisor.Process(id, 100400000, kUnset, &keyV), 0);
    // The window is open below one second only.
    supervisor.Reset();
    supervisor.ForceMapping(id, 100000000, 5000000);
    EXPECT_EQ(supervisor.Process(id, 110000000, kUnset, &keyV), 0);
    supervisor.Reset();
    supervisor.ForceMapping(id, 100000000, 5000000);
    EXPECT_EQ(supervisor.Process(id, 90000001, kUnset, &keyV), -4999999);
}

TEST(TimeSupervisorTest, MarkerMapsAnyTimeOntoMinusOutput) {
    int64_t tolerance = 15000000;
    TimeSupervisorCommon supervisor(&tolerance);
    const SPL::StreamIdentifier id = Id(0xE0);
    supervisor.Process(id, 10000000, kUnset, &keyV);
    supervisor.Reset();
    supervisor.ForceMapping(id, TimeSupervisorStream::kForceAnyInput, 7000000);
    EXPECT_EQ(supervisor.Process(id, 123456789, kUnset, &keyV), -7000000);
    EXPECT_EQ(supervisor.Process(id, 124456789, kUnset, &keyV), -6000000);
    // Spent: the next reset starts at 0 again.
    supervisor.Reset();
    EXPECT_EQ(supervisor.Process(id, 5000000, kUnset, &keyV), 0);
}

TEST(TimeSupervisorTest, SyncGivesTheProgramTheFirstAudioOffset) {
    int64_t tolerance = 15000000;
    TimeSupervisorCommon supervisor(&tolerance);
    const SPL::StreamIdentifier a1 = Id(0xC0), a2 = Id(0xC1), v = Id(0xE0);
    EXPECT_EQ(supervisor.Process(v, 10500000, kUnset, &keyV), 0);
    EXPECT_EQ(supervisor.Process(a1, 10000000, kUnset, &keyA), 0);
    EXPECT_EQ(supervisor.Process(a2, 10200000, kUnset, &keyB), 0);
    // The first continuous output lets the program align on the first audio stream.
    EXPECT_EQ(supervisor.Process(a1, 10400000, kUnset, &keyA), 400000);
    for (const SPL::StreamIdentifier* id : {&a1, &a2, &v}) {
        EXPECT_EQ(supervisor.FindStream(*id)->GetOffset(), 10000000);
    }
    EXPECT_EQ(supervisor.Process(a2, 10600000, kUnset, &keyB), 600000);
    EXPECT_EQ(supervisor.Process(v, 10900000, kUnset, &keyV), 900000);
    ASSERT_EQ(supervisor.Programs().size(), 1u);
}

TEST(TimeSupervisorTest, SyncFallsBackToVideoAndLeavesFarStreams) {
    int64_t tolerance = 15000000;
    TimeSupervisorCommon supervisor(&tolerance);
    const SPL::StreamIdentifier v = Id(0xE0), other = Id(0xFD), distant = Id(0xC0);
    supervisor.Process(other, 10100000, kUnset, &keyB);
    supervisor.Process(distant, 500000000, kUnset, &keyA);
    supervisor.Process(v, 10000000, kUnset, &keyV);
    supervisor.Process(other, 10300000, kUnset, &keyB);  // "other" is the only candidate
    EXPECT_EQ(supervisor.FindStream(v)->GetOffset(), 10100000);
    supervisor.Process(v, 10500000, kUnset, &keyV);  // now video leads over "other"
    EXPECT_EQ(supervisor.FindStream(v)->GetOffset(), 10100000);
    EXPECT_EQ(supervisor.FindStream(distant)->GetOffset(), 500000000);
    // A program of its own is never aligned with this one.
    const SPL::StreamIdentifier elsewhere = Id(0xC0, 0, 2);
    supervisor.Process(elsewhere, 10200000, kUnset, &keyS);
    supervisor.Process(v, 10600000, kUnset, &keyV);
    EXPECT_EQ(supervisor.FindStream(elsewhere)->GetOffset(), 10200000);
    EXPECT_EQ(supervisor.Programs().size(), 2u);
}

TEST(TimeSupervisorTest, SubpictureBorrowsANearbyOffsetWithoutState) {
    int64_t tolerance = 15000000;
    TimeSupervisorCommon supervisor(&tolerance);
    const SPL::StreamIdentifier v = Id(0xE0), sub = Id(0xBD, 0x20);
    supervisor.Process(v, 30000000, kUnset, &keyV);
    supervisor.Process(v, 31000000, kUnset, &keyV);
    // Within half the tolerance of the video's last input: the video's offset.
    EXPECT_EQ(supervisor.Process(sub, 37000000, kUnset, &keyS), 7000000);
    const TimeSupervisorStream* stream = supervisor.FindStream(sub);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->HasLastInput());
    EXPECT_EQ(stream->GetOffset(), 0);
    EXPECT_TRUE(stream->IsDiscontinuity());
    // Farther away it supervises itself.
    EXPECT_EQ(supervisor.Process(sub, 40000000, kUnset, &keyS), 0);
    EXPECT_TRUE(stream->HasLastInput());
    // A negative tolerance lends nothing.
    tolerance = -1;
    EXPECT_EQ(supervisor.Process(sub, 40000000, kUnset, &keyS), 0);
    EXPECT_EQ(stream->GetLastInput(), 40000000);
}

TEST(TimeSupervisorTest, StreamsAreAddedOnceByIdentifierAndClearedWhole) {
    int64_t tolerance = 15000000;
    TimeSupervisorCommon supervisor(&tolerance);
    const SPL::StreamIdentifier v = Id(0xE0);
    EXPECT_EQ(supervisor.AddStream(v, &keyV), S_OK);
    EXPECT_EQ(supervisor.AddStream(v, &keyV), S_OK);  // the program's S_FALSE is no failure
    ASSERT_EQ(supervisor.Programs().size(), 1u);
    EXPECT_EQ(supervisor.Programs().front()->AddStream(v, &keyA), S_FALSE);
    EXPECT_EQ(supervisor.Programs().front()->Streams().size(), 1u);
    supervisor.Clear();
    EXPECT_TRUE(supervisor.Programs().empty());
    EXPECT_EQ(supervisor.FindStream(v), nullptr);
    EXPECT_EQ(supervisor.Process(v, 20000000, kUnset, &keyV), 0);
    EXPECT_NE(supervisor.FindStream(v), nullptr);
}

TEST(TimeSupervisorTest, ToleranceIsReadAtEachUse) {
    int64_t tolerance = 15000000;
    TimeSupervisorCommon supervisor(&tolerance);
    const SPL::StreamIdentifier v = Id(0xE0);
    supervisor.Process(v, 10000000, kUnset, &keyV);
    EXPECT_EQ(supervisor.Process(v, 20000000, kUnset, &keyV), 10000000);
    tolerance = 1000000;
    EXPECT_EQ(supervisor.Process(v, 30000000, kUnset, &keyV), 10000000);
}

}  // namespace
