// The navigation manager over a stand-in input, registry owner and scan
// processor: the byte ranges it hands the pull reader for each start, stop
// and rate.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "config/DemuxerConfig.h"
#include "navigation/InputStreamReader.h"
#include "navigation/NavManager.h"
#include "navigation/IIndexConfig.h"
#include "navigation/SRProgram.h"
#include "navigation/SRStreamVES.h"
#include "navigation/index/IDXIndexReader10X.h"
#include "navigation/index/IDXStreamBase.h"
#include "navigation/index/UnitEntry.h"
#include "platform/host/MemoryAsyncReader.h"
#include "tests/navigation/RegistryTestSupport.h"
#include "tests/navigation/index/support/TestHostIndex.h"

namespace {

using DMX::NavManager;
using DMX::NavSeekPosition;
using DMX::SRRoot;
using DMX::SRStream;

constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
constexpr int64_t kSecond = 10'000'000;
constexpr int64_t kOpenStop = 922337203685;
// 60 s at 8,000,000 bits per second.
constexpr int64_t kLength = 60'000'000;

struct ReaderSeek {
    int64_t start;
    int64_t stop;
    bool restart;
};

class FakeInput : public DMX::NavInput {
public:
    int64_t total = kLength;
    int64_t available = kLength;
    HRESULT answer = S_OK;
    std::vector<ReaderSeek> seeks;

    HRESULT Seek(int64_t start, int64_t stop, bool restart) override {
        seeks.push_back({start, stop, restart});
        return answer;
    }
    int64_t GetTotalLength() override { return total; }
    int64_t GetAvailableLength() override { return available; }
};

class Config : public DMX::DemuxerConfig {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        if (object != nullptr) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    BOOL IsExcludedFromSave(const GUID*) override { return FALSE; }
    HRESULT ApplyChanges(int, const GUID*, VARIANT*) override { return S_OK; }
};

class FakeFilter : public DMX::NavFilter {
public:
    FakeFilter() : root(&owner) {}
    SRRoot* GetSRRoot() override { return &root; }
    DMX::DemuxerConfig* GetDemuxerConfig() override { return &config; }
    void OnPlaybackRate(double rate) override { rates.push_back(rate); }

    RegistryTest::TestOwner owner;
    SRRoot root;
    Config config;
    std::vector<double> rates;
};

// A record whose bit-rate estimate leaves the analysed rate alone, with
// 25 frames a second.
class FramedStream : public DMX::SRStreamVoid {
public:
    explicit FramedStream(const SPL::StreamIdentifier& id) : SRStreamVoid(id, 0) {}
    uint32_t GetFrameDuration() const override { return 400000; }
};

class Outer : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// A scan processor stand-in: each stream's group starts every 1,000,000
// bytes (one second); the target picture lies at the target's byte position.
class TestManager : public NavManager {
public:
    TestManager(FakeFilter* filter, IUnknown* outer, CCritSec* lock) : NavManager(filter, outer, lock, nullptr) {}

    HRESULT analysis = S_OK;
    uint32_t analysedBitRate = 8'000'000;
    int analyses = 0;
    int tailAnalyses = 0;
    std::vector<NavSeekPosition> seeks;
    std::vector<NavSeekPosition> reverseSeeks;
    int videoScans = 0;
    HRESULT seekAnswer = S_OK;
    HRESULT videoScanAnswer = S_OK;
    // The start of the group the reverse step lands in, in bytes.
    int64_t reverseGroupStart = 3'000'000;
    // The last stream finds no picture at a seek's target, and its group
    // starts 2000 bytes past the target's byte.
    bool lastWithoutTarget = false;
    // The first stream's seek list holds the picture after its target,
    // this many bytes on (0: the list ends with the target).
    int64_t nextPictureAfter = 0;
    // The rate settings each scan saw.
    std::vector<double> ratesSeen;
    std::vector<uint8_t> fastPlaySeen;
    // A pass over the navigation parser ran without the navigation lock.
    bool unlockedParserUse = false;

protected:
    HRESULT Analyze(int64_t) override {
        NoteLock();
        ++analyses;
        Filter()->GetSRRoot()->Settings().bitRate = analysedBitRate;
        return analysis;
    }
    HRESULT AnalyzeTail(int64_t) override {
        NoteLock();
        ++tailAnalyses;
        return S_OK;
    }
    HRESULT ScanSeek(const NavSeekPosition& target) override {
        NoteLock();
        NoteRate();
        seeks.push_back(target);
        if (FAILED(seekAnswer)) return seekAnswer;
        FillResults(target.bytePosition / 1'000'000 * 1'000'000, target.bytePosition, kNone);
        if (nextPictureAfter != 0) {
            std::list<SRStream*> streams;
            Filter()->GetSRRoot()->GetStreams(streams);
            auto& list = streams.front()->seekResult.seekPositions;
            list.emplace_back(target.bytePosition, 0);
            list.emplace_back(target.bytePosition + nextPictureAfter, 0);
        }
        if (lastWithoutTarget) {
            std::list<SRStream*> streams;
            Filter()->GetSRRoot()->GetStreams(streams);
            streams.back()->seekResult.targetPosition = kNone;
            streams.back()->seekResult.startPosition = target.bytePosition + 2000;
        }
        return S_OK;
    }
    HRESULT ScanSeekAndVideoStreams(const NavSeekPosition& target) override {
        NoteLock();
        NoteRate();
        reverseSeeks.push_back(target);
        // A step result unlike the seek's (the reader must take the step's
        // range): a group ending 1,000,000 bytes later.
        FillResults(reverseGroupStart, kNone, reverseGroupStart + 1'000'000);
        return S_OK;
    }
    HRESULT ScanVideoStreams() override {
        NoteLock();
        ++videoScans;
        if (videoScanAnswer != S_OK) return videoScanAnswer;
        FillResults(1'000'000, kNone, 2'000'000);
        return S_OK;
    }

private:
    void NoteLock() {
        if (!static_cast<CCritSec*>(this)->IsLockedByCurrentThread()) unlockedParserUse = true;
    }
    void NoteRate() {
        ratesSeen.push_back(Filter()->GetSRRoot()->Settings().playbackRate);
        fastPlaySeen.push_back(Filter()->GetSRRoot()->Settings().fastPlay);
    }
    void FillResults(int64_t start, int64_t target, int64_t end) {
        std::list<SRStream*> streams;
        Filter()->GetSRRoot()->GetStreams(streams);
        int64_t offset = 0;
        for (SRStream* stream : streams) {
            stream->seekResult.startPosition = start + offset;
            stream->seekResult.targetPosition = target == kNone ? kNone : target + offset;
            stream->seekResult.endPosition = end;
            offset += 1000;  // the audio stream's group lies a little later
        }
    }
};

class NavManagerTest : public ::testing::Test {
protected:
    NavManagerTest() : source(kLength, 0), manager(&filter, &outer, &filterLock) {
        filter.root.AddStream(new FramedStream(RegistryTest::PesId(0, 0xE0)));
        filter.root.AddStream(new FramedStream(RegistryTest::PesId(0, 0xC0)));
        manager.SetInput(&input);
    }

