// A seek over a built index in the host graph: "Indexing mode" 2 indexes
// the source on connection, and a seek then takes its start from the index
// and delivers the same bytes as the scanning seek.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>
#include <string>

#include <unistd.h>

#include "tests/graph/GraphSupport.h"
#include "tests/support/ProbeFrames.h"
#include "tests/support/TestData.h"
#include "tools/dmxgraph/GraphRun.h"

namespace {

constexpr int64_t kSecond = 10'000'000;

DmxGraph::Result Play(const char* mode, bool seek) {
    DmxGraph::Options options;
    options.file = TestData::Path("mpeg2_mp2_30s.ts");
    if (mode != nullptr) options.settings.push_back({"Indexing mode", mode});
    options.seek = seek;
    options.seekTime = 15 * kSecond + kSecond / 3;
    return DmxGraph::Run(options);
}

TEST(IndexSeekGraphTest, SeekStartsWhereTheScanDoes) {
    const DmxGraph::Result indexed = Play("2", true);
    ASSERT_EQ(indexed.hr, S_OK) << indexed.failed;
    const DmxGraph::Result scanned = Play(nullptr, true);
    ASSERT_EQ(scanned.hr, S_OK) << scanned.failed;
    ASSERT_EQ(indexed.pins.size(), scanned.pins.size());
    for (size_t i = 0; i < scanned.pins.size(); ++i) {
        SCOPED_TRACE(scanned.pins[i].name);
        const std::vector<BYTE>& a = indexed.pins[i].record.data;
        const std::vector<BYTE>& b = scanned.pins[i].record.data;
        EXPECT_TRUE(a == b) << "sizes " << a.size() << " " << b.size() << " first difference at "
                            << (std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
        ASSERT_FALSE(indexed.pins[i].record.samples.empty());
    }
    // The video's first sample: the group's I picture, timed from the target.
    ASSERT_FALSE(scanned.pins.empty());
    ASSERT_NE(scanned.pins[0].name.find("Video"), std::string::npos) << scanned.pins[0].name;
    ASSERT_FALSE(scanned.pins[0].record.samples.empty());
    EXPECT_EQ(indexed.pins[0].record.samples.front().start, scanned.pins[0].record.samples.front().start);
    // The audio's first packet begins before the target: both time it so,
    // from the video picture at the target.
    ASSERT_EQ(scanned.pins.size(), 2u);
    const int64_t indexedAudio = indexed.pins[1].record.samples.front().start;
    const int64_t scannedAudio = scanned.pins[1].record.samples.front().start;
    EXPECT_LT(scannedAudio, 0);
    EXPECT_LE(indexedAudio, 0);
    EXPECT_NEAR(indexedAudio, scannedAudio, 1) << indexedAudio << " " << scannedAudio;
}

// Played backwards over its own index the filter steps back group by group
// to the start, as without the index.
TEST(IndexSeekGraphTest, ReversePlayStepsBackToTheStart) {
    DmxGraph::Options options;
    options.file = TestData::Path("mpeg2_mp2_30s.ts");
    options.seek = true;
    options.seekTime = 5 * kSecond;
    options.rate = true;
    options.rateValue = -1.0;
    const DmxGraph::Result scanned = DmxGraph::Run(options);
    ASSERT_EQ(scanned.hr, S_OK) << scanned.failed;
    options.settings.push_back({"Indexing mode", "2"});
    const DmxGraph::Result indexed = DmxGraph::Run(options);
    ASSERT_EQ(indexed.hr, S_OK) << indexed.failed;
    const DmxGraph::PinResult* video = GraphTest::PinOf(indexed, true);
    const DmxGraph::PinResult* scannedVideo = GraphTest::PinOf(scanned, true);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(scannedVideo, nullptr);
    EXPECT_TRUE(video->record.data == scannedVideo->record.data);
    // One step per group before the target's: the file position drops at each.
    int steps = 0;
    std::optional<LONGLONG> previous;
    std::vector<int64_t> times;
    for (const Host::SampleRecord& r : video->record.samples) {
        if (!r.mediaTimeValid) continue;
        if (!previous || r.mediaStart < *previous) ++steps;
        previous = r.mediaStart;
        if (r.timeValid) times.push_back(r.start);
    }
    EXPECT_GE(steps, 5 * 25 / 12);
    std::vector<int64_t> scannedTimes;
    for (const Host::SampleRecord& r : scannedVideo->record.samples) {
        if (r.timeValid) scannedTimes.push_back(r.start);
    }
    EXPECT_EQ(times, scannedTimes);
}

struct LoadedCase {
    const char* file;
    int64_t seekTime;
    int64_t hidden;  // samples read before the group's first picture, not shown
};

constexpr int64_t kHiddenTime = -1'000'000'000;

class LoadedIndexSeek : public ::testing::TestWithParam<LoadedCase> {};

// An index saved and loaded again seeks as the scan does: same start, bytes
// and picture times, and no scan windows.
TEST_P(LoadedIndexSeek, StartsWhereTheScanDoes) {
    const LoadedCase c = GetParam();
    const std::filesystem::path saved =
        std::filesystem::temp_directory_path() / ("loaded-index-" + std::to_string(getpid()) + ".inx");
    DmxGraph::Options options;
    options.file = TestData::Path(c.file);
    options.settings.push_back({"Indexing mode", "2"});
    options.saveIndex = saved.string();
    const DmxGraph::Result built = DmxGraph::Run(options);
    ASSERT_EQ(built.hr, S_OK) << built.failed;

    options.settings.clear();
    options.saveIndex.clear();
    options.seek = true;
    options.seekTime = c.seekTime;
    const DmxGraph::Result scanned = DmxGraph::Run(options);
    ASSERT_EQ(scanned.hr, S_OK) << scanned.failed;
    options.loadIndex = saved.string();
    const DmxGraph::Result loaded = DmxGraph::Run(options);
    std::filesystem::remove(saved);
    ASSERT_EQ(loaded.hr, S_OK) << loaded.failed;
    EXPECT_EQ(loaded.seekReads.windows, 0);

    const DmxGraph::PinResult* video = GraphTest::PinOf(loaded, true);
    const DmxGraph::PinResult* scannedVideo = GraphTest::PinOf(scanned, true);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(scannedVideo, nullptr);
    ASSERT_FALSE(video->record.samples.empty());
    ASSERT_FALSE(scannedVideo->record.samples.empty());
    EXPECT_EQ(video->record.samples.front().mediaStart, scannedVideo->record.samples.front().mediaStart);
    EXPECT_EQ(video->record.samples.front().start, scannedVideo->record.samples.front().start);
    EXPECT_TRUE(video->record.data == scannedVideo->record.data)
        << "sizes " << video->record.data.size() << " " << scannedVideo->record.data.size();
    // Every picture timed alike, none hidden.
    const auto times = [](const DmxGraph::PinResult& pin) {
        std::vector<int64_t> out;
        for (const Host::SampleRecord& r : pin.record.samples) {
            if (r.timeValid) out.push_back(r.start);
        }
        return out;
    };
    const std::vector<int64_t> shown = times(*video);
    EXPECT_EQ(shown, times(*scannedVideo));
    EXPECT_EQ(std::count(shown.begin(), shown.end(), kHiddenTime), c.hidden);
}

INSTANTIATE_TEST_SUITE_P(Streams, LoadedIndexSeek,
                         ::testing::Values(LoadedCase{"mpeg2_mp2_30s.ts", 15 * kSecond + kSecond / 3, 0},
                                           // The group's first pack ends the group before (five
                                           // pictures and a picture's tail); 12.4 s is a leading B
                                           // picture of the next group, read from there too.
                                           LoadedCase{"mpeg2_mp2_30s.vob", 12 * kSecond, 6},
                                           LoadedCase{"mpeg2_mp2_30s.vob", 12 * kSecond + 4 * kSecond / 10, 6}));

struct WindowCase {
    const char* file;
    int64_t seekTime;
    // A navigable stream without index entries (LPCM, DTS): the index seek
    // scans for it. These sources are short enough for the open to have
    // read all of them, so no scan reads anything anew there.
    bool scans;
    // The index's group of an H.264 stream runs from one IDR picture to the
    // next, so its video starts at the IDR, the scan's at the I picture.
    bool videoAsScan = true;
};

class IndexSeekWindows : public ::testing::TestWithParam<WindowCase> {};

// What the seek itself reads: nothing when the index covers every navigable
// stream, where the scanning seek reads its windows; with a stream without
// entries the index seek still delivers every stream as the scan does.
TEST_P(IndexSeekWindows, ReadsNoScanWindowsWhenEveryStreamHasEntries) {
    const WindowCase c = GetParam();
    DmxGraph::Options options;
    options.file = TestData::Path(c.file);
    options.seek = true;
    options.seekTime = c.seekTime;
    const DmxGraph::Result scanned = DmxGraph::Run(options);
    ASSERT_EQ(scanned.hr, S_OK) << scanned.failed;
    ASSERT_TRUE(scanned.seekReads.valid);

    options.settings.push_back({"Indexing mode", "2"});
    const DmxGraph::Result indexed = DmxGraph::Run(options);
    ASSERT_EQ(indexed.hr, S_OK) << indexed.failed;
    ASSERT_TRUE(indexed.seekReads.valid);
    if (!c.scans) {
        EXPECT_GT(scanned.seekReads.windows, 0);
        EXPECT_EQ(indexed.seekReads.windows, 0);
        EXPECT_EQ(indexed.seekReads.requests, 0);
        EXPECT_EQ(indexed.seekReads.bytes, 0);
    }
    ASSERT_EQ(indexed.pins.size(), scanned.pins.size());
    for (size_t i = 0; i < indexed.pins.size(); ++i) {
        SCOPED_TRACE(indexed.pins[i].name);
        EXPECT_FALSE(indexed.pins[i].record.data.empty());
        if (!c.videoAsScan && IsEqualGUID(*indexed.pins[i].record.connectionType.Type(), MEDIATYPE_Video)) continue;
        const std::vector<BYTE>& a = indexed.pins[i].record.data;
        const std::vector<BYTE>& b = scanned.pins[i].record.data;
        EXPECT_TRUE(a == b) << "sizes " << a.size() << " " << b.size() << " first difference at "
                            << (std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, IndexSeekWindows,
                         ::testing::Values(WindowCase{"mpeg2_mp2_30s.ts", 15 * kSecond + kSecond / 3, false},
                                           WindowCase{"h264_aac_30s.ts", 12 * kSecond, false, false},
                                           WindowCase{"dvd_ac3_lpcm_mp2.vob", kSecond / 2, true},
                                           WindowCase{"dvd_dts.vob", kSecond / 2, true}));

enum class Kind { Transport, Program, Bare };

struct TableStream {
    const char* name;
    Kind kind;
    std::vector<double> targets;  // seconds
};

constexpr int64_t kHidden = -1'000'000'000;

// Ticks of the oracle's time base (ffprobe: 90 kHz in a multiplex, 1.2 MHz
// for raw MPEG video) in 100 ns.
int64_t ToTime(int64_t ticks, int64_t base) { return (ticks * kSecond + base / 2 * (ticks < 0 ? -1 : 1)) / base; }

// The frame in decode order at or before which the position is known: the
// packet a picture starts in (a program stream's packets carry several).
int64_t PacketOf(const std::vector<GraphTest::Frame>& decode, size_t k) {
    for (size_t i = k + 1; i-- > 0;) {
        if (decode[i].position != std::numeric_limits<int64_t>::max()) return decode[i].position;
    }
    return 0;
}

class IndexSeekTable : public ::testing::TestWithParam<TableStream> {};

// Over the index built on connection: the video starts at the packet of the
// I picture opening the group that holds the target (for a leading B
// picture, the group before), its pictures in decode order timed
// pts - pts(target picture); the audio starts at the packet of the frame at
// the target, timed from the video picture at the target (as the scan's);
// a seek to 0 plays everything.
TEST_P(IndexSeekTable, StartsAtTheGroupAndFrameOfTheTarget) {
    const TableStream& c = GetParam();
    const bool bare = c.kind == Kind::Bare;
    const int64_t tickRate = bare ? 1'200'000 : 90'000;
    const int64_t slack = c.kind == Kind::Transport ? 188 : c.kind == Kind::Program ? 2048 : 1;
    std::vector<GraphTest::Frame> decode = GraphTest::ReadFrames(c.name);
    ASSERT_FALSE(decode.empty());
    std::stable_sort(decode.begin(), decode.end(),
                     [](const GraphTest::Frame& a, const GraphTest::Frame& b) { return a.coded < b.coded; });
    const int64_t base = bare ? *decode.front().bestEffort : TestData::BaseTime(c.name);
    std::vector<GraphTest::ProbePacket> audio;
    for (const GraphTest::ProbePacket& p : GraphTest::ReadProbe(c.name)) {
        if (p.type == "audio" && p.pts) audio.push_back(p);
    }

    DmxGraph::Options options;
    options.file = TestData::Path(c.name);
    options.settings.push_back({"Indexing mode", "2"});
    options.seek = true;
    for (const double seconds : c.targets) {
        SCOPED_TRACE(seconds);
        options.seekTime = static_cast<int64_t>(seconds * kSecond + 0.5);
        const DmxGraph::Result run = DmxGraph::Run(options);
        ASSERT_EQ(run.hr, S_OK) << run.failed;
        EXPECT_EQ(run.seekReads.windows, 0);
        const int64_t target = base + options.seekTime * tickRate / kSecond;
        // The picture shown at the target and the last I at or before it.
        std::optional<size_t> shown;
        std::optional<size_t> key;
        for (size_t i = 0; i < decode.size(); ++i) {
            const std::optional<int64_t>& t = decode[i].bestEffort;
            if (!t || *t > target) continue;
            if (!shown || *t > *decode[*shown].bestEffort) shown = i;
            if (decode[i].key && (!key || *t > *decode[*key].bestEffort)) key = i;
        }
        ASSERT_TRUE(shown && key);
        const int64_t shownTime = *decode[*shown].bestEffort;

        const DmxGraph::PinResult* video = GraphTest::PinOf(run, true);
        ASSERT_NE(video, nullptr);
        std::vector<int64_t> times;  // the timed pictures, one time each
        std::optional<LONGLONG> firstAt;
        for (const Host::SampleRecord& r : video->record.samples) {
            if (!firstAt && r.mediaTimeValid) firstAt = r.mediaStart;
            if (!r.timeValid || r.start == kHidden) continue;
            if (times.empty() || times.back() != r.start) times.push_back(r.start);
        }
        ASSERT_TRUE(firstAt);
        // In the I picture's packet, or in a later one before the next
        // picture's (the first packet of an H.264 access unit may carry
        // nothing but its headers).
        const int64_t keyPacket = PacketOf(decode, *key);
        int64_t nextPacket = std::numeric_limits<int64_t>::max();
        for (const GraphTest::Frame& f : decode) {
            if (f.position > keyPacket) nextPacket = std::min(nextPacket, f.position);
        }
        EXPECT_GE(*firstAt, keyPacket);
        EXPECT_LT(*firstAt, nextPacket);
        ASSERT_FALSE(times.empty());
        if (c.kind == Kind::Program) {
            // Pictures share packets there: only the I picture's own time.
            EXPECT_NE(std::find(times.begin(), times.end(), ToTime(*decode[*key].bestEffort - shownTime, tickRate)),
                      times.end());
        } else {
            // From the I on, every picture in decode order.
            size_t compared = 0;
            for (size_t i = *key; i < decode.size() && compared < times.size(); ++i, ++compared) {
                if (!decode[i].bestEffort) break;
                EXPECT_NEAR(times[compared], ToTime(*decode[i].bestEffort - shownTime, tickRate), 1)
                    << "picture " << compared << " of the seek";
            }
            EXPECT_GE(compared, std::min<size_t>(times.size(), 12));
        }

        const DmxGraph::PinResult* sound = GraphTest::PinOf(run, false);
        if (audio.empty() || sound == nullptr) continue;
        // The frame at the target, the packet it is read from, that packet's first frame.
        size_t frame = 0;
        while (frame + 1 < audio.size() && *audio[frame + 1].pts <= target) ++frame;
        size_t opening = frame;
        while (opening > 0 && !audio[opening].pos) --opening;
        ASSERT_TRUE(audio[opening].pos);
        const auto first = std::find_if(sound->record.samples.begin(), sound->record.samples.end(),
                                        [](const Host::SampleRecord& r) { return r.timeValid; });
        ASSERT_NE(first, sound->record.samples.end());
        EXPECT_GE(first->mediaStart, *audio[opening].pos);
        EXPECT_LT(first->mediaStart, *audio[opening].pos + slack);
        EXPECT_NEAR(first->start, ToTime(*audio[opening].pts - shownTime, 90'000), 1);
    }

    // From 0 to the end: every sample of the unsought playback.
    DmxGraph::Options whole;
    whole.file = options.file;
    const DmxGraph::Result all = DmxGraph::Run(whole);
    ASSERT_EQ(all.hr, S_OK) << all.failed;
    options.seekTime = 0;
    const DmxGraph::Result fromZero = DmxGraph::Run(options);
    ASSERT_EQ(fromZero.hr, S_OK) << fromZero.failed;
    ASSERT_EQ(fromZero.pins.size(), all.pins.size());
    for (size_t i = 0; i < all.pins.size(); ++i) {
        SCOPED_TRACE(all.pins[i].name);
        EXPECT_TRUE(fromZero.pins[i].record.data == all.pins[i].record.data);
        // (The video's seek list cuts its samples at the pictures.)
        if (&all.pins[i] != GraphTest::PinOf(all, true)) {
            EXPECT_EQ(fromZero.pins[i].record.sampleCount, all.pins[i].record.sampleCount);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, IndexSeekTable,
    ::testing::Values(
        // 0.42 s: a leading B picture of the second group, shown before its I.
        TableStream{"mpeg2_mp2_2s.ts", Kind::Transport, {0.0, 0.42, 0.5, 0.66, 1.3, 1.9}},
        TableStream{"mpeg2_mp2.ts", Kind::Transport, {0.3, 0.42, 0.6}},
        TableStream{"h264_aac.ts", Kind::Transport, {0.2, 0.7}},
        TableStream{"mpeg2.m2v", Kind::Bare, {0.2, 0.42, 0.5, 0.9}},
        TableStream{"mpeg4_mp2.vob", Kind::Program, {0.2, 0.5}}));

}  // namespace
