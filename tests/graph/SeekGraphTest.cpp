// Seeking through the first output pin's IMediaSeeking in the host graph,
// checked against ffprobe's packet list and the unsought playback (whose
// bytes equal ffmpeg's extractions, see the playback tests).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "navigation/Naw_SEEK_POSITION.h"
#include "tests/graph/GraphSupport.h"
#include "tests/support/ProbeFrames.h"
#include "tests/support/TestData.h"
#include "tests/support/UniqueName.h"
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
// its extraction from a frame on.
TEST_P(SeekGraph, StartsAtTheKeyPictureBeforeTheTarget) {
    const std::string name = GetParam().name;
    const bool frameOracle = GetParam().frameOracle;
    const std::vector<Frame> frames = ReadFrames(name);
    ASSERT_FALSE(frames.empty());
    const std::vector<int64_t> audioSizes = TestData::PacketSizes(name, "audio");
    const DmxGraph::Result whole = Play(name);
    ASSERT_EQ(whole.hr, S_OK) << whole.failed;
    // The whole run's audio is the extraction: its frames' sizes.
    const DmxGraph::PinResult* wholeAudioPin = PinOf(whole, false);
    ASSERT_NE(wholeAudioPin, nullptr);
    int64_t audioBytes = 0;
    for (int64_t size : audioSizes) audioBytes += size;
    EXPECT_EQ(static_cast<int64_t>(wholeAudioPin->record.data.size()), audioBytes);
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
            // The pictures of the group before read from the group's first
            // pack come hidden (every time: ProgramSeekGraphTest).
            EXPECT_GT(*at, 0u);
            const auto shown = std::find_if(video->record.samples.begin(), video->record.samples.end(),
                                            [](const Host::SampleRecord& r) {
                                                return r.timeValid && r.start != DMX::Naw_SEEK_POSITION::kHidden;
                                            });
            ASSERT_NE(shown, video->record.samples.end());
            EXPECT_LE(shown->start, 0);
            EXPECT_GT(shown->start, -12 * 400000);
        }
        const DmxGraph::PinResult* audio = PinOf(sought, false);
        const DmxGraph::PinResult* wholeAudio = PinOf(whole, false);
        ASSERT_NE(audio, nullptr);
        EXPECT_FALSE(audio->record.data.empty());
        // A suffix of the extraction from one of its frames on.
        const std::optional<size_t> audioAt = SuffixOffset(wholeAudio->record.data, audio->record.data);
        ASSERT_TRUE(audioAt);
        int64_t frameStart = 0;
        for (int64_t size : audioSizes) {
            if (frameStart >= static_cast<int64_t>(*audioAt)) break;
            frameStart += size;
        }
        EXPECT_EQ(frameStart, static_cast<int64_t>(*audioAt));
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