    HRESULT Open(uint32_t streamType = ZM_COMMON::ST_PROGRAM) {
        Host::MemoryAsyncReader reader(source.data(), source.size());
        return manager.Open(DMX::InputStreamReader(&reader), nullptr, streamType);
    }

    IMediaSeeking* Seeking() { return static_cast<IMediaSeeking*>(manager.Seeking()); }

    // A seek through the graph's interface, in media time.
    HRESULT SeekTo(int64_t start, int64_t stop = kNone) {
        LONGLONG current = start;
        LONGLONG end = stop;
        return Seeking()->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &end,
                                       AM_SEEKING_AbsolutePositioning);
    }

    DMX::EConfig& Settings() { return *filter.config.GetConfig(); }

    std::vector<uint8_t> source;
    FakeFilter filter;
    Outer outer;
    CCritSec filterLock;
    FakeInput input;
    TestManager manager;
};

TEST_F(NavManagerTest, StreamTypeDecidesHowToSeek) {
    struct Case {
        uint32_t type;
        uint8_t timestamps;
    };
    const Case cases[] = {
        {ZM_COMMON::ST_SYSTEM, 1},      {ZM_COMMON::ST_PROGRAM, 1},      {ZM_COMMON::ST_TRANSPORT, 1},
        {ZM_COMMON::ST_PVA, 1},         {ZM_COMMON::ST_MP4, 1},          {ZM_COMMON::ST_MPEG1_AUDIO, 1},
        {ZM_COMMON::ST_MPEG2_VIDEO, 0}, {ZM_COMMON::ST_MPEG2_AUDIO, 0},  {ZM_COMMON::ST_AC3, 0},
        {ZM_COMMON::ST_H264_VIDEO, 0},  {ZM_COMMON::ST_MPEG4_VIDEO, 0},  {ZM_COMMON::ST_VC1_VIDEO, 0},
        {ZM_COMMON::ST_H263_VIDEO, 0},  {ZM_COMMON::ST_AAC, 0},          {ZM_COMMON::ST_MPEG1_VIDEO, 0},
        {ZM_COMMON::ST_AVS, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Open(c.type), S_OK) << c.type;
        const DMX::SRRootSettings& settings = filter.root.Settings();
        EXPECT_EQ(settings.streamType, c.type);
        EXPECT_EQ(settings.timestampsUsable, c.timestamps) << c.type;
        EXPECT_EQ(settings.seekMethod, c.timestamps != 0 ? DMX::NavSeekMethod_Timestamps
                                                          : DMX::NavSeekMethod_Position)
            << c.type;
    }
}

TEST_F(NavManagerTest, OpenGivesBitRateDurationAndBaseTime) {
    std::list<SRStream*> streams;
    filter.root.GetStreams(streams);
    streams.front()->firstTime = 5 * kSecond;
    streams.back()->firstTime = 7 * kSecond;
    ASSERT_EQ(Open(), S_OK);
    EXPECT_TRUE(manager.IsOpened());
    EXPECT_TRUE(manager.IsAttached());
    EXPECT_EQ(manager.BitRate(), 8'000'000u);
    EXPECT_EQ(manager.Seeking()->bitRate, 8'000'000u);
    EXPECT_EQ(manager.Seeking()->frameDuration, 400000u);
    EXPECT_EQ(Settings().baseTime, 7 * kSecond);
    LONGLONG duration = 0;
    EXPECT_EQ(Seeking()->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 60 * kSecond);
    LONGLONG stop = 0;
    EXPECT_EQ(Seeking()->GetStopPosition(&stop), S_OK);
    EXPECT_EQ(stop, 60 * kSecond);
}

