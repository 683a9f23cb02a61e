// A host's own index handed to the DLL's filter in Wine's graph through
// IIndexConfig (a test host object built from ffprobe's packets, counting
// its references): a seek starts at the random-access picture's packet,
// reverse play steps back one group per end of input down to the first and
// ends; a kept object gives the duration until it is dropped; a failing or
// foreign host object changes nothing (the seek scans);
// and releasing the graph releases every reference the filter took.

#include <windows.h>

#include <dshow.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "navigation/IIndexConfig.h"
#include "tests/navigation/index/support/ProbeHostEntries.h"
#include "tests/navigation/index/support/TestHostIndex.h"
#include "tests/support/ProbeFrames.h"
#include "tests/wine/FilterModule.h"
#include "tests/wine/WineGraph.h"
#include "tests/wine_filter/DemuxGraph.h"

namespace WineTest {
namespace {

using TestSupport::HostEntry;
using TestSupport::TestHostIndex;

constexpr LONGLONG kSecond = 10'000'000;
const wchar_t kSettingsKey[] = L"Software\\Zelmora\\Zelmora MPEG Demultiplexer";
const char kStream[] = "mpeg2_mp2_30s.ts";

// The random-access picture the host index gives for t: the I picture at
// or before (in display order) the picture shown at t.
const HostEntry& RandomAccessFor(const std::vector<HostEntry>& e, int64_t t) {
    size_t p = 0;
    for (size_t k = 0; k < e.size(); ++k) {
        if (e[k].time <= t && e[k].time >= e[p].time) p = k;
    }
    size_t rap = 0;
    for (size_t k = 0; k < e.size(); ++k) {
        if (e[k].type == "I" && e[k].number <= e[p].number && e[k].number >= e[rap].number) rap = k;
    }
    return e[rap];
}

class OutsideIndexGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(com_.Result()));
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
        ASSERT_TRUE(module_.Loaded()) << "cannot load " << DMX_FILTER_DLL;
        ASSERT_EQ(host_.entries.size(), 750u);
    }
    void TearDown() override {
        config_.Reset();
        graph_.Release();
        // The filter held the host's object and left no entry object behind.
        EXPECT_EQ(host_.references, 1);
        EXPECT_EQ(host_.entryReferences, 0);
        EXPECT_EQ(module_.CanUnloadNow(), S_OK) << "every object the DLL served is gone";
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    }
    void BuildWithIndex() {
        ASSERT_EQ(graph_.Build(module_, TestDataPath(kStream)), "");
        ASSERT_EQ(graph_.Demuxer()->QueryInterface(IID_IIndexConfig, reinterpret_cast<void**>(config_.GetAddressOf())),
                  S_OK);
        EXPECT_EQ(config_->HasNoIndex(), 1);
        ASSERT_EQ(config_->SetIndex(&host_), S_OK);
        EXPECT_EQ(config_->HasNoIndex(), 0);
        EXPECT_GT(host_.references, 1);
    }
    // The graph sought to t (stopped first) and run to its end; the video's
    // first sample after the seek.
    Host::SampleRecord SeekAndPlay(LONGLONG t) {
        EXPECT_EQ(graph_.Graph().Control()->Stop(), S_OK);
        LONGLONG start = t;
        EXPECT_EQ(graph_.Graph().Seeking()->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                                         AM_SEEKING_NoPositioning),
                  S_OK);
        EXPECT_EQ(graph_.RunToCompletion(), "");
        const Host::PinRecord video = Video();
        size_t first = 0;
        for (size_t s = 0; s < video.samples.size(); ++s) {
            if (video.samples[s].discontinuity) first = s;
        }
        return video.samples.empty() ? Host::SampleRecord{} : video.samples[first];
    }
    const Host::PinRecord Video() {
        const int video = graph_.PinOfType(MEDIATYPE_Video);
        EXPECT_GE(video, 0);
        return graph_.Records()[static_cast<size_t>(std::max(video, 0))];
    }

    ComApartment com_;
    FilterModule module_{WindowsPath(DMX_FILTER_DLL)};
    TestHostIndex host_{TestSupport::ProbeHostEntries(std::string(kStream) + ".probe.csv")};
    DemuxGraph graph_;
    ComPtr<IIndexConfig> config_;
};

