// The seeking object over a stand-in navigation manager.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "navigation/NavSeekImpl.h"

namespace {

using DMX::NavSeekImpl;

// Media time counts 100-ns units, so this many make a second.
constexpr int64_t kSecond = 10'000'000;

// One seek as the host received it. The positions are in the seeking object's current time format,
// so they are bytes once a test has switched to bytes.
struct SeekCall {
    int64_t start;
    int64_t stop;
    double rate;
};

// Tests steer the object by setting the plain fields and then read back the two logs, seeks and
// rates, to see what reached the host and in what order.
class FakeHost : public DMX::NavSeekHost {
public:
    bool opened = true;
    bool growing = false;
    int64_t duration = 60 * kSecond;
    int64_t startTime = 0;
    // A byte count, unlike the two times above: 60 s at the fixture's 1,000,000 bytes a second.
    int64_t available = 60'000'000;
    double rate = 1.0;
    // What SetPositions returns. The call is logged before the answer is given, so a failed seek
    // still shows up in seeks.
    HRESULT answer = S_OK;
    std::vector<SeekCall> seeks;
    std::vector<double> rates;

    bool IsOpened() const override { return opened; }
    bool IsGrowing() const override { return growing; }
    int64_t GetDuration() override { return duration; }
    int64_t GetStartTime() override { return startTime; }
    int64_t GetAvailableLength() override { return available; }
    HRESULT SetPositions(int64_t start, int64_t stop, double r) override {
        seeks.push_back({start, stop, r});
        return answer;
    }
    void SetRate(double r) override {
        // The rate in force is narrowed to float, while the log keeps the double as it was passed.
        // A tiny double would therefore become 0 here, which is why such rates have to be refused
        // earlier.
        rate = static_cast<float>(r);
        rates.push_back(r);
    }
    double GetPlaybackRate() const override { return rate; }
};

// The filter's outer unknown: counts references, answers through the object.
class Outer : public IUnknown {
public:
    // Filled in by the fixture once the seeking object exists; no query may come in before that.
    NavSeekImpl* inner = nullptr;
    // Starts at one for the filter's own hold, so a balanced test ends at one again.
    ULONG references = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        // The non-delegating query is needed here: the object's ordinary QueryInterface forwards
        // to this outer unknown, and calling it would recurse without end.
        return inner->NonDelegatingQueryInterface(riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Counts down without deleting, because the fixture owns this object as a member.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
};

class NavSeekImplTest : public ::testing::Test {
protected:
    NavSeekImplTest() : seek(&host, &outer, &lock) {
        // The two objects refer to each other, so this half of the link can be made only in the
        // constructor body.
        outer.inner = &seek;
        seek.bitRate = 8'000'000;  // 1,000,000 bytes a second
        // 40 ms a frame, so one second is 25 frames.
        seek.frameDuration = 400000;
    }

    // The object carries two COM interfaces with separate base parts. These casts pick one, so the
    // tests call through the same pointer a client would hold.
    IMediaSeeking* Seeking() { return static_cast<IMediaSeeking*>(&seek); }
    IMediaPosition* Position() { return static_cast<IMediaPosition*>(&seek); }