TEST_F(NavManagerTest, OpenFailures) {
    manager.analysedBitRate = 0;
    EXPECT_EQ(Open(), E_FAIL);
    EXPECT_FALSE(manager.IsOpened());
    LONGLONG value = 0;
    EXPECT_EQ(Seeking()->GetDuration(&value), S_FALSE);
    EXPECT_EQ(SeekTo(0), S_FALSE);
    EXPECT_TRUE(input.seeks.empty());
    EXPECT_EQ(manager.Seek(0, 10, true), S_FALSE);
    EXPECT_EQ(manager.GetTotalLength(), kNone);

    manager.analysedBitRate = 8'000'000;
    manager.analysis = E_UNEXPECTED;
    EXPECT_EQ(Open(), E_UNEXPECTED);
    EXPECT_FALSE(manager.IsOpened());
    manager.analysis = S_FALSE;  // an unsatisfied tail still opens
    EXPECT_EQ(Open(), S_OK);
    EXPECT_TRUE(manager.IsOpened());
    manager.Reset();
    EXPECT_FALSE(manager.IsOpened());
    EXPECT_EQ(manager.GetSegment().startPosition, kNone);
}

TEST_F(NavManagerTest, SeekTurnsIntoAByteRange) {
    ASSERT_EQ(Open(), S_OK);
    ASSERT_EQ(SeekTo(10 * kSecond + kSecond / 2), S_OK);
    ASSERT_EQ(input.seeks.size(), 1u);
    // The earliest group start of the streams, to the end of the source.
    EXPECT_EQ(input.seeks[0].start, 10'000'000 * kSecond);
    EXPECT_EQ(input.seeks[0].stop, kOpenStop * kSecond);
    EXPECT_TRUE(input.seeks[0].restart);
    ASSERT_EQ(manager.seeks.size(), 1u);
    EXPECT_EQ(manager.seeks[0].time, 10 * kSecond + kSecond / 2);
    EXPECT_EQ(manager.seeks[0].bytePosition, 10'500'000);
    const DMX::NavSegment segment = manager.GetSegment();
    EXPECT_EQ(segment.startPosition, 10'000'000);
    EXPECT_EQ(segment.stopPosition, kOpenStop);
    EXPECT_EQ(segment.startTime, 10 * kSecond + kSecond / 2);
    EXPECT_EQ(segment.stopTime, kNone);
    EXPECT_EQ(manager.GetStartTime(), 10 * kSecond);
    LONGLONG current = 0;
    EXPECT_EQ(Seeking()->GetCurrentPosition(&current), S_OK);
    EXPECT_EQ(current, 10 * kSecond);
}

TEST_F(NavManagerTest, RepeatedSeekReusesTheRange) {
    ASSERT_EQ(Open(), S_OK);
    ASSERT_EQ(SeekTo(20 * kSecond, 30 * kSecond), S_OK);
    const size_t scans = manager.seeks.size();
    ASSERT_EQ(SeekTo(20 * kSecond, 30 * kSecond), S_OK);
    EXPECT_EQ(manager.seeks.size(), scans);
    ASSERT_EQ(input.seeks.size(), 2u);
    EXPECT_EQ(input.seeks[1].start, input.seeks[0].start);
    EXPECT_EQ(input.seeks[1].stop, input.seeks[0].stop);
    // Another rate is another computation.
    ASSERT_EQ(Seeking()->SetRate(2.0), S_OK);
    EXPECT_GT(manager.seeks.size(), scans);
    EXPECT_EQ(filter.rates, std::vector<double>{2.0});
}

TEST_F(NavManagerTest, StopScan) {
    struct Case {
        const char* name;
        int64_t start;
        int64_t stop;
        bool scanned;
    };
    const Case cases[] = {
        {"a stop inside", 10 * kSecond, 30 * kSecond + kSecond / 4, true},
        {"no stop", 10 * kSecond, kNone, false},
        {"stop at the start", 10 * kSecond, 10 * kSecond, false},
        {"three frames before the end", 10 * kSecond, 60 * kSecond - 3 * 400000, true},
        {"within three frames of the end", 10 * kSecond, 60 * kSecond - 3 * 400000 + 1, false},
        {"at the end", 10 * kSecond, 60 * kSecond, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Open(), S_OK) << c.name;
        input.seeks.clear();
        manager.seeks.clear();
        ASSERT_EQ(SeekTo(c.start, c.stop), S_OK) << c.name;
        ASSERT_EQ(input.seeks.size(), 1u) << c.name;
        ASSERT_EQ(manager.seeks.size(), c.scanned ? 2u : 1u) << c.name;
        std::list<SRStream*> streams;
        filter.root.GetStreams(streams);
        if (!c.scanned) {
            EXPECT_EQ(input.seeks[0].stop, kOpenStop * kSecond) << c.name;
            EXPECT_EQ(streams.front()->seekResult.stopPosition, kNone) << c.name;
            continue;
        }
        // The stop is sought first; the reader reads on to the stop picture
        // of the stream that has it latest.
        EXPECT_EQ(manager.seeks[0].time, c.stop) << c.name;
        const int64_t stopByte = manager.seeks[0].bytePosition;
        EXPECT_EQ(input.seeks[0].stop, (stopByte + 1000) * kSecond) << c.name;
        EXPECT_EQ(streams.front()->seekResult.stopPosition, stopByte) << c.name;
        EXPECT_EQ(streams.back()->seekResult.stopPosition, stopByte + 1000) << c.name;
        EXPECT_EQ(streams.front()->seekResult.segmentLength, c.stop - c.start) << c.name;
        EXPECT_EQ(streams.front()->seekResult.startPosition, 10'000'000) << c.name;
    }
}

