// Seeks answered from the filter's own index, over synthetic indexes in a
// real registry: the start group in decode order timed from the target,
// pictures not shown (before the group's first in display order), the stop
// (one byte before the picture stored after the one shown at the stop), the
// end of the segment (same entry, stop past the last entry, frame stops),
// and the scan of navigable streams without entries from the video
// position.

#include "navigation/index/NavIndexProcessor.h"
#include "navigation/SRRoot.h"
#include "navigation/index/IDXIndexReader10X.h"
#include "navigation/index/IDXStreamBase.h"
#include "tests/navigation/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using DMX::NavIndexProcessor;
using DMX::NavSeekPosition;
using DMX::SRRoot;
using DMX::UnitEntry;

constexpr int64_t kNone = DMX::TimeLine::kNone;
constexpr int64_t F = 400000;  // one frame
constexpr int64_t H = NavIndexProcessor::kHidden;

// Three open groups in decode order I B B P B B (numbers 2 0 1 5 3 4, then
// +6, +12): time = number * F, position = index * 1000, the loader's
// distances.
std::vector<UnitEntry> OpenGroups() {
    const uint32_t shown[] = {2, 0, 1, 5, 3, 4};
    const uint32_t types[] = {1, 3, 3, 2, 3, 3};
    std::vector<UnitEntry> entries;
    for (uint32_t k = 0; k < 18; ++k) {
        const uint32_t number = k / 6 * 6 + shown[k % 6];
        entries.emplace_back(int64_t{number} * F, kNone, number, int64_t{k} * 1000, types[k % 6]);
    }
    DMX::IDXIndexReader10X::RebuildDistances(entries);
    return entries;
}

// Audio frames of 0.6 F from position 500, 1000 bytes apart.
std::vector<UnitEntry> AudioFrames() {
    std::vector<UnitEntry> entries;
    for (uint32_t k = 0; k < 30; ++k) {
        entries.emplace_back(int64_t{k} * 240000, kNone, k, 500 + int64_t{k} * 1000);
    }
    return entries;
}

// Audio frames of 0.6 F, four to a packet from position 500, packets 1000
// bytes apart.
std::vector<UnitEntry> PacketedAudio() {
    std::vector<UnitEntry> entries;
    for (uint32_t k = 0; k < 30; ++k) {
        entries.emplace_back(int64_t{k} * 240000, kNone, k, 500 + int64_t{k / 4} * 1000);
    }
    return entries;
}

const SPL::StreamIdentifier kVideo = RegistryTest::PesId(0, 0xE0);
const SPL::StreamIdentifier kAudio = RegistryTest::PesId(0, 0xC0);

NavSeekPosition Time(int64_t t) {
    NavSeekPosition p;
    p.unit = DMX::NavTimeUnit_MediaTime;
    p.time = t;
    return p;
}

NavSeekPosition Frame(int64_t n) {
    NavSeekPosition p;
    p.unit = DMX::NavTimeUnit_Frame;
    p.frameNumber = n;
    return p;
}

using Positions = std::vector<std::pair<int64_t, int64_t>>;

Positions List(const std::list<DMX::Naw_SEEK_POSITION>& list) {
    Positions out;
    for (const auto& p : list) {
        out.emplace_back(p.position, p.time);
    }
    return out;
}

// The start group from the target 9 F (number 9, a B stored at 10000): the
// group of the I picture shown before it (number 8, at 6000); its stored
// distance reaches back to the group before, which it does not need.
Positions GroupFrom9() {
    return {{6000, -1 * F}, {7000, -3 * F}, {8000, -2 * F}, {9000, 2 * F}, {10000, 0}, {11000, 1 * F}};
}

struct Expected {
    int64_t startPosition, targetPosition, stopPosition;
    Positions seekPositions, workingPositions;
    int64_t referenceOffset, segmentLength;
};

