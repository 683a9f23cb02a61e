// Seeking the demultiplexer of the DLL through Wine's graph manager, on a
// transport stream, a program stream, H.264 in a transport stream and a
// bare video stream: the graph's own IMediaSeeking and IMediaPosition reach
// the filter through the renderer's pass-through, and answer with its
// duration and positions. A run sought that way ends near the stop, starts
// the video at the key picture before the target (ffprobe's frames, where
// they give positions) and delivers on every pin exactly what a seek
// through the first pin's own IMediaSeeking delivers.

#include <windows.h>

#include <dshow.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ProbeFrames.h"
#include "tests/support/TestData.h"
#include "tests/wine/FilterModule.h"
#include "tests/wine/WineGraph.h"
#include "tests/wine_filter/DemuxGraph.h"

namespace WineTest {
namespace {

constexpr LONGLONG kSecond = 10'000'000;
constexpr LONGLONG kFrame = 400000;  // every stream here has 25 pictures a second
const wchar_t kSettingsKey[] = L"Software\\Zelmora\\Zelmora MPEG Demultiplexer";

struct SeekCase {
    const char* name;
    int seek;  // seconds
    int stop;
    // ffprobe's frames give each key picture's packet (not the program
    // stream's, whose frames share pack positions, nor the bare stream's).
    bool keyOracle;
    // How near the stop the video's latest time lies, in pictures (a
    // program stream's pack carries several pictures under one time); 0:
    // not checked (a bare stream's samples are cut by size, few are timed).
    int stopPictures;
};

std::ostream& operator<<(std::ostream& out, const SeekCase& c) { return out << c.name; }

class GraphSeekingTest : public ::testing::TestWithParam<SeekCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(com_.Result()));
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
        ASSERT_TRUE(module_.Loaded()) << "cannot load " << DMX_FILTER_DLL;
    }
    void TearDown() override {
        graph_.Release();
        EXPECT_EQ(module_.CanUnloadNow(), S_OK) << "every object the DLL served is gone";
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    }

    ComApartment com_;
    FilterModule module_{WindowsPath(DMX_FILTER_DLL)};
    DemuxGraph graph_;
};