TEST_F(NavManagerTest, StartPastTheDurationLeavesTheReader) {
    ASSERT_EQ(Open(), S_OK);
    EXPECT_EQ(SeekTo(61 * kSecond), E_INVALIDARG);
    EXPECT_TRUE(input.seeks.empty());
    EXPECT_TRUE(manager.seeks.empty());
    // In bytes, past the end.
    ASSERT_EQ(Seeking()->SetTimeFormat(&TIME_FORMAT_BYTE), S_OK);
    LONGLONG current = kLength + 1;
    EXPECT_EQ(Seeking()->SetPositions(&current, AM_SEEKING_AbsolutePositioning, nullptr, 0), E_INVALIDARG);
    EXPECT_TRUE(input.seeks.empty());
}

TEST_F(NavManagerTest, FailedSeekIsNotReused) {
    ASSERT_EQ(Open(), S_OK);
    manager.seekAnswer = E_FAIL;
    EXPECT_EQ(SeekTo(20 * kSecond), E_FAIL);
    EXPECT_TRUE(input.seeks.empty());
    EXPECT_EQ(manager.GetSegment().startPosition, kNone);
    EXPECT_EQ(manager.GetSegment().startTime, 20 * kSecond);
    // The retry computes again instead of reading from byte 0.
    manager.seekAnswer = S_OK;
    ASSERT_EQ(SeekTo(20 * kSecond), S_OK);
    ASSERT_EQ(input.seeks.size(), 1u);
    EXPECT_EQ(input.seeks[0].start, 20'000'000 * kSecond);
    // A reader that refuses the range: no reuse either.
    input.answer = E_FAIL;
    ASSERT_EQ(SeekTo(30 * kSecond), E_FAIL);
    input.answer = S_OK;
    const size_t scans = manager.seeks.size();
    ASSERT_EQ(SeekTo(30 * kSecond), S_OK);
    EXPECT_GT(manager.seeks.size(), scans);
}

TEST_F(NavManagerTest, RatesAndFastPlay) {
    ASSERT_EQ(Open(), S_OK);
    struct Case {
        double rate;
        uint8_t fastPlay;
    };
    for (const Case& c : {Case{4.0, 1}, Case{3.5, 0}, Case{-4.0, 1}, Case{1.0, 0}, Case{-3.5, 0}}) {
        ASSERT_EQ(Seeking()->SetRate(c.rate), S_OK) << c.rate;
        EXPECT_EQ(filter.root.Settings().fastPlay, c.fastPlay) << c.rate;
        EXPECT_EQ(filter.root.Settings().playbackRate, c.rate) << c.rate;
        EXPECT_EQ(manager.GetPlaybackRate(), c.rate);
    }
}

TEST_F(NavManagerTest, ReverseSeekReadsTheEarlierGroup) {
    ASSERT_EQ(Open(), S_OK);
    ASSERT_EQ(Seeking()->SetRate(-1.0), S_OK);
    input.seeks.clear();
    manager.reverseSeeks.clear();
    ASSERT_EQ(SeekTo(4 * kSecond + kSecond / 2), S_OK);
    ASSERT_EQ(manager.reverseSeeks.size(), 1u);
    ASSERT_EQ(input.seeks.size(), 1u);
    // The step's group, not the seek's: [its start, its end).
    EXPECT_EQ(input.seeks[0].start, 3'000'000 * kSecond);
    EXPECT_EQ(input.seeks[0].stop, 4'000'000 * kSecond);
}

TEST_F(NavManagerTest, EndOfStream) {
    ASSERT_EQ(Open(), S_OK);
    EXPECT_EQ(manager.EndOfStream(), S_FALSE);
    EXPECT_EQ(manager.videoScans, 0);
    ASSERT_EQ(Seeking()->SetRate(-1.0), S_OK);
    input.seeks.clear();
    EXPECT_EQ(manager.EndOfStream(), S_OK);
    ASSERT_EQ(input.seeks.size(), 1u);
    EXPECT_EQ(input.seeks[0].start, 1'000'000 * kSecond);
    EXPECT_EQ(input.seeks[0].stop, 2'000'000 * kSecond);
    EXPECT_FALSE(input.seeks[0].restart);
    // Nothing before: the filter delivers end of stream.
    manager.videoScanAnswer = VFW_E_NOT_FOUND;
    EXPECT_EQ(manager.EndOfStream(), S_FALSE);
    manager.videoScanAnswer = E_UNEXPECTED;
    EXPECT_EQ(manager.EndOfStream(), E_UNEXPECTED);
    EXPECT_EQ(input.seeks.size(), 1u);
}

TEST_F(NavManagerTest, ActivateReappliesTheStart) {
    ASSERT_EQ(Open(), S_OK);
    EXPECT_EQ(manager.Activate(), S_OK);
    EXPECT_TRUE(input.seeks.empty());
    ASSERT_EQ(SeekTo(12 * kSecond), S_OK);
    ASSERT_EQ(Seeking()->SetTimeFormat(&TIME_FORMAT_BYTE), S_OK);
    input.seeks.clear();
    const size_t scans = manager.seeks.size();
    EXPECT_EQ(manager.Activate(), S_OK);
    ASSERT_EQ(input.seeks.size(), 1u);
    EXPECT_EQ(input.seeks[0].start, 12'000'000 * kSecond);
    EXPECT_EQ(manager.seeks.size(), scans);  // the same start, stop and rate
    EXPECT_EQ(Seeking()->IsUsingTimeFormat(&TIME_FORMAT_BYTE), S_OK);
}