TEST_F(OutsideIndexGraphTest, SeeksStartAtTheRandomAccessPicturesPacket) {
    BuildWithIndex();
    for (const LONGLONG t : {LONGLONG{0}, 12 * kSecond + 2'000'000, 21 * kSecond}) {
        SCOPED_TRACE(t);
        // Its payload starts within the picture's packet (after the packet and PES headers).
        const int64_t packet = RandomAccessFor(host_.entries, t).position;
        const Host::SampleRecord first = SeekAndPlay(t);
        EXPECT_GE(first.mediaStart, packet);
        EXPECT_LT(first.mediaStart, packet + 188);
    }
    // The seeks asked the host's object.
    EXPECT_GT(host_.calls["GetEntry"], 0);
}

TEST_F(OutsideIndexGraphTest, TheDurationAndFailingDroppedOrForeignObjects) {
    ASSERT_EQ(graph_.Build(module_, TestDataPath(kStream)), "");
    ASSERT_EQ(graph_.Demuxer()->QueryInterface(IID_IIndexConfig, reinterpret_cast<void**>(config_.GetAddressOf())),
              S_OK);
    // A failing identifier call: refused, the object not kept.
    host_.failCall = "GetPID";
    EXPECT_EQ(config_->SetIndex(&host_), E_FAIL);
    EXPECT_EQ(host_.references, 1);
    EXPECT_EQ(config_->HasNoIndex(), 1);
    // A kept object gives the duration: the time of the greatest number
    // among its last ten entries. Null drops it, and the source's own
    // duration is back.
    ComPtr<IMediaSeeking> pin = graph_.PinSeeking();
    ASSERT_TRUE(pin);
    LONGLONG own = 0, duration = 0;
    ASSERT_EQ(pin->GetDuration(&own), S_OK);
    const std::vector<HostEntry>& e = host_.entries;
    const HostEntry* last = &e.back();
    for (size_t k = e.size() - 10; k < e.size(); ++k) {
        if (e[k].number > last->number) last = &e[k];
    }
    host_.failCall.clear();
    ASSERT_EQ(config_->SetIndex(&host_), S_OK);
    EXPECT_EQ(config_->HasNoIndex(), 0);
    ASSERT_EQ(pin->GetDuration(&duration), S_OK);
    // (It reaches the seeking through the bit rate it gives: rounded.)
    EXPECT_NEAR(static_cast<double>(duration), static_cast<double>(last->time), last->time / 100000.0);
    ASSERT_EQ(config_->SetIndex(nullptr), S_OK);
    EXPECT_EQ(host_.references, 1);
    EXPECT_EQ(config_->HasNoIndex(), 1);
    ASSERT_EQ(pin->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, own);

    // The index of a stream the source does not have: the seek scans, and
    // starts at the key picture before the target as ffprobe lists it.
    host_.pid = 0x555;
    ASSERT_EQ(config_->SetIndex(&host_), S_OK);
    const LONGLONG t = 12 * kSecond + 2'000'000;
    const TestData::KeyPicture key = TestData::KeyPictureBefore(kStream, TestData::BaseTime(kStream) + t * 9 / 1000);
    ASSERT_GE(key.position, 0);
    const Host::SampleRecord first = SeekAndPlay(t);
    EXPECT_GE(first.mediaStart, key.position);
    EXPECT_LT(first.mediaStart, key.position + 188);
}

TEST_F(OutsideIndexGraphTest, ReversePlayStepsBackAGroupPerEndAndEnds) {
    BuildWithIndex();
    ComPtr<IMediaSeeking> seeking = graph_.PinSeeking();
    ASSERT_TRUE(seeking);
    ASSERT_EQ(seeking->SetRate(-1.0), S_OK);
    LONGLONG start = 5 * kSecond;
    ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    ASSERT_EQ(graph_.RunToCompletion(), "");

    // Each step starts where the positions drop: in an I picture's packet,
    // one group earlier each time, down to the first.
    std::vector<int64_t> groups;
    for (const HostEntry& e : host_.entries) {
        if (e.type == "I") groups.push_back(e.position);
    }
    const int64_t from = RandomAccessFor(host_.entries, start).position;
    const Host::PinRecord video = Video();
    ASSERT_FALSE(video.samples.empty());
    std::vector<int64_t> steps{video.samples.front().mediaStart};
    for (size_t s = 1; s < video.samples.size(); ++s) {
        if (video.samples[s].mediaStart < video.samples[s - 1].mediaStart) steps.push_back(video.samples[s].mediaStart);
    }
    std::vector<int64_t> expected;
    for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
        if (*g <= from) expected.push_back(*g);
    }
    ASSERT_EQ(steps.size(), expected.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_GE(steps[i], expected[i]) << i;
        EXPECT_LT(steps[i], expected[i] + 188) << i;
    }
    EXPECT_EQ(video.endOfStreams, 1);
}

}  // namespace
}  // namespace WineTest