TEST(NavIndexProcessorTest, VideoSeekResults) {
    struct Case {
        const char* name;
        NavSeekPosition start, stop;
        Expected video;
    };
    Positions lastGroup;
    for (int64_t k = 12; k <= 16; ++k) {
        const int64_t number = k / 6 * 6 + std::vector<int64_t>{2, 0, 1, 5, 3, 4}[static_cast<size_t>(k % 6)];
        lastGroup.emplace_back(k * 1000, (number - 15) * F);
    }
    const Case cases[] = {
        // Stop in the next group at its key picture (number 14, stored at
        // 12000): the stream ends before the picture stored after it.
        {"stop in the next group", Time(9 * F), Time(14 * F), {6000, 10000, 12999, GroupFrom9(), {}, F, 5 * F}},
        // Between two entries: the entries shown before the target.
        {"target between entries", Time(9 * F + 1), Time(14 * F),
         {6000, 10000, 12999, GroupFrom9(), {}, F, 5 * F - 1}},
        // Inside a picture's span: that picture holds the stop.
        {"stop inside a picture", Time(9 * F), Time(14 * F + F / 2),
         {6000, 10000, 12999, GroupFrom9(), {}, F, 5 * F + F / 2}},
        // Start and stop in one entry: the end.
        {"same entry", Time(9 * F), Time(9 * F), {6000, 10000, kNone, GroupFrom9(), {}, F, 0}},
        // Stop inside the start group at a B (number 10, stored last at
        // 11000): the P stored before it (number 11) is shown too.
        {"stop in the start group", Time(9 * F), Time(10 * F), {6000, 10000, 11999, GroupFrom9(), {}, F, F}},
        // At a P (number 17, stored at 15000): the B pictures shown before it
        // and stored after it are not read.
        {"stop at a P", Time(9 * F), Time(17 * F), {6000, 10000, 15999, GroupFrom9(), {}, F, 8 * F}},
        // The default stop (the duration) lies past the last entry: the
        // segment ends with it, the last pictures are shown.
        {"stop past the last entry", Time(15 * F), Time(18 * F), {12000, 16000, kNone, lastGroup, {}, F, 3 * F}},
        // A seek back past 0 starts at the first group.
        {"before the first entry", Time(-5 * F), Time(18 * F),
         {0, 1000, kNone,
          {{0, 0 * F + 2 * F}, {1000, 0}, {2000, F}, {3000, 5 * F}, {4000, 3 * F}, {5000, 4 * F}},
          {}, -2 * F, 23 * F}},
        // Frame units: the stop time is the stop entry's plus one average
        // entry; a stop at or past the last number ends the segment.
        {"frames to past the last number", Frame(9), Frame(67), {6000, 10000, kNone, GroupFrom9(), {}, F, 9 * F}},
        // Frame 13 (stored at 14000) is the last shown.
        {"frames", Frame(9), Frame(13), {6000, 10000, 14999, GroupFrom9(), {}, F, 5 * F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryTest::TestOwner owner;
        SRRoot root(&owner);
        root.AddStream(new DMX::SRStreamVES(kVideo, 0, 400000, RegistryTest::VesDetector(0xFFFF)));
        root.FindStream(kVideo)->GetIndexStream()->SetEntries(OpenGroups());
        NavIndexProcessor processor(&root);
        int scans = 0;
        ASSERT_EQ(processor.SeekWithIndex(c.start, c.stop, [&](const NavSeekPosition&) { return ++scans, S_OK; }),
                  S_OK);
        EXPECT_EQ(scans, 0);
        const DMX::SRSeekResult& r = root.FindStream(kVideo)->seekResult;
        EXPECT_EQ(r.startPosition, c.video.startPosition);
        EXPECT_EQ(r.targetPosition, c.video.targetPosition);
        EXPECT_EQ(r.stopPosition, c.video.stopPosition);
        EXPECT_EQ(List(r.seekPositions), c.video.seekPositions);
        EXPECT_EQ(List(r.workingPositions), c.video.workingPositions);
        EXPECT_EQ(r.referenceTime, NavIndexProcessor::kMapNext);
        EXPECT_EQ(r.referenceOffset, c.video.referenceOffset);
        EXPECT_EQ(r.segmentLength, c.video.segmentLength);
    }
}

TEST(NavIndexProcessorTest, AudioAndStreamsWithoutEntries) {
    struct Case {
        const char* name;
        bool videoEntries, audioEntries;
        HRESULT scanResult;
        HRESULT result;
        int scans;
    };
    const Case cases[] = {
        {"both indexed", true, true, S_OK, S_OK, 0},
        {"audio scanned from the video position", true, false, S_OK, S_OK, 1},
        {"a failing scan", true, false, E_ABORT, E_ABORT, 1},
        {"nothing to scan from", false, true, S_OK, E_FAIL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryTest::TestOwner owner;
        SRRoot root(&owner);
        root.AddStream(new DMX::SRStreamVES(kVideo, 0, 400000, RegistryTest::VesDetector(0xFFFF)));
        root.AddStream(new DMX::SRStreamAudio(kAudio, 0));
        // Not navigated: never scanned for.
        root.AddStream(new DMX::SRStreamVoid(RegistryTest::PesId(0, 0xBD, 0x20), 0));
        if (c.videoEntries) {
            root.FindStream(kVideo)->GetIndexStream()->SetEntries(OpenGroups());
        }
        if (c.audioEntries) {
            root.FindStream(kAudio)->GetIndexStream()->SetEntries(AudioFrames());
        }
        NavIndexProcessor processor(&root);
        std::vector<NavSeekPosition> targets;
        EXPECT_EQ(processor.SeekWithIndex(Time(9 * F), Time(14 * F),
                                          [&](const NavSeekPosition& target) {
                                              targets.push_back(target);
                                              return c.scanResult;
                                          }),
                  c.result);
        ASSERT_EQ(static_cast<int>(targets.size()), c.scans);
        if (c.scans > 0) {
            EXPECT_EQ(targets[0].unit, static_cast<uint32_t>(DMX::NavTimeUnit_Byte));
            EXPECT_EQ(targets[0].bytePosition, 10000);  // the video start entry's packet
        }
        if (c.audioEntries && c.result == S_OK) {
            // The frame at the target: 9 F = frame 15 (15 * 0.6 F).
            const DMX::SRSeekResult& audio = root.FindStream(kAudio)->seekResult;
            EXPECT_EQ(audio.targetPosition, 15500);
            EXPECT_EQ(audio.referenceOffset, 0);
        }
    }
}

// Audio packets of four frames each: reading starts at the packet of the
// frame at the target, and that packet's first frame (whose time its
// timestamp gives) maps to its time from the target frame (no video to
// time it from), not to 0.
TEST(NavIndexProcessorTest, AudioPacketStartsAtItsFirstFramesTime) {
    RegistryTest::TestOwner owner;
    SRRoot root(&owner);
    root.AddStream(new DMX::SRStreamAudio(kAudio, 0));
    root.FindStream(kAudio)->GetIndexStream()->SetEntries(PacketedAudio());
    NavIndexProcessor processor(&root);
    struct Case {
        int64_t target;
        int64_t position;  // the packet read first
        int64_t offset;    // its first frame's time before the target frame
    };
    const Case cases[] = {
        {9 * F, 3500, 3 * 240000},       // frame 15, the packet's last
        {12 * 240000, 3500, 0},          // frame 12, the packet's first
        {13 * 240000 + 1, 3500, 240000}, // within frame 13
        {0, 500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        root.ResetSeekResults();
        ASSERT_EQ(processor.SeekWithIndex(Time(c.target), Time(kNone), nullptr), S_OK);
        const DMX::SRSeekResult& audio = root.FindStream(kAudio)->seekResult;
        EXPECT_EQ(audio.startPosition, c.position);
        EXPECT_EQ(audio.targetPosition, c.position);
        EXPECT_EQ(audio.referenceTime, NavIndexProcessor::kMapNext);
        EXPECT_EQ(audio.referenceOffset, c.offset);
    }
}

// A stop inside an audio packet keeps the whole packet (its frame at the
// stop and those stored with it) and ends before the next one; in the last
// packet nothing follows: the stream plays to its end.
TEST(NavIndexProcessorTest, AudioStopEndsBeforeThePacketAfterTheStopFrame) {
    RegistryTest::TestOwner owner;
    SRRoot root(&owner);
    root.AddStream(new DMX::SRStreamAudio(kAudio, 0));
    root.FindStream(kAudio)->GetIndexStream()->SetEntries(PacketedAudio());
    NavIndexProcessor processor(&root);
    struct Case {
        int64_t stop;
        int64_t stopPosition;
    };
    const Case cases[] = {
        {13 * 240000 + 1, 4499},  // frame 13, packet 3500
        {16 * 240000, 5499},      // frame 16, the first of packet 4500
        {28 * 240000 + 5, kNone}, // the last packet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop);
        root.ResetSeekResults();
        ASSERT_EQ(processor.SeekWithIndex(Time(240000), Time(c.stop), nullptr), S_OK);
        EXPECT_EQ(root.FindStream(kAudio)->seekResult.stopPosition, c.stopPosition);
    }
}

TEST(NavIndexProcessorTest, FrameTargetsWithoutEntriesFail) {
    RegistryTest::TestOwner owner;
    SRRoot root(&owner);
    root.AddStream(new DMX::SRStreamVES(kVideo, 0, 400000, RegistryTest::VesDetector(0xFFFF)));
    root.FindStream(kVideo)->GetIndexStream()->SetEntries(OpenGroups());
    NavIndexProcessor processor(&root);
    const auto scan = [](const NavSeekPosition&) { return S_OK; };
    // A stop frame 100 or more past the entries has no entry in its window.
    EXPECT_EQ(processor.SeekWithIndex(Frame(9), Frame(18 + 100), scan), E_FAIL);
    EXPECT_EQ(processor.SeekWithIndex(Frame(9), Frame(18 + 99), scan), S_OK);
    EXPECT_EQ(processor.SeekWithIndex(Frame(200), Frame(201), scan), E_FAIL);
    EXPECT_EQ(processor.SeekWithIndex(Frame(9), Frame(std::numeric_limits<int64_t>::max()), scan), E_FAIL);
}

}  // namespace