TEST_F(NavManagerTest, DurationFromOutsideAndFromIndex) {
    ASSERT_EQ(Open(), S_OK);
    struct Case {
        int64_t duration;
        uint32_t bitRate;
    };
    const Case cases[] = {
        {0, 8'000'000},            // nothing changes
        {-5, 8'000'000},           // nothing changes
        {30 * kSecond, 16'000'000},
        {1, UINT32_MAX},           // saturated, not wrapped
        {kNone, 8'000'000},        // the registry's
    };
    for (const Case& c : cases) {
        manager.SetDuration(c.duration, true);
        EXPECT_EQ(manager.BitRate(), c.bitRate) << c.duration;
        EXPECT_EQ(manager.Seeking()->bitRate, c.bitRate) << c.duration;
    }
    manager.SetDuration(30 * kSecond, true);
    EXPECT_EQ(manager.GetDuration(), 30 * kSecond);
    // An outside duration setting wins over the index's.
    Settings().externalDuration = 20 * kSecond;
    EXPECT_EQ(manager.GetDuration(), 20 * kSecond);
    EXPECT_EQ(manager.BitRate(), 24'000'000u);
}

// An index sets the duration (the registry's, which the index pass or
// load writes); without a known one the scanned bit rate stays.
TEST_F(NavManagerTest, IndexedTakesTheIndexDuration) {
    ASSERT_EQ(Open(), S_OK);
    manager.SetIndexed(true);  // no index duration yet
    EXPECT_TRUE(manager.IsIndexed());
    EXPECT_EQ(manager.BitRate(), 8'000'000u);
    filter.root.Settings().duration = 30 * kSecond;
    manager.SetIndexed(true);
    EXPECT_EQ(manager.BitRate(), 16'000'000u);
    EXPECT_EQ(manager.GetDuration(), 30 * kSecond);
}

TEST_F(NavManagerTest, StartTimeAtTinyBitRates) {
    ASSERT_EQ(Open(), S_OK);
    ASSERT_EQ(manager.Seek(5'000'000, kOpenStop, true), S_OK);
    for (int64_t duration : {kLength * 80'000'000 / 7, kLength * 80'000'000 / 1}) {
        manager.SetDuration(duration, true);
        ASSERT_LT(manager.BitRate(), 8u);
        EXPECT_EQ(manager.GetStartTime(), 5'000'000);  // no rate: the position itself
    }
    manager.SetDuration(kLength * kSecond, true);  // 8 bits per second
    EXPECT_EQ(manager.BitRate(), 8u);
    EXPECT_EQ(manager.GetStartTime(), 5'000'000 * kSecond);
}

TEST_F(NavManagerTest, GrowingSourceIsAnalysedOncePerLength) {
    ASSERT_EQ(Open(), S_OK);
    EXPECT_EQ(manager.GetDuration(), 60 * kSecond);
    EXPECT_EQ(manager.tailAnalyses, 0);
    input.available = kLength + 1'000'000;
    input.total = kLength + 1'000'000;
    EXPECT_EQ(manager.GetDuration(), 61 * kSecond);
    EXPECT_EQ(manager.GetDuration(), 61 * kSecond);
    EXPECT_EQ(manager.tailAnalyses, 1);
    input.available += 1'000'000;
    manager.GetDuration();
    EXPECT_EQ(manager.tailAnalyses, 2);
    // Without the navigation scans the source is not analysed again.
    Settings().disableNavigationInitScan = true;
    input.available += 1'000'000;
    manager.GetDuration();
    EXPECT_EQ(manager.tailAnalyses, 2);
}

TEST_F(NavManagerTest, WithoutNavigationScansTheStartIsTheBytePosition) {
    ASSERT_EQ(Open(), S_OK);
    Settings().disableNavigationScan = true;
    ASSERT_EQ(SeekTo(7 * kSecond + kSecond / 2, 30 * kSecond), S_OK);
    EXPECT_TRUE(manager.seeks.empty());
    ASSERT_EQ(input.seeks.size(), 1u);
    EXPECT_EQ(input.seeks[0].start, 7'500'000 * kSecond);
    EXPECT_EQ(input.seeks[0].stop, kOpenStop * kSecond);
}

// The stop picture is delivered whole: the reader reads on to the picture
// stored after it, and the stream ends before that one.
TEST_F(NavManagerTest, StopScanReadsThroughTheStopPicture) {
    ASSERT_EQ(Open(), S_OK);
    manager.nextPictureAfter = 5000;
    ASSERT_EQ(SeekTo(10 * kSecond, 30 * kSecond + kSecond / 4), S_OK);
    ASSERT_EQ(input.seeks.size(), 1u);
    EXPECT_EQ(input.seeks[0].stop, (30'250'000 + 5000) * kSecond);
    std::list<SRStream*> streams;
    filter.root.GetStreams(streams);
    EXPECT_EQ(streams.front()->seekResult.stopPosition, 30'250'000 + 4999);
    // The other stream's list says nothing: it ends after its stop picture's record.
    EXPECT_EQ(streams.back()->seekResult.stopPosition, 30'250'000 + 1000);
}