    FakeHost host;
    Outer outer;
    CCritSec lock;
    // Declared last so that the host, outer unknown and lock it points to are built before it and
    // destroyed after it.
    NavSeekImpl seek;
};

TEST_F(NavSeekImplTest, InterfacesAndReferencesGoToTheFilter) {
    void* object = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IMediaSeeking, &object), S_OK);
    EXPECT_EQ(object, static_cast<void*>(Seeking()));
    ASSERT_EQ(Seeking()->QueryInterface(IID_IMediaPosition, &object), S_OK);
    EXPECT_EQ(object, static_cast<void*>(Position()));
    // The count began at 1 and two successful queries, one through the outer unknown and one
    // through the object, added one each. Both must land on the filter's count.
    EXPECT_EQ(outer.references, 3u);
    // A refused query clears the output pointer and takes no reference, so the two releases below
    // bring the count back to 1.
    EXPECT_EQ(Seeking()->QueryInterface(IID_IBaseFilter, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    Position()->Release();
    Seeking()->Release();
    EXPECT_EQ(outer.references, 1u);
    DWORD capabilities = 0;
    EXPECT_EQ(Seeking()->GetCapabilities(&capabilities), S_OK);
    // The seven low capability bits: absolute, forward and backward seeking, reading current
    // position, stop and duration, and backward play. The next bit, segments, is absent, in line
    // with the segment flag being refused in PositioningFlags.
    EXPECT_EQ(capabilities, 0x7Fu);
}

TEST_F(NavSeekImplTest, NotOpenedAnswersFalse) {
    host.opened = false;
    LONGLONG value = 0;
    REFTIME seconds = 0;
    // Not being open is reported as S_FALSE, which SUCCEEDED accepts, so a caller has to compare
    // with S_OK before using the value.
    EXPECT_EQ(Seeking()->GetDuration(&value), S_FALSE);
    EXPECT_EQ(Seeking()->GetStopPosition(&value), S_FALSE);
    EXPECT_EQ(Seeking()->GetCurrentPosition(&value), S_FALSE);
    EXPECT_EQ(Position()->get_Duration(&seconds), S_FALSE);
    EXPECT_EQ(Position()->get_CurrentPosition(&seconds), S_FALSE);
    EXPECT_EQ(Position()->get_StopTime(&seconds), S_FALSE);
    // The pointer check comes before the opened check: with the host still closed, null gives
    // E_POINTER and not S_FALSE.
    EXPECT_EQ(Seeking()->GetDuration(nullptr), E_POINTER);
    EXPECT_EQ(Seeking()->GetStopPosition(nullptr), E_POINTER);
    EXPECT_EQ(Seeking()->GetCurrentPosition(nullptr), E_POINTER);
    EXPECT_EQ(Position()->get_Duration(nullptr), E_POINTER);
    EXPECT_EQ(Seeking()->GetRate(nullptr), E_POINTER);
}

TEST_F(NavSeekImplTest, TimesInEachFormat) {
    host.startTime = 2 * kSecond;
    LONGLONG value = 0;
    // Puts the stop at the end of the source, here 60 s; the stop values further down derive from
    // it.
    ASSERT_EQ(seek.ResetStop(), S_OK);
    EXPECT_EQ(Seeking()->GetDuration(&value), S_OK);
    EXPECT_EQ(value, 60 * kSecond);
    // The current position is the host's start time of 2 s, whereas GetPositions below returns the
    // range last asked for.
    EXPECT_EQ(Seeking()->GetCurrentPosition(&value), S_OK);
    EXPECT_EQ(value, 2 * kSecond);
    LONGLONG start = 10 * kSecond;
    ASSERT_EQ(Seeking()->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);

    // Switching the format re-expresses start, stop and duration.
    ASSERT_EQ(Seeking()->SetTimeFormat(&TIME_FORMAT_BYTE), S_OK);
    LONGLONG current = 0;
    LONGLONG stop = 0;
    // 10 s and 60 s at 1,000,000 bytes a second. The start stays 10 s although the host reports 2
    // s.
    EXPECT_EQ(Seeking()->GetPositions(&current, &stop), S_OK);
    EXPECT_EQ(current, 10'000'000);
    EXPECT_EQ(stop, 60'000'000);
    EXPECT_EQ(Seeking()->GetDuration(&value), S_OK);
    EXPECT_EQ(value, 60'000'000);
    EXPECT_EQ(Seeking()->GetCurrentPosition(&value), S_OK);
    EXPECT_EQ(value, 2'000'000);
    // The earliest position may be left out by passing null.
    EXPECT_EQ(Seeking()->GetAvailable(nullptr, &value), S_OK);
    EXPECT_EQ(value, 60'000'000);

    ASSERT_EQ(Seeking()->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
    EXPECT_EQ(Seeking()->GetPositions(&current, &stop), S_OK);
    // 10 s / 40 ms = 250 frames and 60 s / 40 ms = 1500. The values came here by way of bytes, so
    // no step may lose precision.
    EXPECT_EQ(current, 250);
    EXPECT_EQ(stop, 1500);
    // A refused format must leave frames in force and the stored positions untouched, as the next
    // lines check.
    EXPECT_EQ(Seeking()->SetTimeFormat(&TIME_FORMAT_SAMPLE), E_INVALIDARG);
    EXPECT_EQ(Seeking()->IsUsingTimeFormat(&TIME_FORMAT_FRAME), S_OK);
    EXPECT_EQ(Seeking()->GetPositions(&current, nullptr), S_OK);
    EXPECT_EQ(current, 250);

    // The position part always speaks seconds.
    REFTIME seconds = 0;
    EXPECT_EQ(Position()->get_Duration(&seconds), S_OK);
    EXPECT_DOUBLE_EQ(seconds, 60.0);
    EXPECT_EQ(Position()->get_CurrentPosition(&seconds), S_OK);
    EXPECT_DOUBLE_EQ(seconds, 2.0);
}

TEST_F(NavSeekImplTest, GrowingSourceReportsTheOpenStop) {
    host.growing = true;
    // With a growing source the stop becomes kOpenStop, although the host still names a duration
    // of 60 s. Both getters have to report that marker instead of a length that will soon be out
    // of date.
    ASSERT_EQ(seek.ResetStop(), S_OK);
    LONGLONG stop = 0;
    EXPECT_EQ(Seeking()->GetStopPosition(&stop), S_OK);
    EXPECT_EQ(stop, NavSeekImpl::kOpenStop);
    EXPECT_EQ(Seeking()->GetPositions(nullptr, &stop), S_OK);
    EXPECT_EQ(stop, NavSeekImpl::kOpenStop);
}

TEST_F(NavSeekImplTest, PositioningFlags) {
    struct Case {
        const char* name;
        LONGLONG start;
        DWORD startFlags;
        LONGLONG stop;
        DWORD stopFlags;
        HRESULT result;
        // The positions afterwards, also for refused calls, since some refusals happen after the
        // new values were stored.
        int64_t newStart;
        int64_t newStop;
    };
    constexpr DWORD abs = AM_SEEKING_AbsolutePositioning;
    constexpr DWORD rel = AM_SEEKING_RelativePositioning;
    constexpr DWORD inc = AM_SEEKING_IncrementalPositioning;
    // Every row starts from 20 s to 40 s. A relative move counts from the old value of the same
    // position: 20 + 5 = 25 s, 40 - 1 = 39 s. An incremental stop counts from the new start: 1 + 3
    // = 4 s. Flags that are refused change nothing, but a start past the 60 s duration is stored
    // first and then refused, so 61 s remains. The saturating row clamps 20 s plus the maximum
    // instead of wrapping to a negative start.
    const Case cases[] = {
        {"absolute start", 5 * kSecond, abs, 0, 0, S_OK, 5 * kSecond, 40 * kSecond},
        {"relative start", 5 * kSecond, rel, 0, 0, S_OK, 25 * kSecond, 40 * kSecond},
        {"absolute both", 1 * kSecond, abs, 2 * kSecond, abs, S_OK, 1 * kSecond, 2 * kSecond},
        {"incremental stop from the new start", 1 * kSecond, abs, 3 * kSecond, inc, S_OK, kSecond, 4 * kSecond},
        {"relative stop", 0, 0, -kSecond, rel, S_OK, 20 * kSecond, 39 * kSecond},
        {"key frame flag is ignored", kSecond, abs | AM_SEEKING_SeekToKeyFrame, kSecond,
         abs | AM_SEEKING_SeekToKeyFrame, S_OK, kSecond, kSecond},
        {"incremental start", kSecond, inc, 0, 0, E_INVALIDARG, 20 * kSecond, 40 * kSecond},
        {"stop with a segment flag", 0, 0, kSecond, abs | AM_SEEKING_Segment, E_INVALIDARG, 20 * kSecond,
         40 * kSecond},
        {"start beyond the duration", 61 * kSecond, abs, 0, 0, E_INVALIDARG, 61 * kSecond, 40 * kSecond},
        {"relative start saturates", std::numeric_limits<LONGLONG>::max(), rel, 0, 0, E_INVALIDARG,
         std::numeric_limits<int64_t>::max(), 40 * kSecond},
    };
    for (const Case& c : cases) {
        // Restores the range before each row, because a refused start such as 61 s would otherwise
        // carry over.
        LONGLONG start = 20 * kSecond;
        LONGLONG stop = 40 * kSecond;
        ASSERT_EQ(Seeking()->SetPositions(&start, abs, &stop, abs), S_OK);
        // Drops the seek made by the reset above, so the count below covers this row's call.
        host.seeks.clear();
        start = c.start;
        stop = c.stop;
        EXPECT_EQ(Seeking()->SetPositions(&start, c.startFlags, &stop, c.stopFlags), c.result) << c.name;
        LONGLONG current = 0;
        Seeking()->GetPositions(&current, &stop);
        EXPECT_EQ(current, c.newStart) << c.name;
        EXPECT_EQ(stop, c.newStop) << c.name;
        // A refused call must not reach the host at all; an accepted one reaches it exactly once.
        const bool reached = c.result == S_OK;
        ASSERT_EQ(host.seeks.size(), reached ? 1u : 0u) << c.name;
        if (reached) {
            EXPECT_EQ(host.seeks[0].start, c.newStart) << c.name;
            EXPECT_EQ(host.seeks[0].stop, c.newStop) << c.name;
        }
    }
    LONGLONG value = 0;
    // Null is an error only where the matching flags ask for a move; the stop here is null with no
    // flags and raises no objection.
    EXPECT_EQ(Seeking()->SetPositions(nullptr, abs, nullptr, 0), E_POINTER);
    EXPECT_EQ(Seeking()->SetPositions(&value, 0, nullptr, abs), E_POINTER);
    // The flags are those of the last call, remembered even though that call failed with
    // E_POINTER.
    EXPECT_EQ(seek.StartFlags(), 0u);
    EXPECT_EQ(seek.StopFlags(), abs);
}

TEST_F(NavSeekImplTest, ReturnTimeGivesTheNewPositions) {
    ASSERT_EQ(Seeking()->SetTimeFormat(&TIME_FORMAT_BYTE), S_OK);
    LONGLONG start = 2'000'000;
    LONGLONG stop = 5'000'000;
    ASSERT_EQ(Seeking()->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop,
                                      AM_SEEKING_AbsolutePositioning),
              S_OK);
    // Relative moves: the answer is where the positions are now, in media time.
    start = 1'000'000;
    stop = -1'000'000;
    ASSERT_EQ(Seeking()->SetPositions(&start, AM_SEEKING_RelativePositioning | AM_SEEKING_ReturnTime, &stop,
                                      AM_SEEKING_RelativePositioning | AM_SEEKING_ReturnTime),
              S_OK);
    // 2,000,000 + 1,000,000 = 3,000,000 bytes, which is 3 s, and 5,000,000 - 1,000,000 = 4,000,000
    // bytes, which is 4 s. The host below still gets bytes; only the returned values are media
    // time.
    EXPECT_EQ(start, 3 * kSecond);
    EXPECT_EQ(stop, 4 * kSecond);
    ASSERT_EQ(host.seeks.size(), 2u);
    EXPECT_EQ(host.seeks[1].start, 3'000'000);
    EXPECT_EQ(host.seeks[1].stop, 4'000'000);
}

TEST_F(NavSeekImplTest, StopOnlyMoveWithReturnTimeKeepsTheStart) {
    ASSERT_EQ(Seeking()->SetTimeFormat(&TIME_FORMAT_BYTE), S_OK);
    LONGLONG start = 2'000'000;
    LONGLONG stop = 5'000'000;
    ASSERT_EQ(Seeking()->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop,
                                      AM_SEEKING_AbsolutePositioning),
              S_OK);
    // With NoPositioning this 0 is not read as a start, but ReturnTime still writes to it. Were it
    // taken as input, the range would begin at 0 instead of 2,000,000 bytes.
    LONGLONG unused = 0;
    stop = 4'000'000;
    ASSERT_EQ(Seeking()->SetPositions(&unused, AM_SEEKING_NoPositioning | AM_SEEKING_ReturnTime, &stop,
                                      AM_SEEKING_AbsolutePositioning | AM_SEEKING_ReturnTime),
              S_OK);
    EXPECT_EQ(unused, 2 * kSecond);
    EXPECT_EQ(stop, 4 * kSecond);
    ASSERT_FALSE(host.seeks.empty());
    // Even a move of the stop alone sends the host a full range, with the stored start filled in.
    EXPECT_EQ(host.seeks.back().start, 2'000'000);
    EXPECT_EQ(host.seeks.back().stop, 4'000'000);
}

TEST_F(NavSeekImplTest, HostFailureIsReturned) {
    host.answer = E_FAIL;
    LONGLONG start = kSecond;
    // The start is within range, so the call gets as far as the host and its error code comes back
    // unchanged.
    EXPECT_EQ(Seeking()->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, 0), E_FAIL);
}

