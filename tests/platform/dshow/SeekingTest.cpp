// CSourceSeeking, CSourcePosition and CPosPassThru.

#include <gtest/gtest.h>

#include <limits>

#include "platform/DShow.h"
#include "tests/platform/dshow/LiveObjects.h"
#include "tests/platform/dshow/TestFilters.h"

namespace {

// Each change hook counts its calls, so a test can tell which part of a SetPositions or SetRate
// call reached the derived class. The accessors read the base-class range members directly instead
// of going through the interface's getters.
class Seeking : public CSourceSeeking {
public:
    explicit Seeking(CCritSec* lock) : CSourceSeeking("Seeking", nullptr, nullptr, lock) {}
    int starts = 0, stops = 0, rates = 0;
    // What ChangeStart returns. Setting a failure here makes the start half of a seek fail while
    // ChangeStop still answers S_OK.
    HRESULT startAnswer = S_OK;
    REFERENCE_TIME Start() const { return m_rtStart; }
    REFERENCE_TIME Stop() const { return m_rtStop; }
    // Writes the base member directly, so no hook runs and the stop position stays where it was.
    void SetDuration(REFERENCE_TIME d) { m_rtDuration = d; }

protected:
    HRESULT ChangeStart() override {
        ++starts;
        return startAnswer;
    }
    HRESULT ChangeStop() override {
        ++stops;
        return S_OK;
    }
    HRESULT ChangeRate() override {
        ++rates;
        // The hook judges the rate by m_dRateSeeking, so SetRate has to store the new value before
        // it calls here. The call is counted before the verdict, which means a refused rate also
        // raises the counter.
        return m_dRateSeeking <= 0 ? E_INVALIDARG : S_OK;
    }
};

class Position : public CSourcePosition {
public:
    explicit Position(CCritSec* lock) : CSourcePosition("Position", nullptr, nullptr, lock) {}
    int changes = 0;
    REFERENCE_TIME Start() const { return m_Start; }
    void SetDuration(REFERENCE_TIME d) { m_Duration = d; }

protected:
    // The comma operator bumps the counter and then yields S_OK. The three hooks share one
    // counter, so a test sees how many ran but not which ones.
    HRESULT ChangeStart() override { return ++changes, S_OK; }
    HRESULT ChangeStop() override { return ++changes, S_OK; }
    HRESULT ChangeRate() override { return ++changes, S_OK; }
};

class SeekingTest : public LiveObjectsTest {
protected:
    void SetUp() override {
        seeking_ = new Seeking(&lock_);
        // The object is created without a reference; this AddRef takes the fixture's, and the
        // matching release in TearDown destroys the object. That release comes before the base
        // TearDown, so the object is gone by the time the base runs.
        seeking_->NonDelegatingAddRef();
    }
    void TearDown() override {
        seeking_->NonDelegatingRelease();
        LiveObjectsTest::TearDown();
    }
    // The seeking object keeps a pointer to this lock, so the lock has to outlive it. TearDown
    // ensures that by releasing the object before the fixture's members are destroyed.
    CCritSec lock_;
    Seeking* seeking_ = nullptr;
};

// Relative values are added to the old position of the same end: a stop of 1000 with -100 gives
// 900. An incremental stop counts from the new start instead, so current 400 with 10 gives 410,
// not 1010. Incremental is refused for the current position, and the stop flags refuse an extra
// bit such as ReturnTime, while SeekToKeyFrame is accepted with the current position. Refused rows
// leave both ends at 100 and 1000.
TEST_F(SeekingTest, PositioningFlagsSetStartAndStop) {
    struct Case {
        DWORD currentFlags;
        LONGLONG current;
        DWORD stopFlags;
        LONGLONG stop;
        HRESULT expected;
        REFERENCE_TIME start, end;
    };
    // Each case starts from start 100, stop 1000.
    const Case cases[] = {
        {AM_SEEKING_AbsolutePositioning, 300, AM_SEEKING_NoPositioning, 0, S_OK, 300, 1000},
        {AM_SEEKING_RelativePositioning, 50, AM_SEEKING_NoPositioning, 0, S_OK, 150, 1000},
        {AM_SEEKING_NoPositioning, 0, AM_SEEKING_AbsolutePositioning, 700, S_OK, 100, 700},
        {AM_SEEKING_NoPositioning, 0, AM_SEEKING_RelativePositioning, -100, S_OK, 100, 900},
        {AM_SEEKING_AbsolutePositioning, 400, AM_SEEKING_IncrementalPositioning, 10, S_OK, 400, 410},
        {AM_SEEKING_IncrementalPositioning, 5, AM_SEEKING_NoPositioning, 0, E_INVALIDARG, 100, 1000},
        {AM_SEEKING_NoPositioning, 0, AM_SEEKING_AbsolutePositioning | AM_SEEKING_ReturnTime, 5, E_INVALIDARG, 100,
         1000},
        {AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame, 20, AM_SEEKING_NoPositioning, 0, S_OK, 20,
         1000},
    };
    // One object serves every row, so the range is put back first and no row depends on the result
    // of the one before.
    for (const Case& c : cases) {
        LONGLONG start = 100, stop = 1000;
        ASSERT_EQ(seeking_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning),
                  S_OK);
        // Local copies, because SetPositions takes non-const pointers and the table is const.
        LONGLONG current = c.current, end = c.stop;
        EXPECT_EQ(seeking_->SetPositions(&current, c.currentFlags, &end, c.stopFlags), c.expected) << c.currentFlags;
        EXPECT_EQ(seeking_->Start(), c.start);
        EXPECT_EQ(seeking_->Stop(), c.end);
    }
    // A null pointer is an error only when its flags ask for positioning; the null stop with flags
    // 0 is not what fails here.
    EXPECT_EQ(seeking_->SetPositions(nullptr, AM_SEEKING_AbsolutePositioning, nullptr, 0), E_POINTER);
}