// A stream without a picture at the stop still has its group there: the
// reader reads on to that group's start when it lies past the others' stops.
TEST_F(NavManagerTest, StopScanReadsOnToTheGroupOfAStreamWithoutAStopPicture) {
    ASSERT_EQ(Open(), S_OK);
    manager.lastWithoutTarget = true;
    ASSERT_EQ(SeekTo(10 * kSecond, 30 * kSecond + kSecond / 4), S_OK);
    ASSERT_EQ(input.seeks.size(), 1u);
    EXPECT_EQ(input.seeks[0].stop, (30'250'000 + 2000) * kSecond);
    std::list<SRStream*> streams;
    filter.root.GetStreams(streams);
    EXPECT_EQ(streams.front()->seekResult.stopPosition, 30'250'000);
    EXPECT_EQ(streams.back()->seekResult.stopPosition, kNone);
}

// The scans of a seek read the playback rate and fast play from the
// settings (the reverse step picks its pictures by them): they hold the
// new rate before the computation.
TEST_F(NavManagerTest, TheComputationSeesItsOwnRate) {
    ASSERT_EQ(Open(), S_OK);
    ASSERT_EQ(SeekTo(10 * kSecond), S_OK);
    struct Case {
        double rate;
        uint8_t fastPlay;
        bool reverse;
    };
    for (const Case& c : {Case{-8.0, 1, true}, Case{2.0, 0, false}, Case{-1.0, 0, true}, Case{4.0, 1, false}}) {
        manager.ratesSeen.clear();
        manager.fastPlaySeen.clear();
        manager.reverseSeeks.clear();
        ASSERT_EQ(Seeking()->SetRate(c.rate), S_OK) << c.rate;
        ASSERT_FALSE(manager.ratesSeen.empty()) << c.rate;
        EXPECT_EQ(manager.reverseSeeks.size(), c.reverse ? 1u : 0u) << c.rate;
        for (double seen : manager.ratesSeen) EXPECT_EQ(seen, c.rate);
        for (uint8_t seen : manager.fastPlaySeen) EXPECT_EQ(seen, c.fastPlay) << c.rate;
    }
}

// Every pass over the navigation parser (analysis, a grown source's tail,
// seeks, reverse steps) holds the navigation lock: a seek on an
// application thread and a reverse step on the pull thread share it.
TEST_F(NavManagerTest, TheParserIsUsedUnderTheNavigationLock) {
    ASSERT_EQ(Open(), S_OK);
    input.available = kLength + 1'000'000;
    input.total = input.available;
    manager.GetDuration();
    ASSERT_EQ(manager.tailAnalyses, 1);
    ASSERT_EQ(SeekTo(10 * kSecond, 30 * kSecond), S_OK);
    ASSERT_EQ(Seeking()->SetRate(-1.0), S_OK);
    ASSERT_EQ(manager.EndOfStream(), S_OK);
    EXPECT_GE(manager.seeks.size(), 2u);
    EXPECT_EQ(manager.reverseSeeks.size(), 1u);
    EXPECT_EQ(manager.videoScans, 1);
    EXPECT_FALSE(manager.unlockedParserUse);
}

// A seek on an application thread while a disconnect resets the manager
// (under the navigation lock, without the filter lock) waits for the reset
// and then finds nothing to seek in: no scan over the closed parser, no
// reader move.
TEST_F(NavManagerTest, SeekDuringAResetWaitsAndFindsNothingThread) {
    ASSERT_EQ(Open(), S_OK);
    std::atomic<bool> done{false};
    HRESULT seekResult = E_UNEXPECTED;
    CCritSec& navigationLock = manager;
    navigationLock.Lock();
    std::thread application([&] {
        seekResult = SeekTo(10 * kSecond);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done);
    manager.Reset();
    navigationLock.Unlock();
    application.join();
    EXPECT_EQ(seekResult, S_FALSE);
    EXPECT_TRUE(manager.seeks.empty());
    EXPECT_TRUE(input.seeks.empty());
}

// A source that plays but did not open for navigation has nothing to step
// back through: played backwards, its end is the end of the stream (else
// the filter would wait for a replay the reader never got).
TEST_F(NavManagerTest, EndOfStreamWithoutNavigationEndsTheStream) {
    manager.analysedBitRate = 0;
    ASSERT_EQ(Open(), E_FAIL);
    EXPECT_EQ(Seeking()->SetRate(-1.0), S_OK);
    EXPECT_EQ(manager.GetPlaybackRate(), -1.0);
    EXPECT_EQ(manager.EndOfStream(), S_FALSE);
    EXPECT_EQ(manager.videoScans, 0);
    EXPECT_TRUE(input.seeks.empty());
}

// Sources beyond 115 GB: length x 80,000,000 and position x 80,000,000
// leave 64 bits.
TEST_F(NavManagerTest, HugeSourcesKeepTheirRatesAndTimes) {
    ASSERT_EQ(Open(), S_OK);
    constexpr int64_t kTerabyte = 1'000'000'000'000;
    input.total = kTerabyte;
    input.available = kTerabyte;
    manager.SetDuration(kTerabyte * 10, true);  // 1,000,000 bytes a second
    EXPECT_EQ(manager.BitRate(), 8'000'000u);
    EXPECT_EQ(manager.GetDuration(), kTerabyte * 10);
    ASSERT_EQ(manager.Seek(kTerabyte / 2, kOpenStop, true), S_OK);
    EXPECT_EQ(manager.GetStartTime(), kTerabyte * 5);
}

}  // namespace

