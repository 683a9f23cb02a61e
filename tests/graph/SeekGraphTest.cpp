// Seeking through the first output pin's IMediaSeeking in the host graph,
// checked against ffprobe's packet list and the unsought playback (whose
// bytes equal ffmpeg's extractions, see the playback tests).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/graph/GraphSupport.h"
#include "tests/support/ProbeFrames.h"
#include "tests/support/TestData.h"
#include "tools/dmxgraph/GraphRun.h"

namespace {

constexpr int64_t kSecond = 10'000'000;

using TestData::BaseTime;
using GraphTest::Frame;
using GraphTest::PinOf;
using GraphTest::ReadFrames;

DmxGraph::Result Play(const std::string& name, std::optional<int64_t> seek = std::nullopt,
                      std::optional<int64_t> stop = std::nullopt, std::optional<double> rate = std::nullopt) {
    DmxGraph::Options options;
    options.file = TestData::Path(name);
    options.seek = seek.has_value();
    options.seekTime = seek.value_or(0);
    options.stop = stop.has_value();
    options.stopTime = stop.value_or(0);
    options.rate = rate.has_value();
    options.rateValue = rate.value_or(1.0);
    return DmxGraph::Run(options);
}

std::vector<int64_t> Starts(const DmxGraph::PinResult& pin) {
    std::vector<int64_t> out;
    for (const Host::SampleRecord& r : pin.record.samples) {
        if (r.timeValid) out.push_back(r.start);
    }
    return out;
}

// Where haystack ends with needle: its offset, or none.
std::optional<size_t> SuffixOffset(const std::vector<BYTE>& haystack, const std::vector<BYTE>& needle) {
    if (needle.size() > haystack.size()) return std::nullopt;
    const size_t offset = haystack.size() - needle.size();
    if (!std::equal(needle.begin(), needle.end(), haystack.begin() + static_cast<ptrdiff_t>(offset))) {
        return std::nullopt;
    }
    return offset;
}

struct SeekStream {
    const char* name;
    // ffprobe's frame list gives the key pictures' positions and PTS (not
    // for the program stream, whose frames share pack positions and lack
    // PTS in places: there the start lies within a group of 12 pictures).
    bool frameOracle;
};

class SeekGraph : public ::testing::TestWithParam<SeekStream> {};

// The video pin starts at the key picture at or before the target: its
// bytes are the extraction from that packet on, its first time is that
// picture's PTS less the target's (ffprobe's frames); every audio pin's bytes are a suffix of
// its extraction.
TEST_P(SeekGraph, StartsAtTheKeyPictureBeforeTheTarget) {
    const std::string name = GetParam().name;
    const bool frameOracle = GetParam().frameOracle;
    const std::vector<Frame> frames = ReadFrames(name);
    ASSERT_FALSE(frames.empty());
    const DmxGraph::Result whole = Play(name);
    ASSERT_EQ(whole.hr, S_OK) << whole.failed;
    // Duration and bit rate near ffprobe's (30 s streams).
    EXPECT_NEAR(static_cast<double>(whole.duration), 30.0 * kSecond, 0.05 * 30.0 * kSecond);

    for (int64_t seconds : {10, 21}) {
        SCOPED_TRACE(seconds);
        const DmxGraph::Result sought = Play(name, seconds * kSecond);
        ASSERT_EQ(sought.hr, S_OK) << sought.failed;
        ASSERT_EQ(sought.pins.size(), whole.pins.size());
        const int64_t target = BaseTime(name) + seconds * 90000;
        // The last key picture at or before the target; its bytes start
        // after those of every picture stored before it.
        std::optional<int64_t> keyPts;
        int64_t keyPosition = 0;
        for (const Frame& f : frames) {
            if (f.key && f.pts && *f.pts <= target && (!keyPts || *f.pts > *keyPts)) {
                keyPts = f.pts;
                keyPosition = f.position;
            }
        }
        int64_t offset = 0;
        for (const Frame& f : frames) {
            if (f.position < keyPosition) offset += f.size;
        }
        const DmxGraph::PinResult* video = PinOf(sought, true);
        const DmxGraph::PinResult* wholeVideo = PinOf(whole, true);
        ASSERT_NE(video, nullptr);
        ASSERT_NE(wholeVideo, nullptr);
        const std::optional<size_t> at = SuffixOffset(wholeVideo->record.data, video->record.data);
        ASSERT_TRUE(at);
        ASSERT_FALSE(video->record.samples.empty());
        const Host::SampleRecord& first = video->record.samples.front();
        ASSERT_TRUE(first.timeValid);
        if (frameOracle) {
            ASSERT_TRUE(keyPts);
            EXPECT_EQ(static_cast<int64_t>(*at), offset);
            EXPECT_NEAR(first.start, GraphTest::To100ns(*keyPts - target), 1);
        } else {
            EXPECT_GT(*at, 0u);
            EXPECT_LE(first.start, 0);
            EXPECT_GT(first.start, -12 * 400000);
        }
        const DmxGraph::PinResult* audio = PinOf(sought, false);
        const DmxGraph::PinResult* wholeAudio = PinOf(whole, false);
        ASSERT_NE(audio, nullptr);
        EXPECT_FALSE(audio->record.data.empty());
        EXPECT_TRUE(SuffixOffset(wholeAudio->record.data, audio->record.data));
        // Less was read than the whole file.
        if (sought.counters.valid && whole.counters.valid) {
            EXPECT_LT(sought.counters.bytes, whole.counters.bytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, SeekGraph,
                         ::testing::Values(SeekStream{"mpeg2_mp2_30s.ts", true},
                                           SeekStream{"mpeg2_mp2_30s.vob", false},
                                           SeekStream{"h264_aac_30s.ts", true}));

// Rate 2 delivers the same bytes with every time halved (both sought to 0:
// times count from the latest first PTS).
TEST(SeekGraphRates, DoubleRateHalvesTheTimes) {
    const DmxGraph::Result whole = Play("mpeg2_mp2_30s.ts", 0);
    const DmxGraph::Result fast = Play("mpeg2_mp2_30s.ts", 0, std::nullopt, 2.0);
    ASSERT_EQ(fast.hr, S_OK) << fast.failed;
    ASSERT_EQ(fast.pins.size(), whole.pins.size());
    for (size_t i = 0; i < whole.pins.size(); ++i) {
        EXPECT_EQ(fast.pins[i].record.data, whole.pins[i].record.data) << i;
        // By where each timed sample's bytes start (the pieces may be cut
        // differently around the segment's start).
        std::map<LONGLONG, int64_t> halved;
        for (const Host::SampleRecord& r : fast.pins[i].record.samples) {
            if (r.timeValid) halved.emplace(r.dataOffset, r.start);
        }
        int compared = 0;
        for (const Host::SampleRecord& r : whole.pins[i].record.samples) {
            if (!r.timeValid) continue;
            const auto at = halved.find(r.dataOffset);
            ASSERT_NE(at, halved.end()) << i << " at " << r.dataOffset;
            EXPECT_NEAR(at->second, r.start / 2, 1) << i << " at " << r.dataOffset;
            ++compared;
        }
        EXPECT_GT(compared, 50) << i;
    }
}

// A stop ends the video near it and reads less; playing backwards from the
// middle runs to its end with the video of the groups before.
TEST(SeekGraphRates, StopAndReverse) {
    const DmxGraph::Result whole = Play("mpeg2_mp2_30s.ts");
    const DmxGraph::Result stopped = Play("mpeg2_mp2_30s.ts", std::nullopt, 5 * kSecond);
    ASSERT_EQ(stopped.hr, S_OK) << stopped.failed;
    const DmxGraph::PinResult* video = PinOf(stopped, true);
    ASSERT_NE(video, nullptr);
    const std::vector<int64_t> starts = Starts(*video);
    ASSERT_FALSE(starts.empty());
    EXPECT_GE(*std::max_element(starts.begin(), starts.end()), 5 * kSecond - 3 * 400000);
    EXPECT_LT(*std::max_element(starts.begin(), starts.end()), 5 * kSecond + 3 * 400000);
    const std::vector<BYTE>& all = PinOf(whole, true)->record.data;
    ASSERT_LT(video->record.data.size(), all.size());
    EXPECT_TRUE(std::equal(video->record.data.begin(), video->record.data.end(), all.begin()));

    const DmxGraph::Result reverse = Play("mpeg2_mp2_30s.ts", 5 * kSecond, std::nullopt, -1.0);
    ASSERT_EQ(reverse.hr, S_OK) << reverse.failed;
    const DmxGraph::PinResult* back = PinOf(reverse, true);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->record.data.empty());
}

// The key pictures of ffprobe's frames (each starts a group), in file order.
std::vector<Frame> Keys(const std::vector<Frame>& frames) {
    std::vector<Frame> out;
    for (const Frame& f : frames) {
        if (f.key && f.pts) out.push_back(f);
    }
    std::sort(out.begin(), out.end(), [](const Frame& a, const Frame& b) { return a.position < b.position; });
    return out;
}

// The reverse steps of a run: the samples of each step, split where the
// file position drops (within a step the samples come in file order).
std::vector<std::vector<Host::SampleRecord>> Steps(const DmxGraph::PinResult& pin) {
    std::vector<std::vector<Host::SampleRecord>> out;
    std::optional<LONGLONG> previous;
    for (const Host::SampleRecord& r : pin.record.samples) {
        if (!r.mediaTimeValid) continue;
        if (!previous || r.mediaStart < *previous) out.emplace_back();
        out.back().push_back(r);
        previous = r.mediaStart;
    }
    return out;
}

struct ReverseCase {
    double rate;
    // Rate -1 plays each group whole; faster reverse rates its key picture only.
    bool keyOnly;
};

class SeekGraphReverse : public ::testing::TestWithParam<ReverseCase> {};

// Played backwards from 5 s, the groups come from the one holding the
// target (or the one before) down to the first, each starting at its own first packet; the
// times run on across the steps: 0, d1, d1+d2, ... (the groups' durations
// divided by the rate's size).
TEST_P(SeekGraphReverse, PlaysTheGroupsBackwardsWithTimesRunningOn) {
    const std::string name = "mpeg2_mp2_30s.ts";
    const ReverseCase c = GetParam();
    const std::vector<Frame> keys = Keys(ReadFrames(name));
    ASSERT_GT(keys.size(), 12u);
    const int64_t target = BaseTime(name) + 5 * 90000;
    size_t k = 0;
    while (k + 1 < keys.size() && *keys[k + 1].pts <= target) ++k;

    const DmxGraph::Result result = Play(name, 5 * kSecond, std::nullopt, c.rate);
    ASSERT_EQ(result.hr, S_OK) << result.failed;
    const DmxGraph::PinResult* video = PinOf(result, true);
    ASSERT_NE(video, nullptr);
    const std::vector<std::vector<Host::SampleRecord>> steps = Steps(*video);
    ASSERT_FALSE(steps.empty());
    // The first step's group: at or one before the one holding the target.
    size_t first = 0;
    while (first + 1 < keys.size() && keys[first + 1].position <= steps.front().front().mediaStart) ++first;
    EXPECT_LE(first, k);
    EXPECT_GE(first + 1, k);
    k = first;
    ASSERT_GE(steps.size(), k + 1);

    const double speed = -c.rate;
    int64_t elapsed = 0;  // the durations of the groups already played
    for (size_t j = 0; j <= k; ++j) {
        const size_t g = k - j;
        SCOPED_TRACE(testing::Message() << "step " << j << " group at " << keys[g].position);
        const std::vector<Host::SampleRecord>& step = steps[j];
        // It starts in the group's first packet.
        EXPECT_GE(step.front().mediaStart, keys[g].position);
        EXPECT_LT(step.front().mediaStart, keys[g].position + 188);
        const int64_t duration = GraphTest::To100ns(*keys[g + 1].pts - *keys[g].pts);
        const int64_t from = static_cast<int64_t>(static_cast<double>(elapsed) / speed);
        std::vector<int64_t> starts;
        for (const Host::SampleRecord& r : step) {
            // The group's own pictures (a step may read on into the next group).
            if (r.timeValid && r.mediaStart < keys[g + 1].position) starts.push_back(r.start);
        }
        ASSERT_FALSE(starts.empty());
        const auto [low, high] = std::minmax_element(starts.begin(), starts.end());
        EXPECT_NEAR(*low, from, 1);
        if (c.keyOnly) {
            EXPECT_EQ(*high, *low);
        } else {
            EXPECT_LT(*high, from + duration);
            // The last pictures before the next key picture are stored after it.
            EXPECT_GE(*high, from + duration - 3 * 400000);
        }
        elapsed += duration;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, SeekGraphReverse,
                         ::testing::Values(ReverseCase{-1.0, false}, ReverseCase{-8.0, true}));

struct BareSeekCase {
    const char* name;
    double seconds;
};

class SeekGraphBare : public ::testing::TestWithParam<BareSeekCase> {};

// A bare video stream sought to T delivers the file from the first byte of
// the group holding T (its sequence header) to the end.
TEST_P(SeekGraphBare, StartsAtTheGroupsFirstByte) {
    const BareSeekCase c = GetParam();
    const std::vector<Frame> frames = ReadFrames(c.name);
    ASSERT_FALSE(frames.empty());
    ASSERT_TRUE(frames.front().dts);
    // ffprobe's raw video times count 1/1200000 s.
    const int64_t target = *frames.front().dts + static_cast<int64_t>(c.seconds * 1200000);
    std::optional<int64_t> group;
    for (const Frame& f : frames) {
        if (f.key && f.dts && *f.dts <= target) group = f.position;
    }
    ASSERT_TRUE(group);
    ASSERT_GT(*group, 0);

    std::ifstream in(TestData::Path(c.name), std::ios::binary);
    const std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_LT(static_cast<size_t>(*group) + 3, file.size());
    EXPECT_EQ(file[static_cast<size_t>(*group) + 3], 0xB3);  // a sequence header

    const DmxGraph::Result sought = Play(c.name, static_cast<int64_t>(c.seconds * kSecond));
    ASSERT_EQ(sought.hr, S_OK) << sought.failed;
    const DmxGraph::PinResult* video = PinOf(sought, true);
    ASSERT_NE(video, nullptr);
    const std::vector<BYTE> expected(file.begin() + static_cast<ptrdiff_t>(*group), file.end());
    EXPECT_EQ(video->record.data.size(), expected.size());
    EXPECT_TRUE(video->record.data == expected);
    ASSERT_FALSE(video->record.samples.empty());
    EXPECT_EQ(video->record.samples.front().mediaStart, *group);
}

INSTANTIATE_TEST_SUITE_P(Streams, SeekGraphBare,
                         ::testing::Values(BareSeekCase{"mpeg2_timecode_10s.m2v", 3.1},
                                           BareSeekCase{"mpeg2_timecode_10s.m2v", 7.0},
                                           BareSeekCase{"mpeg2_g12_bf2.m2v", 1.0}));

// A start past the duration is refused; the run reports the step.
TEST(SeekGraphErrors, StartPastTheEndIsRefused) {
    const DmxGraph::Result result = Play("mpeg2_mp2_30s.ts", 40 * kSecond);
    EXPECT_EQ(result.hr, E_INVALIDARG);
    EXPECT_EQ(result.failed, "seeking");
}

}  // namespace