TEST_P(GraphSeekingTest, TheGraphsSeekingReachesTheFilter) {
    const SeekCase& c = GetParam();
    const std::string name = c.name;
    const LONGLONG seek = c.seek * kSecond, end = c.stop * kSecond;
    ASSERT_EQ(graph_.Build(module_, TestDataPath(name)), "");
    IMediaSeeking* seeking = graph_.Graph().Seeking();
    ComPtr<IMediaPosition> position;
    ASSERT_EQ(graph_.Graph().Builder()->QueryInterface(IID_IMediaPosition,
                                                       reinterpret_cast<void**>(position.GetAddressOf())),
              S_OK);
    ComPtr<IMediaSeeking> pin = graph_.PinSeeking();
    ASSERT_TRUE(pin);

    // The duration is the filter's, near ffprobe's.
    LONGLONG duration = 0, pinDuration = 0;
    ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
    ASSERT_EQ(pin->GetDuration(&pinDuration), S_OK);
    EXPECT_EQ(duration, pinDuration);
    // A bare stream has none: its pictures times the picture duration.
    double probed = TestData::ProbeFormat(name, "duration") * kSecond;
    if (probed < 0) probed = static_cast<double>(TestData::FrameCount(name) * kFrame);
    EXPECT_NEAR(static_cast<double>(duration), probed, 0.05 * probed);
    // As is the bit rate: a second of media time in bytes (the pin's: Wine's
    // graph converts between formats to 0).
    LONGLONG bytes = 0;
    ASSERT_EQ(pin->ConvertTimeFormat(&bytes, &TIME_FORMAT_BYTE, kSecond, &TIME_FORMAT_MEDIA_TIME), S_OK);
    double bitRate = TestData::ProbeFormat(name, "bit_rate");
    if (bitRate < 0) bitRate = static_cast<double>(TestData::ReadFile(name).size()) * 8 * kSecond / probed;
    EXPECT_NEAR(static_cast<double>(bytes) * 8, bitRate, 0.05 * bitRate);
    double seconds = 0;
    ASSERT_EQ(position->get_Duration(&seconds), S_OK);
    EXPECT_NEAR(seconds, static_cast<double>(duration) / kSecond, 1e-6);

    // Start and stop through the graph land in the filter.
    LONGLONG start = seek, stop = end - kSecond;
    ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning),
              S_OK);
    LONGLONG current = -1, pinStop = -1;
    ASSERT_EQ(pin->GetPositions(&current, &pinStop), S_OK);
    EXPECT_EQ(current, seek);
    EXPECT_EQ(pinStop, end - kSecond);
    LONGLONG graphCurrent = -1, graphStop = -1;
    EXPECT_EQ(seeking->GetCurrentPosition(&graphCurrent), S_OK);
    EXPECT_EQ(graphCurrent, seek);
    EXPECT_EQ(seeking->GetStopPosition(&graphStop), S_OK);
    EXPECT_EQ(graphStop, end - kSecond);

    // IMediaPosition in seconds: the stop is the stop, not the duration.
    ASSERT_EQ(position->get_StopTime(&seconds), S_OK);
    EXPECT_DOUBLE_EQ(seconds, c.stop - 1.0);
    ASSERT_EQ(position->get_CurrentPosition(&seconds), S_OK);
    EXPECT_DOUBLE_EQ(seconds, c.seek);
    // The graph passes a stop alone with the start unmoved (and asks its
    // time back): the start stays.
    ASSERT_EQ(position->put_StopTime(c.stop), S_OK);
    ASSERT_EQ(pin->GetPositions(&current, &pinStop), S_OK);
    EXPECT_EQ(current, seek);
    EXPECT_EQ(pinStop, end);
    start = seek + kSecond;
    stop = end - 2 * kSecond;
    ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning),
              S_OK);
    stop = end;
    ASSERT_EQ(seeking->SetPositions(nullptr, AM_SEEKING_NoPositioning, &stop, AM_SEEKING_AbsolutePositioning), S_OK);
    ASSERT_EQ(position->put_CurrentPosition(c.seek), S_OK);
    ASSERT_EQ(pin->GetPositions(&current, &pinStop), S_OK);
    EXPECT_EQ(current, seek);
    EXPECT_EQ(pinStop, end);

    // Wine's graph keeps rates to itself (its GetRate answers 1.0 whatever
    // was set, and passes nothing on): the rate goes through the pin's own
    // IMediaPosition; 0 is refused and changes nothing.
    ComPtr<IMediaPosition> pinPosition;
    ASSERT_EQ(graph_.Outputs()[0]->QueryInterface(IID_IMediaPosition,
                                                  reinterpret_cast<void**>(pinPosition.GetAddressOf())),
              S_OK);
    double rate = 0;
    ASSERT_EQ(pinPosition->put_Rate(2.0), S_OK);
    ASSERT_EQ(pin->GetRate(&rate), S_OK);
    EXPECT_DOUBLE_EQ(rate, 2.0);
    EXPECT_EQ(pinPosition->put_Rate(0.0), E_INVALIDARG);
    ASSERT_EQ(pinPosition->get_Rate(&rate), S_OK);
    EXPECT_DOUBLE_EQ(rate, 2.0);
    ASSERT_EQ(pinPosition->put_Rate(1.0), S_OK);
    ASSERT_EQ(pin->GetRate(&rate), S_OK);
    EXPECT_DOUBLE_EQ(rate, 1.0);

    ASSERT_EQ(graph_.RunToCompletion(), "");
    const std::vector<Host::PinRecord> sought = graph_.Records();
    const int video = graph_.PinOfType(MEDIATYPE_Video);
    ASSERT_GE(video, 0);

    const Host::PinRecord& v = sought[static_cast<size_t>(video)];
    ASSERT_FALSE(v.samples.empty());
    ASSERT_TRUE(v.samples.front().timeValid);
    if (c.keyOracle) {
        // The video starts at the key picture before the target, timed from
        // the target; its payload starts within the picture's packet (after
        // the packet and PES headers).
        const int64_t target = TestData::BaseTime(name) + int64_t{c.seek} * 90000;
        const TestData::KeyPicture key = TestData::KeyPictureBefore(name, target);
        ASSERT_GE(key.position, 0);
        EXPECT_GE(v.samples.front().mediaStart, key.position);
        EXPECT_LT(v.samples.front().mediaStart, key.position + 188);
        EXPECT_NEAR(v.samples.front().start, (key.pts - target) * 1000 / 9, 1);
    } else {
        // Within the group of pictures before the target.
        EXPECT_LE(v.samples.front().start, 0);
        EXPECT_GT(v.samples.front().start, -12 * kFrame);
    }
    // And ends near the stop.
    REFERENCE_TIME latest = 0;
    for (const Host::SampleRecord& s : v.samples) {
        if (s.timeValid) latest = std::max(latest, s.start);
    }
    if (c.stopPictures > 0) {
        EXPECT_NEAR(static_cast<double>(latest), static_cast<double>(end - seek),
                    c.stopPictures * static_cast<double>(kFrame));
    }
    for (const Host::PinRecord& r : sought) {
        EXPECT_FALSE(r.data.empty());
        EXPECT_EQ(r.endOfStreams, 1);
    }

    // The same seek through the first pin's own IMediaSeeking (as a player
    // that seeks one pin would) delivers the same on every pin.
    graph_.Release();
    ASSERT_EQ(graph_.Build(module_, TestDataPath(name)), "");
    start = seek;
    stop = end;
    ASSERT_EQ(graph_.PinSeeking()->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop,
                                                AM_SEEKING_AbsolutePositioning),
              S_OK);
    ASSERT_EQ(graph_.RunToCompletion(), "");
    const std::vector<Host::PinRecord> direct = graph_.Records();
    ASSERT_EQ(direct.size(), sought.size());
    for (size_t i = 0; i < direct.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "pin " << i);
        EXPECT_EQ(TestData::Sha256Hex(direct[i].data), TestData::Sha256Hex(sought[i].data));
        ASSERT_EQ(direct[i].samples.size(), sought[i].samples.size());
        for (size_t s = 0; s < direct[i].samples.size(); ++s) {
            const Host::SampleRecord& a = direct[i].samples[s];
            const Host::SampleRecord& b = sought[i].samples[s];
            ASSERT_EQ(a.mediaStart, b.mediaStart) << s;
            ASSERT_EQ(a.size, b.size) << s;
            ASSERT_EQ(a.timeValid, b.timeValid) << s;
            if (a.timeValid) {
                ASSERT_EQ(a.start, b.start) << s;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, GraphSeekingTest,
                         ::testing::Values(SeekCase{"mpeg2_mp2_30s.ts", 10, 25, true, 3},
                                           SeekCase{"mpeg2_mp2_30s.vob", 10, 25, false, 12},
                                           SeekCase{"h264_aac_30s.ts", 21, 28, true, 3},
                                           SeekCase{"mpeg2_timecode_10s.m2v", 3, 8, false, 0}));

}  // namespace
}  // namespace WineTest