TEST_F(NavSeekImplTest, Rates) {
    // Besides zero, NaN and infinity, this covers values that turn bad as a float: 1e39 lies above
    // the float maximum of about 3.4e38, and -1e-46 is too small for the smallest float and
    // becomes zero.
    const double refused[] = {0.0,
                              -0.0,
                              std::nan(""),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e39,
                              -1e39,
                              // Nought once kept as a float.
                              1e-300,
                              -1e-46};
    for (double rate : refused) {
        EXPECT_EQ(Seeking()->SetRate(rate), E_INVALIDARG) << rate;
        EXPECT_EQ(Position()->put_Rate(rate), E_INVALIDARG) << rate;
    }
    // Validation comes before any host call, so neither log may have an entry.
    EXPECT_TRUE(host.rates.empty());
    EXPECT_TRUE(host.seeks.empty());
    EXPECT_EQ(Seeking()->SetRate(-1.0), S_OK);
    // Setting a rate also seeks, so that it takes effect; the seek carries the new rate.
    ASSERT_EQ(host.seeks.size(), 1u);
    EXPECT_EQ(host.seeks[0].rate, -1.0);
    double rate = 0;
    EXPECT_EQ(Seeking()->GetRate(&rate), S_OK);
    EXPECT_EQ(rate, -1.0);
    // The position interface shares the rate with the seeking interface and triggers a seek just
    // the same.
    EXPECT_EQ(Position()->put_Rate(2.0), S_OK);
    EXPECT_EQ(Position()->get_Rate(&rate), S_OK);
    EXPECT_EQ(rate, 2.0);
    ASSERT_EQ(host.seeks.size(), 2u);
    EXPECT_EQ(host.seeks[1].rate, 2.0);
    EXPECT_EQ(host.rates, (std::vector<double>{-1.0, 2.0}));
}