TEST_F(SeekingTest, ChangeHooksRunForWhatWasGiven) {
    LONGLONG start = 10, stop = 20;
    seeking_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    EXPECT_EQ(seeking_->starts, 1);
    EXPECT_EQ(seeking_->stops, 0);
    seeking_->SetPositions(nullptr, AM_SEEKING_NoPositioning, &stop, AM_SEEKING_AbsolutePositioning);
    EXPECT_EQ(seeking_->stops, 1);
    // From here on the start hook refuses, while the stop hook keeps returning S_OK.
    seeking_->startAnswer = E_INVALIDARG;
    EXPECT_EQ(seeking_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning),
              E_INVALIDARG);  // the start's answer wins
    EXPECT_EQ(seeking_->SetRate(2.0), S_OK);
    double rate = 0;
    seeking_->GetRate(&rate);
    EXPECT_EQ(rate, 2.0);
    EXPECT_EQ(seeking_->SetRate(-1.0), E_INVALIDARG);
    // Two calls, 2.0 and -1.0: the refused rate reached the hook as well.
    EXPECT_EQ(seeking_->rates, 2);
}

TEST_F(SeekingTest, OnlyMediaTimeIsOffered) {
    GUID format{};
    EXPECT_EQ(seeking_->QueryPreferredFormat(&format), S_OK);
    EXPECT_TRUE(IsEqualGUID(format, TIME_FORMAT_MEDIA_TIME));
    EXPECT_EQ(seeking_->IsFormatSupported(&TIME_FORMAT_MEDIA_TIME), S_OK);
    // Asking about an unsupported format is answered with S_FALSE, a success code, so callers must
    // compare with S_OK. Selecting one, as below, is a real error.
    EXPECT_EQ(seeking_->IsFormatSupported(&TIME_FORMAT_BYTE), S_FALSE);
    EXPECT_EQ(seeking_->SetTimeFormat(&TIME_FORMAT_FRAME), E_INVALIDARG);
    EXPECT_EQ(seeking_->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
    EXPECT_EQ(seeking_->IsUsingTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
    LONGLONG converted = 0;
    // A null format pointer stands for the format in use, which is media time. Source and target
    // are therefore the same and 42 comes back unchanged.
    EXPECT_EQ(seeking_->ConvertTimeFormat(&converted, nullptr, 42, &TIME_FORMAT_MEDIA_TIME), S_OK);
    EXPECT_EQ(converted, 42);
    EXPECT_EQ(seeking_->ConvertTimeFormat(&converted, &TIME_FORMAT_BYTE, 42, nullptr), E_INVALIDARG);
    LONGLONG current = 0;
    EXPECT_EQ(seeking_->GetCurrentPosition(&current), E_NOTIMPL);
}

TEST_F(SeekingTest, CapabilitiesAndDefaults) {
    DWORD caps = 0;
    seeking_->GetCapabilities(&caps);
    EXPECT_EQ(caps, static_cast<DWORD>(AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                                       AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetStopPos |
                                       AM_SEEKING_CanGetDuration));
    // CheckCapabilities narrows the mask in place to the supported bits, so it is refilled before
    // each call. It answers S_OK if all bits are supported, S_FALSE if some are and E_FAIL if none
    // is.
    DWORD asked = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration;
    EXPECT_EQ(seeking_->CheckCapabilities(&asked), S_OK);
    asked = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanPlayBackwards;
    EXPECT_EQ(seeking_->CheckCapabilities(&asked), S_FALSE);
    EXPECT_EQ(asked, static_cast<DWORD>(AM_SEEKING_CanSeekAbsolute));
    asked = AM_SEEKING_CanPlayBackwards;
    EXPECT_EQ(seeking_->CheckCapabilities(&asked), E_FAIL);

    // earliest starts at 1 so that the 0 expected below proves GetAvailable wrote it.
    LONGLONG duration = 0, stop = 0, earliest = 1, latest = 0;
    seeking_->GetDuration(&duration);
    seeking_->GetStopPosition(&stop);
    // Until a source sets its own duration, both duration and stop sit at half the LONGLONG range.
    EXPECT_EQ(duration, std::numeric_limits<LONGLONG>::max() / 2);
    EXPECT_EQ(stop, duration);
    seeking_->SetDuration(5000);
    seeking_->GetAvailable(&earliest, &latest);
    EXPECT_EQ(earliest, 0);
    EXPECT_EQ(latest, 5000);
}

TEST_F(SeekingTest, SourcePositionSpeaksSeconds) {
    auto* position = new Position(&lock_);
    position->NonDelegatingAddRef();
    // Reference time runs in 100 ns units, 10,000,000 to the second. 25 * UNITS therefore reads
    // back as 25.0, and putting 1.5 seconds stores 15,000,000.
    position->SetDuration(25 * UNITS);
    REFTIME seconds = 0;
    EXPECT_EQ(position->get_Duration(&seconds), S_OK);
    EXPECT_DOUBLE_EQ(seconds, 25.0);
    EXPECT_EQ(position->put_CurrentPosition(1.5), S_OK);
    EXPECT_EQ(position->Start(), 15000000);
    EXPECT_EQ(position->put_StopTime(2.25), S_OK);
    EXPECT_EQ(position->get_StopTime(&seconds), S_OK);
    EXPECT_DOUBLE_EQ(seconds, 2.25);
    EXPECT_EQ(position->put_Rate(0.5), S_OK);
    // One hook call each for the position, the stop time and the rate; the getters add none.
    EXPECT_EQ(position->changes, 3);
    EXPECT_EQ(position->get_CurrentPosition(&seconds), E_NOTIMPL);
    LONG can = 0;
    EXPECT_EQ(position->CanSeekForward(&can), S_OK);
    EXPECT_EQ(can, OATRUE);
    // A non-zero start value shows that the call really wrote the 0.
    UINT infos = 7;
    EXPECT_EQ(position->GetTypeInfoCount(&infos), S_OK);
    EXPECT_EQ(infos, 0u);
    EXPECT_EQ(position->Invoke(0, IID_NULL, 0, 0, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(position->NonDelegatingQueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    // The query handed out its own reference, which has to go before the last release below can
    // destroy the object.
    dispatch->Release();
    position->NonDelegatingRelease();
}

TEST_F(SeekingTest, PassThroughForwardsToTheUpstreamPin) {
    // The sink's pass-through asks its input pin's peer; with no peer
    // there is nobody to ask.
    auto* sink = new TestFilters::Sink;
    sink->AddRef();
    // The pin belongs to the sink and dies with it, so the pass-through that points at it is
    // released first and the sink last.
    auto* passThru = new CPosPassThru("pass", nullptr, nullptr, sink->In());
    passThru->NonDelegatingAddRef();
    IMediaSeeking* seeking = nullptr;
    ASSERT_EQ(passThru->NonDelegatingQueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
    LONGLONG duration = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), E_NOTIMPL);
    seeking->Release();
    passThru->NonDelegatingRelease();
    sink->Release();
}

}  // namespace