struct FormatCase {
    const char* name;
    bool bare;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class SeekGraphFormat : public ::testing::TestWithParam<FormatCase> {};

// What the first pin's seeking says after connection, against ffprobe: the
// duration and the bit rate within 5 % (a bare stream has neither: its
// pictures times 40 ms, and its size over that), and "Base time" the
// latest of the streams' first PTS.
TEST_P(SeekGraphFormat, DurationBitRateAndBaseTimeAreFfprobes) {
    const FormatCase& c = GetParam();
    DmxGraph::Options options;
    options.file = TestData::Path(c.name);
    options.keepSamples = false;
    const DmxGraph::Result run = DmxGraph::Run(options);
    ASSERT_EQ(run.hr, S_OK) << run.failed;
    double duration = TestData::ProbeFormat(c.name, "duration") * kSecond;
    if (c.bare) duration = static_cast<double>(TestData::FrameCount(c.name) * 400000);
    ASSERT_GT(duration, 0);
    EXPECT_NEAR(static_cast<double>(run.duration), duration, 0.05 * duration);
    double bitRate = TestData::ProbeFormat(c.name, "bit_rate");
    if (c.bare) bitRate = static_cast<double>(TestData::ReadFile(c.name).size()) * 8 * kSecond / duration;
    ASSERT_GT(bitRate, 0);
    EXPECT_NEAR(static_cast<double>(run.bitRate), bitRate, 0.05 * bitRate);
    if (!c.bare) {
        EXPECT_NEAR(run.baseTime, GraphTest::To100ns(BaseTime(c.name)), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, SeekGraphFormat,
                         ::testing::Values(FormatCase{"mpeg2_mp2_30s.ts", false},
                                           FormatCase{"mpeg2_mp2_30s.vob", false},
                                           FormatCase{"h264_aac_30s.ts", false},
                                           FormatCase{"mpeg2_timecode_10s.m2v", true}));

class SeekGraphStop : public ::testing::TestWithParam<const char*> {};

// A stop ends the video with the picture whose display span holds it (its
// last picture in decode order): the video's bytes are the whole run's up to
// the end of that picture (ffprobe's sizes of the pictures stored up to it),
// and its last time is that picture's. Stops at I, P and B pictures, inside
// a group and at its last picture.
TEST_P(SeekGraphStop, EndsWithThePictureHoldingTheStop) {
    const std::string name = GetParam();
    const std::vector<Frame> frames = ReadFrames(name);
    ASSERT_FALSE(frames.empty());
    std::vector<int64_t> pts;
    for (const Frame& f : frames) {
        if (f.pts) pts.push_back(*f.pts);
    }
    std::sort(pts.begin(), pts.end());
    int64_t frame = std::numeric_limits<int64_t>::max();
    for (size_t i = 1; i < pts.size(); ++i) frame = std::min(frame, pts[i] - pts[i - 1]);
    const DmxGraph::Result whole = Play(name);
    ASSERT_EQ(whole.hr, S_OK) << whole.failed;
    const DmxGraph::PinResult* wholeVideo = PinOf(whole, true);
    ASSERT_NE(wholeVideo, nullptr);
    const int64_t base = BaseTime(name);
    // In 90 kHz after "Base time": 4.8 s (an I picture), 5 s, 7.08 s (a P
    // picture), 20.02 s (the last stored picture of its group).
    for (int64_t stop : {432000, 450000, 637200, 1801800}) {
        SCOPED_TRACE(stop);
        const Frame* holder = nullptr;
        for (const Frame& f : frames) {
            if (f.pts && *f.pts <= base + stop && base + stop < *f.pts + frame) holder = &f;
        }
        ASSERT_NE(holder, nullptr);
        int64_t bytes = 0;
        for (const Frame& f : frames) {
            if (f.position <= holder->position) bytes += f.size;
        }
        const DmxGraph::Result stopped = Play(name, std::nullopt, GraphTest::To100ns(stop));
        ASSERT_EQ(stopped.hr, S_OK) << stopped.failed;
        const DmxGraph::PinResult* video = PinOf(stopped, true);
        ASSERT_NE(video, nullptr);
        ASSERT_EQ(static_cast<int64_t>(video->record.data.size()), bytes) << holder->type << " at " << holder->position;
        EXPECT_TRUE(std::equal(video->record.data.begin(), video->record.data.end(), wholeVideo->record.data.begin()));
        const std::vector<int64_t> starts = Starts(*video);
        ASSERT_FALSE(starts.empty());
        EXPECT_NEAR(starts.back(), GraphTest::To100ns(*holder->pts - base), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, SeekGraphStop, ::testing::Values("mpeg2_mp2_30s.ts", "h264_aac_30s.ts"));

struct IndexStopStream {
    const char* name;
    // The index seek starts where the scan does. Not on H.264 with one
    // IDR picture: the index's group reaches back to it (the scan starts
    // at the I picture), so the scan's pins are the ends of the index's.
    bool sameStart;
};

class SeekGraphIndexStop : public ::testing::TestWithParam<IndexStopStream> {};

// A seek with a stop over the filter's own index (built on one connection,
// loaded on the next) gives the scanning seek's pins: every pin's bytes and
// sample times, from the same start picture to the picture holding the
// stop. Stops at an I, a B, a P and a group's last stored picture.
TEST_P(SeekGraphIndexStop, GivesTheScanningSeeksPins) {
    const std::string name = GetParam().name;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / TestSupport::UniqueName("dmx-seek-index");
    std::filesystem::create_directories(folder);
    const std::string index = (folder / "clip.inx").string();
    DmxGraph::Options build;
    build.file = TestData::Path(name);
    build.keepSamples = false;
    build.settings.emplace_back("Indexing mode", "2");
    build.saveIndex = index;
    const DmxGraph::Result built = DmxGraph::Run(build);
    ASSERT_EQ(built.hr, S_OK) << built.failed;
    ASSERT_TRUE(std::filesystem::exists(index));
    // In 90 kHz after "Base time", as SeekGraphStop.
    for (int64_t stop : {432000, 450000, 637200, 1801800}) {
        SCOPED_TRACE(stop);
        DmxGraph::Options options;
        options.file = TestData::Path(name);
        options.seek = true;
        options.seekTime = 2 * kSecond;
        options.stop = true;
        options.stopTime = GraphTest::To100ns(stop);
        const DmxGraph::Result scanned = DmxGraph::Run(options);
        options.loadIndex = index;
        const DmxGraph::Result indexed = DmxGraph::Run(options);
        ASSERT_EQ(scanned.hr, S_OK) << scanned.failed;
        ASSERT_EQ(indexed.hr, S_OK) << indexed.failed;
        // The index answered: the seek read nothing.
        EXPECT_EQ(indexed.seekReads.bytes, 0);
        ASSERT_EQ(indexed.pins.size(), scanned.pins.size());
        for (size_t p = 0; p < scanned.pins.size(); ++p) {
            SCOPED_TRACE(scanned.pins[p].name);
            const Host::PinRecord& want = scanned.pins[p].record;
            const Host::PinRecord& got = indexed.pins[p].record;
            const bool whole = GetParam().sameStart || !IsEqualGUID(want.connectionType.majortype, MEDIATYPE_Video);
            if (whole) {
                ASSERT_EQ(got.data.size(), want.data.size());
            }
            ASSERT_TRUE(SuffixOffset(got.data, want.data));
            if (whole) {
                ASSERT_EQ(got.samples.size(), want.samples.size());
                for (size_t i = 0; i < want.samples.size(); ++i) {
                    const Host::SampleRecord& a = want.samples[i];
                    const Host::SampleRecord& b = got.samples[i];
                    ASSERT_EQ(b.size, a.size) << i;
                    ASSERT_EQ(b.timeValid, a.timeValid) << i;
                    if (a.timeValid) {
                        ASSERT_EQ(b.start, a.start) << i;
                    }
                }
                continue;
            }
            // The index's longer group cuts its records at every picture
            // up to the stop (the scan's only within its group): the same
            // pictures at the same times, after the scan's first record
            // (cut where the scan starts; its media time is its position).
            ASSERT_FALSE(want.samples.empty());
            const LONGLONG from = want.samples[0].mediaStart;
            const auto timed = [from](const Host::PinRecord& record) {
                std::vector<std::pair<LONGLONG, REFERENCE_TIME>> out;
                for (const Host::SampleRecord& r : record.samples) {
                    if (r.timeValid && r.mediaStart > from) out.emplace_back(r.mediaStart, r.start);
                }
                return out;
            };
            EXPECT_EQ(timed(got), timed(want));
        }
    }
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Streams, SeekGraphIndexStop,
                         ::testing::Values(IndexStopStream{"mpeg2_mp2_30s.ts", true},
                                           IndexStopStream{"h264_aac_30s.ts", false}));

// The reverse steps of a run: the samples of each step, split where a
// segment begins (each step starts one) or the file position drops (within
// a step the samples come in file order; a bare stream's samples all carry
// their step's start, which a replay of the first group repeats).
std::vector<std::vector<Host::SampleRecord>> Steps(const DmxGraph::PinResult& pin) {
    std::vector<std::vector<Host::SampleRecord>> out;
    std::optional<LONGLONG> previous;
    bool segment = false;
    for (const Host::PinEvent& e : pin.record.events) {
        if (e.kind == Host::PinEvent::Kind::NewSegment) segment = true;
        if (e.kind != Host::PinEvent::Kind::Sample || e.sample >= pin.record.samples.size()) continue;
        const Host::SampleRecord& r = pin.record.samples[e.sample];
        if (!r.mediaTimeValid) continue;
        if (!previous || r.mediaStart < *previous || segment) out.emplace_back();
        out.back().push_back(r);
        previous = r.mediaStart;
        segment = false;
    }
    return out;
}

// One group of pictures of ffprobe's frames: its pictures in file (decode)
// order, and its display span: from its first picture shown to the end of
// its last one.
struct Group {
    std::vector<Frame> pictures;
    int64_t first = 0;
    int64_t span = 0;
    // The leading pictures (shown before the key picture) need the group
    // before.
    bool open = false;
};

std::vector<Group> Groups(const std::vector<Frame>& frames) {
    std::vector<Frame> timed;
    for (const Frame& f : frames) {
        if (f.pts) timed.push_back(f);
    }
    std::sort(timed.begin(), timed.end(), [](const Frame& a, const Frame& b) { return a.position < b.position; });
    std::vector<int64_t> pts;
    for (const Frame& f : timed) pts.push_back(*f.pts);
    std::sort(pts.begin(), pts.end());
    int64_t frame = std::numeric_limits<int64_t>::max();
    for (size_t i = 1; i < pts.size(); ++i) frame = std::min(frame, pts[i] - pts[i - 1]);
    std::vector<Group> out;
    for (const Frame& f : timed) {
        if (f.key || out.empty()) out.emplace_back();
        out.back().pictures.push_back(f);
    }
    for (Group& g : out) {
        int64_t low = std::numeric_limits<int64_t>::max();
        int64_t high = std::numeric_limits<int64_t>::min();
        for (const Frame& f : g.pictures) {
            low = std::min(low, *f.pts);
            high = std::max(high, *f.pts);
            g.open = g.open || *f.pts < *g.pictures.front().pts;
        }
        g.first = low;
        g.span = high + frame - low;
    }
    return out;
}

// A reverse step: the packet it starts in, and the times of its pictures
// in delivery (decode) order.
struct Step {
    int64_t start = 0;
    std::vector<int64_t> times;
};

// What a reverse play from the group holding target delivers, step by
// step: that group, then each one before it down to the first, which comes
// twice. A step plays its group on the running clock (0, d1, d1 + d2, ...
// divided by the rate's size), its first picture shown at the clock. At
// -1 a step after the first reads on into the group played before while
// that one's leading pictures need this group, and shows them after its
// own. Faster, a step shows its group's key picture only.
std::vector<Step> ReverseOracle(const std::vector<Group>& groups, int64_t target, double rate) {
    size_t k = 0;
    while (k + 1 < groups.size() && *groups[k + 1].pictures.front().pts <= target) ++k;
    const bool keyOnly = rate < -3.5;
    const auto time = [&](int64_t clock, int64_t offset) {
        return static_cast<int64_t>(static_cast<double>(GraphTest::To100ns(clock + offset)) / -rate);
    };
    std::vector<Step> out;
    int64_t clock = 0;
    for (size_t j = 0; j <= k + 1; ++j) {
        const size_t g = j <= k ? k - j : 0;
        Step step;
        step.start = groups[g].pictures.front().position;
        if (keyOnly) {
            step.times.push_back(time(clock, 0));
        } else {
            for (const Frame& f : groups[g].pictures) step.times.push_back(time(clock, *f.pts - groups[g].first));
            if (j > 0 && g + 1 < groups.size() && groups[g + 1].open) {
                // The key picture and the leading pictures after it.
                const Group& next = groups[g + 1];
                size_t last = 0;
                for (size_t i = 0; i < next.pictures.size(); ++i) {
                    if (*next.pictures[i].pts < *next.pictures.front().pts) last = i;
                }
                for (size_t i = 0; i <= last; ++i) {
                    step.times.push_back(time(clock + groups[g].span, *next.pictures[i].pts - next.first));
                }
            }
        }
        out.push_back(step);
        clock += groups[g].span;
    }
    return out;
}

// The steps of a run: where each starts, and the times of its timed video
// samples (a picture's first sub-samples may share its time: once).
std::vector<Step> ReverseRun(const DmxGraph::PinResult& pin) {
    std::vector<Step> out;
    for (const std::vector<Host::SampleRecord>& samples : Steps(pin)) {
        Step step;
        step.start = samples.front().mediaStart;
        for (const Host::SampleRecord& r : samples) {
            if (r.timeValid && (step.times.empty() || step.times.back() != r.start)) step.times.push_back(r.start);
        }
        out.push_back(step);
    }
    return out;
}

std::string Describe(const std::vector<int64_t>& times) {
    std::ostringstream text;
    for (int64_t t : times) text << " " << t;
    return text.str();
}

struct ReverseCase {
    const char* name;
    double rate;
    // A bare stream: ffprobe lists its frames in display order, many
    // without a time; each is timed by its place (25 per second).
    bool bare = false;
};

std::vector<Frame> FramesOf(const ReverseCase& c) {
    std::vector<Frame> frames = ReadFrames(c.name);
    if (c.bare) {
        for (size_t i = 0; i < frames.size(); ++i) frames[i].pts = static_cast<int64_t>(i) * 3600;
    }
    return frames;
}

void PrintTo(const ReverseCase& c, std::ostream* os) { *os << c.name << " at " << c.rate; }

class SeekGraphReverse : public ::testing::TestWithParam<ReverseCase> {};

// Played backwards from 5 s, every step is exactly the oracle's: the
// pictures of the step's group (and of the group after it, read again), in
// their packets, with their times; then the run ends.
TEST_P(SeekGraphReverse, PlaysTheGroupsBackwardsWithTimesRunningOn) {
    const ReverseCase c = GetParam();
    const std::vector<Group> groups = Groups(FramesOf(c));
    ASSERT_GT(groups.size(), 12u);
    const int64_t target = (c.bare ? 0 : BaseTime(c.name)) + 5 * 90000;
    const std::vector<Step> expected = ReverseOracle(groups, target, c.rate);

    const DmxGraph::Result result = Play(c.name, 5 * kSecond, std::nullopt, c.rate);
    ASSERT_EQ(result.hr, S_OK) << result.failed;
    const DmxGraph::PinResult* video = PinOf(result, true);
    ASSERT_NE(video, nullptr);
    const std::vector<Step> steps = ReverseRun(*video);
    EXPECT_EQ(steps.size(), expected.size());
    for (size_t j = 0; j < std::min(steps.size(), expected.size()); ++j) {
        SCOPED_TRACE(testing::Message() << "step " << j << " from " << expected[j].start);
        // It starts in its group's first packet.
        EXPECT_GE(steps[j].start, expected[j].start);
        EXPECT_LT(steps[j].start, expected[j].start + 188);
        ASSERT_EQ(steps[j].times.size(), expected[j].times.size())
            << "got" << Describe(steps[j].times) << "\nwanted" << Describe(expected[j].times);
        for (size_t i = 0; i < steps[j].times.size(); ++i) {
            EXPECT_NEAR(steps[j].times[i], expected[j].times[i], 1) << "picture " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, SeekGraphReverse,
                         ::testing::Values(ReverseCase{"mpeg2_mp2_30s.ts", -1.0}, ReverseCase{"mpeg2_mp2_30s.ts", -8.0},
                                           ReverseCase{"h264_aac_30s.ts", -1.0}, ReverseCase{"h264_aac_30s.ts", -8.0},
                                           ReverseCase{"mpeg2_timecode_10s.m2v", -1.0, true},
                                           ReverseCase{"mpeg2_timecode_10s.m2v", -8.0, true}));

// The program stream holds the transport stream's elementary streams:
// played backwards from 5 s it gives as many steps, each starting before
// the one before it, the first group twice at the end, and each step's
// timed pictures are the TS's with the same times (ffprobe gives no usable
// picture positions there): at -1 also where a step reads on into the next
// group's pack, whose pictures after the re-read ones pass untimed.
TEST(SeekGraphReverseProgramStream, StepsCarryTheTransportStreamsTimes) {
    for (const double rate : {-1.0, -8.0}) {
        SCOPED_TRACE(rate);
        const DmxGraph::Result ts = Play("mpeg2_mp2_30s.ts", 5 * kSecond, std::nullopt, rate);
        const DmxGraph::Result ps = Play("mpeg2_mp2_30s.vob", 5 * kSecond, std::nullopt, rate);
        ASSERT_EQ(ts.hr, S_OK) << ts.failed;
        ASSERT_EQ(ps.hr, S_OK) << ps.failed;
        ASSERT_NE(PinOf(ts, true), nullptr);
        ASSERT_NE(PinOf(ps, true), nullptr);
        const std::vector<Step> expected = ReverseRun(*PinOf(ts, true));
        const std::vector<Step> steps = ReverseRun(*PinOf(ps, true));
        ASSERT_GT(expected.size(), 10u);
        ASSERT_EQ(steps.size(), expected.size());
        for (size_t j = 0; j < steps.size(); ++j) {
            SCOPED_TRACE(testing::Message() << "step " << j);
            ASSERT_FALSE(steps[j].times.empty());
            EXPECT_EQ(steps[j].times, expected[j].times)
                << "got" << Describe(steps[j].times) << "\nwanted" << Describe(expected[j].times);
            if (j > 0 && j + 1 < steps.size()) {
                EXPECT_LT(steps[j].start, steps[j - 1].start);
            }
        }
        EXPECT_EQ(steps.back().start, steps[steps.size() - 2].start);
    }
}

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