// A rate whose seek fails is not in force: the object, the host and the
// pins keep the old one, and the next seek runs at it.
TEST_F(NavSeekImplTest, RateWhoseSeekFailsLeavesTheOldRate) {
    struct Case {
        const char* name;
        // SetRate seeks again from the stored start, so a bad start stored beforehand is enough to
        // make the rate change fail.
        int64_t start;  // beyond the 60 s duration: refused before the host
        HRESULT answer;
        HRESULT expected;
    };
    const Case cases[] = {
        {"start past the duration", 70 * kSecond, S_OK, E_INVALIDARG},
        {"the host's seek fails", 10 * kSecond, E_FAIL, E_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.answer = S_OK;
        ASSERT_EQ(seek.ResetStop(), S_OK);
        // Sets the rate that must survive. The host still answers S_OK at this point, so it really
        // is in force.
        ASSERT_EQ(Seeking()->SetRate(-1.0), S_OK);
        LONGLONG start = c.start;
        // The result goes unchecked because it differs by row: 70 s is refused with E_INVALIDARG,
        // yet stays stored for the SetRate below to trip over.
        Seeking()->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, 0);
        // Set only after the preparation, so that the failure hits the rate change alone.
        host.answer = c.answer;
        host.rates.clear();
        EXPECT_EQ(Seeking()->SetRate(2.0), c.expected);
        double rate = 0;
        EXPECT_EQ(Seeking()->GetRate(&rate), S_OK);
        EXPECT_EQ(rate, -1.0);
        EXPECT_EQ(Position()->get_Rate(&rate), S_OK);
        EXPECT_EQ(rate, -1.0);
        // The pins heard the new rate for the seek and the old one back.
        EXPECT_EQ(host.rates, (std::vector<double>{2.0, -1.0}));
        host.answer = S_OK;
        // A start within the duration replaces the 70 s of the first row; otherwise this seek
        // would be refused too.
        start = kSecond;
        ASSERT_EQ(Seeking()->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
        EXPECT_EQ(host.seeks.back().rate, -1.0);
    }
}

// Before a successful open there is no bit rate: the byte format would
// turn every value into 0, so it is refused and the values stay; the frame
// format still re-expresses them.
TEST_F(NavSeekImplTest, ByteFormatWithoutABitRateIsRefused) {
    host.opened = false;
    // Overrides the fixture's bit rate; the frame duration stays set, which is why frames still
    // work below.
    seek.bitRate = 0;
    LONGLONG start = 10 * kSecond;
    LONGLONG stop = 20 * kSecond;
    // Positions are stored even while the source is closed, and the getters below rely on that.
    Seeking()->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning);
    EXPECT_EQ(Seeking()->SetTimeFormat(&TIME_FORMAT_BYTE), E_INVALIDARG);
    EXPECT_EQ(Seeking()->IsUsingTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
    LONGLONG current = 0;
    LONGLONG end = 0;
    EXPECT_EQ(Seeking()->GetPositions(&current, &end), S_OK);
    EXPECT_EQ(current, 10 * kSecond);
    EXPECT_EQ(end, 20 * kSecond);
    // 10 s and 20 s become 250 and 500 whole frames, so the way back to media time is exact.
    ASSERT_EQ(Seeking()->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
    ASSERT_EQ(Seeking()->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
    EXPECT_EQ(Seeking()->GetPositions(&current, &end), S_OK);
    EXPECT_EQ(current, 10 * kSecond);
    EXPECT_EQ(end, 20 * kSecond);
    // Opened, with a bit rate, bytes are a format again.
    host.opened = true;
    seek.bitRate = 8'000'000;
    ASSERT_EQ(Seeking()->SetTimeFormat(&TIME_FORMAT_BYTE), S_OK);
    EXPECT_EQ(Seeking()->GetPositions(&current, nullptr), S_OK);
    // The 10 s stored before opening now convert at 1,000,000 bytes a second.
    EXPECT_EQ(current, 10'000'000);
}

TEST_F(NavSeekImplTest, PositionPartConvertsIntoTheCurrentFormat) {
    ASSERT_EQ(seek.ResetStop(), S_OK);
    ASSERT_EQ(Seeking()->SetTimeFormat(&TIME_FORMAT_BYTE), S_OK);
    // 3.0 s becomes 30,000,000 units of 100 ns and then 3,000,000 bytes; 7.5 s becomes 7,500,000
    // bytes in the same way.
    EXPECT_EQ(Position()->put_CurrentPosition(3.0), S_OK);
    EXPECT_EQ(Position()->put_StopTime(7.5), S_OK);
    LONGLONG current = 0;
    LONGLONG stop = 0;
    Seeking()->GetPositions(&current, &stop);
    EXPECT_EQ(current, 3'000'000);
    EXPECT_EQ(stop, 7'500'000);
    // One seek for each of the two setters. The second carries the start left by the first.
    ASSERT_EQ(host.seeks.size(), 2u);
    EXPECT_EQ(host.seeks[1].start, 3'000'000);
    EXPECT_EQ(host.seeks[1].stop, 7'500'000);
    // The stop, not the duration.
    REFTIME seconds = 0;
    EXPECT_EQ(Position()->get_StopTime(&seconds), S_OK);
    EXPECT_DOUBLE_EQ(seconds, 7.5);
    EXPECT_EQ(Position()->put_CurrentPosition(std::nan("")), E_INVALIDARG);
    // 100 s is past the 60 s duration. The refused start stays stored, so a valid one has to be
    // set before the stop can be moved.
    EXPECT_EQ(Position()->put_CurrentPosition(100.0), E_INVALIDARG);
    // Seconds beyond the 100-ns range saturate: an endless stop.
    ASSERT_EQ(Position()->put_CurrentPosition(3.0), S_OK);
    // The maximum stands for no position, so it passes through the byte conversion unscaled and
    // reaches the host as it is.
    EXPECT_EQ(Position()->put_StopTime(1e300), S_OK);
    Seeking()->GetPositions(nullptr, &stop);
    EXPECT_EQ(stop, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(host.seeks.back().stop, std::numeric_limits<int64_t>::max());
}

TEST_F(NavSeekImplTest, StopFollowsAGrowingDuration) {
    ASSERT_EQ(seek.ResetStop(), S_OK);
    // The stop still equals the old duration of 60 s, which marks it as following the end. Asking
    // for the duration moves it along to 90 s.
    host.duration = 90 * kSecond;
    LONGLONG value = 0;
    ASSERT_EQ(Seeking()->GetDuration(&value), S_OK);
    EXPECT_EQ(value, 90 * kSecond);
    EXPECT_EQ(Seeking()->GetStopPosition(&value), S_OK);
    EXPECT_EQ(value, 90 * kSecond);
    // A stop of its own stays.
    LONGLONG stop = 30 * kSecond;
    // The start may be null because its flags are 0.
    ASSERT_EQ(Seeking()->SetPositions(nullptr, 0, &stop, AM_SEEKING_AbsolutePositioning), S_OK);
    // The stop of 30 s differs from the known duration of 90 s, so this further growth must not
    // move it.
    host.duration = 120 * kSecond;
    ASSERT_EQ(Seeking()->GetDuration(&value), S_OK);
    EXPECT_EQ(Seeking()->GetStopPosition(&value), S_OK);
    EXPECT_EQ(value, 30 * kSecond);
}

}  // namespace