namespace {

constexpr int64_t kFrame = 400000;

// Pictures in groups of four (I P P P), one every kFrame, 1,000,000 bytes
// apart.
std::vector<DMX::UnitEntry> ClosedGroups(uint32_t count) {
    std::vector<DMX::UnitEntry> entries;
    for (uint32_t k = 0; k < count; ++k) {
        entries.emplace_back(int64_t{k} * kFrame, kNone, k, int64_t{k} * 1'000'000, k % 4 == 0 ? 1u : 2u);
    }
    DMX::IDXIndexReader10X::RebuildDistances(entries);
    return entries;
}

// The host's pictures of the fixture's video stream: the same groups.
std::vector<TestSupport::HostEntry> HostGroups(uint32_t count) {
    std::vector<TestSupport::HostEntry> entries;
    for (uint32_t k = 0; k < count; ++k) {
        entries.push_back({int64_t{k} * kFrame, k, int64_t{k} * 1'000'000, k % 4 == 0 ? "I" : "P"});
    }
    return entries;
}

}  // namespace

TEST_F(NavManagerTest, IndexConfigIsTheIndexProcessors) {
    IIndexConfig* config = nullptr;
    ASSERT_EQ(manager.NonDelegatingQueryInterface(IID_IIndexConfig, reinterpret_cast<void**>(&config)), S_OK);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->HasNoIndex(), 1);
    manager.SetIndexed(true);
    EXPECT_EQ(config->HasNoIndex(), 0);
    config->Release();
    void* other = &outer;
    EXPECT_EQ(manager.NonDelegatingQueryInterface(IID_IMediaSeeking, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

// The filter's own index serves a seek; a navigable stream without entries
// is then scanned from the video's start entry (the indexed stream keeps
// the index's result). Not indexed: the scan runs alone.
TEST_F(NavManagerTest, OwnIndexSeek) {
    const SPL::StreamIdentifier video = RegistryTest::PesId(0, 0xE1);
    const SPL::StreamIdentifier other = RegistryTest::PesId(0, 0xE2);
    struct Case {
        const char* name;
        bool indexed;
        bool otherStream;  // a second navigable stream without entries
        int64_t stop;
        bool scans;
        int64_t start;
        int64_t stopBytes;
    };
    const Case cases[] = {
        // The group's I picture (entry 8) for a target at entry 10.
        {"indexed", true, false, kNone, false, 8'000'000, kOpenStop},
        // The stop at entry 14's picture: the reader reads it whole, up to
        // where entry 15 begins.
        {"indexed with a stop", true, false, 14 * kFrame, false, 8'000'000, 15'000'000},
        // The stand-in scan: the group of the target's byte position
        // (400,000 at 8,000,000 bits a second).
        {"not indexed", false, false, kNone, true, 0, kOpenStop},
        // The scan from entry 10's bytes; the video still starts at entry 8.
        {"a stream without entries", true, true, kNone, true, 8'000'000, kOpenStop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFilter local;
        local.root.AddStream(new DMX::SRStreamVES(video, 0, kFrame, RegistryTest::VesDetector(0xFFFF)));
        local.root.FindStream(video)->GetIndexStream()->SetEntries(ClosedGroups(100));
        if (c.otherStream) {
            local.root.AddStream(new DMX::SRStreamVES(other, 0, kFrame, RegistryTest::VesDetector(0xFFFF)));
        }
        TestManager m(&local, &outer, &filterLock);
        FakeInput in;
        m.SetInput(&in);
        Host::MemoryAsyncReader reader(source.data(), source.size());
        ASSERT_EQ(m.Open(DMX::InputStreamReader(&reader), nullptr, ZM_COMMON::ST_PROGRAM), S_OK);
        m.SetIndexed(c.indexed);
        LONGLONG current = 10 * kFrame;
        LONGLONG end = c.stop;
        ASSERT_EQ(static_cast<IMediaSeeking*>(m.Seeking())
                      ->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &end, AM_SEEKING_AbsolutePositioning),
                  S_OK);
        EXPECT_EQ(!m.seeks.empty(), c.scans);
        if (c.indexed && c.scans) {
            ASSERT_EQ(m.seeks.size(), 1u);
            EXPECT_EQ(m.seeks[0].unit, DMX::NavTimeUnit_Byte);
            EXPECT_EQ(m.seeks[0].bytePosition, 10'000'000);
            EXPECT_EQ(local.root.FindStream(video)->seekResult.startPosition, 8'000'000);
            EXPECT_EQ(local.root.FindStream(other)->seekResult.startPosition, 10'000'000 + 1000);
        }
        ASSERT_EQ(in.seeks.size(), 1u);
        EXPECT_EQ(in.seeks[0].start, c.start * kSecond);
        EXPECT_EQ(in.seeks[0].stop, c.stopBytes * kSecond);
    }
}

// Reverse play over the filter's own index: the index gives the start, the
// scan's reverse step from the target then gives the group played first,
// and each end of input steps back by the scan (no scan of the whole seek,
// no host records); nothing before ends the stream.
TEST_F(NavManagerTest, OwnIndexReversePlay) {
    const SPL::StreamIdentifier video = RegistryTest::PesId(0, 0xE1);
    FakeFilter local;
    local.root.AddStream(new DMX::SRStreamVES(video, 0, kFrame, RegistryTest::VesDetector(0xFFFF)));
    local.root.FindStream(video)->GetIndexStream()->SetEntries(ClosedGroups(100));
    TestManager m(&local, &outer, &filterLock);
    FakeInput in;
    m.SetInput(&in);
    Host::MemoryAsyncReader reader(source.data(), source.size());
    ASSERT_EQ(m.Open(DMX::InputStreamReader(&reader), nullptr, ZM_COMMON::ST_PROGRAM), S_OK);
    m.SetIndexed(true);
    IMediaSeeking* seeking = static_cast<IMediaSeeking*>(m.Seeking());
    ASSERT_EQ(seeking->SetRate(-1.0), S_OK);
    EXPECT_TRUE(m.seeks.empty());
    in.seeks.clear();
    m.reverseSeeks.clear();
    LONGLONG current = 10 * kFrame;
    LONGLONG end = 0;
    ASSERT_EQ(seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &end, AM_SEEKING_NoPositioning), S_OK);
    EXPECT_TRUE(m.seeks.empty());
    ASSERT_EQ(m.reverseSeeks.size(), 1u);
    EXPECT_EQ(m.reverseSeeks[0].time, 10 * kFrame);
    ASSERT_EQ(in.seeks.size(), 1u);
    EXPECT_EQ(in.seeks[0].start, 3'000'000 * kSecond);
    EXPECT_EQ(in.seeks[0].stop, 4'000'000 * kSecond);

    EXPECT_EQ(m.EndOfStream(), S_OK);
    EXPECT_EQ(m.videoScans, 1);
    ASSERT_EQ(in.seeks.size(), 2u);
    EXPECT_EQ(in.seeks[1].start, 1'000'000 * kSecond);
    EXPECT_FALSE(in.seeks[1].restart);
    m.videoScanAnswer = VFW_E_NOT_FOUND;
    EXPECT_EQ(m.EndOfStream(), S_FALSE);
    EXPECT_EQ(in.seeks.size(), 2u);
}

// A host's index: the scan runs from the target picture's bytes (and finds
// its group there), the current entry is the group's random-access
// picture; reverse play steps back a group per end of input and ends when
// nothing is before.
TEST_F(NavManagerTest, HostIndexSeekAndReversePlay) {
    TestSupport::TestHostIndex host(HostGroups(100));
    host.pid = -1;
    host.program = 0;
    ASSERT_EQ(Open(), S_OK);
    IIndexConfig* config = nullptr;
    ASSERT_EQ(manager.NonDelegatingQueryInterface(IID_IIndexConfig, reinterpret_cast<void**>(&config)), S_OK);
    ASSERT_EQ(config->SetIndex(&host), S_OK);
    EXPECT_EQ(config->HasNoIndex(), 0);
    // The index's duration (its last picture) gives the bit rate.
    EXPECT_EQ(manager.GetDuration(), 99 * kFrame);

    manager.seeks.clear();
    input.seeks.clear();
    ASSERT_EQ(SeekTo(10 * kFrame), S_OK);
    ASSERT_EQ(manager.seeks.size(), 1u);
    EXPECT_EQ(manager.seeks[0].unit, DMX::NavTimeUnit_Byte);
    EXPECT_EQ(manager.seeks[0].bytePosition, 10'000'000);
    ASSERT_EQ(input.seeks.size(), 1u);
    EXPECT_EQ(input.seeks[0].start, 10'000'000 * kSecond);

    ASSERT_EQ(Seeking()->SetRate(-1.0), S_OK);
    manager.seeks.clear();
    input.seeks.clear();
    ASSERT_EQ(SeekTo(10 * kFrame + 1), S_OK);
    EXPECT_TRUE(manager.reverseSeeks.empty());
    ASSERT_EQ(input.seeks.size(), 1u);
    // The target's group alone: up to the next group's I picture.
    EXPECT_EQ(input.seeks[0].start, 10'000'000 * kSecond);
    EXPECT_EQ(input.seeks[0].stop, 12'000'000 * kSecond);

    const int64_t groups[] = {4'000'000, 0};
    for (const int64_t group : groups) {
        SCOPED_TRACE(group);
        input.seeks.clear();
        ASSERT_EQ(manager.EndOfStream(), S_OK);
        ASSERT_EQ(input.seeks.size(), 1u);
        EXPECT_EQ(input.seeks[0].start, group * kSecond);
        EXPECT_FALSE(input.seeks[0].restart);
    }
    // Nothing before the first group: the stream ends, the reader stays.
    input.seeks.clear();
    EXPECT_EQ(manager.EndOfStream(), S_FALSE);
    EXPECT_EQ(manager.EndOfStream(), S_FALSE);
    EXPECT_TRUE(input.seeks.empty());
    EXPECT_EQ(manager.videoScans, 0);

    ASSERT_EQ(config->SetIndex(nullptr), S_OK);
    EXPECT_EQ(config->HasNoIndex(), 1);
    config->Release();
    EXPECT_EQ(host.references, 1);
    EXPECT_EQ(host.entryReferences, 0);
}

// A host's index of a stream the source does not have leaves the seek to
// the scan.
TEST_F(NavManagerTest, HostIndexOfAnotherStreamScans) {
    TestSupport::TestHostIndex host(HostGroups(100));
    host.pid = -1;
    host.program = 0;
    host.streamId = 0xE5;
    ASSERT_EQ(Open(), S_OK);
    IIndexConfig* config = nullptr;
    ASSERT_EQ(manager.NonDelegatingQueryInterface(IID_IIndexConfig, reinterpret_cast<void**>(&config)), S_OK);
    ASSERT_EQ(config->SetIndex(&host), S_OK);
    manager.seeks.clear();
    input.seeks.clear();
    ASSERT_EQ(SeekTo(10 * kFrame), S_OK);
    ASSERT_EQ(manager.seeks.size(), 1u);
    EXPECT_EQ(manager.seeks[0].time, 10 * kFrame);
    ASSERT_EQ(input.seeks.size(), 1u);
    config->Release();
    manager.Reset();
    EXPECT_EQ(host.references, 1);
}
