// The detection set: kinds settled without buffering, the buffer's bounds,
// one callback per stream, and the routing of private-stream-1 substreams.

#include "parser/framework/DetectStreams.h"
#include "parser/framework/DetectStreamsSub.h"
#include "tests/parser/framework/detection/support/PesWalker.h"
#include "tests/parser/framework/detection/support/RecordingDetection.h"
#include "tests/parser/elementary/vc1/VC1Builder.h"
#include "tests/support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using DetectionTest::RecordingDetectStreams;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The last argument becomes 1 only when a PID is given. Tests where the PID does not matter leave
// it at 0.
SPL::StreamIdentifier Id(uint8_t streamId, uint32_t pid = 0) {
    SPL::StreamIdentifier id;
    id.Set(1, streamId, 0, pid, pid != 0 ? 1 : 0);
    return id;
}

void Feed(SPL::DetectStreams& detection, const std::vector<uint8_t>& bytes, bool start = true) {
    detection.Feed(bytes.data(), static_cast<uint32_t>(bytes.size()), start);
}

// Bytes of a file fed in pieces of chunk bytes, each a packet start.
void FeedFile(SPL::DetectStreams& detection, const std::vector<uint8_t>& bytes, size_t chunk = 2000) {
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        // The last piece takes what is left: 4500 bytes in chunks of 2000 give pieces of 2000,
        // 2000 and 500.
        const size_t n = std::min(chunk, bytes.size() - at);
        detection.Feed(bytes.data() + at, static_cast<uint32_t>(n), true);
    }
}

// Blu-ray LPCM packet headers: 48 kHz, 16 bits, stereo or four channels.
const std::vector<uint8_t> kBluRayStereo = {0x03, 0xC0, 0x31, 0x40, 0, 0, 0, 0};
// The first two bytes are the audio size and grow with the channels: 240 samples of 2 bytes make
// 0x03C0 = 960 bytes in stereo and 0x0780 = 1920 with four channels. The high half of the third
// byte is the channel assignment, 3 or 7.
const std::vector<uint8_t> kBluRayFourChannels = {0x07, 0x80, 0x71, 0x40, 0, 0, 0, 0};

TEST(DetectStreamsTest, AnEmptyPieceChangesNothing) {
    // The list includes kinds 14 and 16, which need no look at the bytes at all; an empty piece
    // must not settle even those.
    for (const uint32_t expected : {0u, 1u, 8u, 13u, 14u, 16u}) {
        RecordingDetectStreams detection(Id(0xE0), expected);
        const uint8_t byte = 0;
        detection.Feed(&byte, 0, true);
        // A length of 10 with a null pointer counts as empty too, so Feed has to return before it
        // reads or copies anything.
        detection.Feed(nullptr, 10, true);
        EXPECT_EQ(detection.GetDetectedKind(), 0u) << expected;
        EXPECT_THAT(detection.Callbacks(), IsEmpty());
        // A capacity of 0 shows that no buffer was allocated, not merely that it holds no data.
        EXPECT_EQ(detection.GetDetectionBuffer().GetCapacity(), 0u);
    }
}

TEST(DetectStreamsTest, PaddingIsDecidedAtTheFirstPieceWithoutBuffering) {
    RecordingDetectStreams detection(Id(0xBE), SPL::StreamKind_Padding);
    Feed(detection, {1, 2, 3});
    EXPECT_EQ(detection.GetDetectedKind(), SPL::StreamKind_Padding);
    EXPECT_EQ(detection.GetDetectionBuffer().GetCapacity(), 0u);
    EXPECT_TRUE(detection.Detect(true));
    // Padding gets a kind but is not announced, so a settled kind does not imply a callback.
    EXPECT_THAT(detection.Callbacks(), IsEmpty());
}

TEST(DetectStreamsTest, PrivateStream2IsDecidedAtTheFirstDetectionRun) {
    RecordingDetectStreams detection(Id(0xBF), SPL::StreamKind_PrivateStream2);
    Feed(detection, {0, 1, 2, 3});
    EXPECT_EQ(detection.GetDetectedKind(), 0u);
    // An ordinary run is enough, and four bytes will do; Feed alone left the kind at 0.
    EXPECT_TRUE(detection.Detect(false));
    EXPECT_EQ(detection.GetDetectedKind(), SPL::StreamKind_PrivateStream2);
    Feed(detection, {0, 1, 2, 3});
    EXPECT_TRUE(detection.Detect(true));
    // The second piece and the second run must not announce the stream again.
    EXPECT_THAT(detection.Names(), ElementsAre("PlainPES"));
}

TEST(DetectStreamsTest, KindsTakenFromTheClassificationAlone) {
    // A row with detected 0 has a null callback: the expected kind does not fit the PID, so the
    // stream stays undecided.
    struct Case {
        uint32_t expected;
        uint32_t pid;
        uint32_t detected;  // 0: never
        const char* callback;
    };
    // The graphics kinds depend on the PID, and the rows sit on the edges of the ranges. Kind 19
    // is accepted at 0x1200 and 0x121F but not at 0x1220, kind 20 at 0x1400 and 0x141F but not at
    // 0x13FF, and kind 21 at 0x1800 but not at 0x1801.
    const std::vector<Case> cases = {
        {SPL::StreamKind_DVBSubtitles, 0x100, 14, "Subpicture"},
        {SPL::StreamKind_Kind16, 0x100, 16, "Kind16"},
        {SPL::StreamKind_HDMVPresentationGraphics, 0x1200, 19, "HDMVGraphics"},
        {SPL::StreamKind_HDMVPresentationGraphics, 0x121F, 19, "HDMVGraphics"},
        {SPL::StreamKind_HDMVPresentationGraphics, 0x1220, 0, nullptr},
        {SPL::StreamKind_HDMVPresentationGraphics, 0x1400, 0, nullptr},
        {SPL::StreamKind_HDMVInteractiveGraphics, 0x1400, 20, "HDMVGraphics"},
        {SPL::StreamKind_HDMVInteractiveGraphics, 0x141F, 20, "HDMVGraphics"},
        {SPL::StreamKind_HDMVInteractiveGraphics, 0x13FF, 0, nullptr},
        {SPL::StreamKind_HDMVInteractiveGraphics, 0x1200, 0, nullptr},
        {SPL::StreamKind_HDMVTextSubtitles, 0x1800, 21, "HDMVGraphics"},
        {SPL::StreamKind_HDMVTextSubtitles, 0x1801, 0, nullptr},
        {SPL::StreamKind_HDMVTextSubtitles, 0x1200, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.expected) + " pid " + std::to_string(c.pid));
        // The stream id is 0xBD in each row, so the outcome rests on the expected kind and the
        // PID.
        RecordingDetectStreams detection(Id(0xBD, c.pid), c.expected);
        // Two packet starts with a continuation between them: a callback tied to each piece or
        // each start would show up more than once.
        Feed(detection, {0x20, 0, 0, 0});
        Feed(detection, {0x20, 0, 0, 0}, false);
        Feed(detection, {0x20, 0, 0, 0});
        EXPECT_EQ(detection.GetDetectedKind(), c.detected);
        // For a PID outside the range, even the final run must leave the stream undecided.
        EXPECT_EQ(detection.Detect(true), c.detected != 0);
        if (c.callback == nullptr) {
            EXPECT_THAT(detection.Callbacks(), IsEmpty());
            continue;
        }
        ASSERT_THAT(detection.Names(), ElementsAre(c.callback));
        // The PID in the callback is compared for the other kinds only.
        if (c.expected != SPL::StreamKind_Kind16) {
            EXPECT_EQ(detection.Callbacks()[0].identifier.pid, c.pid);
        }
        // Decided without a buffer.
        EXPECT_EQ(detection.GetDetectionBuffer().GetCapacity(), 0u);
    }
}

TEST(DetectStreamsTest, BluRayLPCMNeedsTwoPacketStartsOfOneFormat) {
    RecordingDetectStreams detection(Id(0xBD, 0x1100), SPL::StreamKind_BluRayLPCM);
    Feed(detection, kBluRayStereo);
    EXPECT_EQ(detection.GetDetectedKind(), 0u);
    // The descriptor accepts the first header as its reference at once, while the stream's kind
    // waits for a second start that agrees. The two states must not be confused.
    EXPECT_TRUE(detection.GetAVCHDLPCMDescriptor().IsDetected());
    // Continuation bytes and a header of another format change nothing.
    Feed(detection, kBluRayStereo, false);
    Feed(detection, kBluRayFourChannels);
    EXPECT_EQ(detection.GetDetectedKind(), 0u);
    // Still the stereo reference: the header with four channels did not take its place.
    EXPECT_EQ(detection.GetAVCHDLPCMDescriptor().GetReferenceHeader().GetChannelCount(), 2);
    EXPECT_FALSE(detection.Detect(true));
    Feed(detection, kBluRayStereo);
    // The first and the last stereo header make the pair, so the differing one in between did not
    // restart the count.
    EXPECT_EQ(detection.GetDetectedKind(), SPL::StreamKind_BluRayLPCM);
    Feed(detection, kBluRayStereo);
    EXPECT_THAT(detection.Names(), ElementsAre("AVCHDLPCM"));
}

TEST(DetectStreamsTest, AES3IsConfirmedAtTheFourthAgreeingPacketStart) {
    const std::vector<PesWalker::Piece> pieces = PesWalker::TransportStreamPieces(TestData::ReadFile("s302m.ts"), 256);
    RecordingDetectStreams detection(Id(0xBD, 256), SPL::StreamKind_AES3);
    int starts = 0;
    for (const PesWalker::Piece& piece : pieces) {
        Feed(detection, piece.bytes, piece.packetStart);
        // Counted after feeding, so starts is the number of packet starts that detection has
        // already seen.
        starts += piece.packetStart ? 1 : 0;
        // Checked again for each continuation piece of the third packet, so those bytes must not
        // tip the decision either.
        if (starts == 3) {
            EXPECT_EQ(detection.GetDetectedKind(), 0u);
        }
        // Leaves right after the first piece of the fourth packet, so its start alone has to bring
        // the decision. With fewer than four starts in the file, the check after the loop fails.
        if (starts == 4) {
            break;
        }
    }
    EXPECT_EQ(detection.GetDetectedKind(), SPL::StreamKind_AES3);
    EXPECT_THAT(detection.Names(), ElementsAre("AES3"));
}

TEST(DetectStreamsTest, VideoAcceptedByTwoDetectorsGetsOneCallbackOfTheWinningKind) {
    // An H.264 stream followed by an MPEG-2 one: both detectors accept the
    // bytes; MPEG-1/2 video wins and is the only kind reported.
    std::vector<uint8_t> bytes = TestData::ReadFile("h264_default.264");
    // Both parts are limited to 60000 bytes, so at most 120000 bytes are fed. The H.264 part comes
    // first, which shows that the winner is not simply the kind seen first.
    bytes.resize(std::min<size_t>(bytes.size(), 60000));
    const std::vector<uint8_t> mpeg2 = TestData::ReadFile("mpeg2.m2v");
    bytes.insert(bytes.end(), mpeg2.begin(), mpeg2.begin() + std::min<size_t>(mpeg2.size(), 60000));
    // The outcome must be the same whether video is expected or only the stream id 0xE0 points to
    // it.
    for (const uint32_t expected : {0u, 1u}) {
        RecordingDetectStreams detection(Id(0xE0), expected);
        FeedFile(detection, bytes);
        EXPECT_TRUE(detection.Detect(true));
        EXPECT_EQ(detection.GetDetectedKind(), SPL::StreamKind_MPEGVideo);
        // Shows that the H.264 detector did accept its part; without this the test would pass even
        // if there had been nothing to choose between.
        EXPECT_TRUE(detection.GetH264Descriptor().IsDetected());
        EXPECT_THAT(detection.Names(), ElementsAre("MPEGVideo"));
    }
}

TEST(DetectStreamsTest, PrivateStream1AcceptedAsAC3AndDTSIsReportedAsDTSOnce) {
    std::vector<uint8_t> bytes = TestData::ReadFile("audio.ac3");
    const std::vector<uint8_t> dts = TestData::ReadFile("dts_48000_768k.dts");
    // The AC-3 frames come first, so DTS has to win by rank and not by position.
    bytes.insert(bytes.end(), dts.begin(), dts.end());
    RecordingDetectStreams detection(Id(0xBD), SPL::StreamKind_Unknown);
    FeedFile(detection, bytes);
    EXPECT_TRUE(detection.Detect(true));
    EXPECT_EQ(detection.GetDetectedKind(), SPL::StreamKind_DTS);
    // AC-3 was accepted as well, yet it must not appear among the callbacks.
    EXPECT_TRUE(detection.GetAC3Descriptor().IsDetected());
    EXPECT_THAT(detection.Names(), ElementsAre("DTS"));
}

// Bytes without a start code or a sync word of any detector.
std::vector<uint8_t> Noise(size_t size) {
    std::vector<uint8_t> noise(size);
    for (size_t i = 0; i < noise.size(); ++i) {
        // Runs through 0, 7, 1, 8, 2, 9, 3, 10, 4, 11, 5, 12, 6 and repeats. No two zeros are
        // adjacent, so the start code prefix 00 00 01 can't occur, and no byte exceeds 12, which
        // rules out sync words with a 0xFF or 0x77.
        noise[i] = static_cast<uint8_t>((i * 7) % 13);
    }
    return noise;
}

TEST(DetectStreamsTest, AFullBufferRunsTheDetectorsWithinFeed) {
    std::vector<uint8_t> bytes = Noise(100000);
    const std::vector<uint8_t> mpeg2 = TestData::ReadFile("mpeg2.m2v");
    bytes.insert(bytes.end(), mpeg2.begin(), mpeg2.end());
    // The test needs more data than the buffer holds. Otherwise the buffer might not fill, and the
    // loop would run out of bytes with no decision.
    ASSERT_GT(bytes.size(), SPL::DetectStreams::kBufferSize + 2000);
    RecordingDetectStreams detection(Id(0xE0), SPL::StreamKind_MPEGVideo);
    size_t fed = 0;
    // Detect is not called here, so a decision can come only from within Feed. The step is added
    // before the condition is tested again, so fed includes the piece that decided.
    for (; fed < bytes.size() && detection.GetDetectedKind() == 0; fed += 2000) {
        detection.Feed(bytes.data() + fed, static_cast<uint32_t>(std::min<size_t>(2000, bytes.size() - fed)), true);
    }
    EXPECT_EQ(detection.GetDetectedKind(), SPL::StreamKind_MPEGVideo);
    // The decision must not come before a full buffer's worth of bytes was fed, which ties it to
    // the full buffer and not to an earlier run.
    EXPECT_GE(fed, SPL::DetectStreams::kBufferSize);
    EXPECT_THAT(detection.Names(), ElementsAre("MPEGVideo"));
}

TEST(DetectStreamsTest, TheBufferOfAnUndecidedStreamStaysBounded) {
    struct Case {
        uint32_t expected;
        uint8_t streamId;
        // Upper bound for the capacity in bytes: 524272 is 512 KiB less 16, and 2097136 is 2 MiB
        // less 16.
        uint32_t limit;
    };
    const std::vector<Case> cases = {
        {SPL::StreamKind_MPEGAudio, 0xC0, 524272},
        {SPL::StreamKind_AC3, 0xBD, 524272},
        {SPL::StreamKind_AACADTS, 0xC0, 524272},
        {SPL::StreamKind_Unknown, 0x55, 2097136},
        {SPL::StreamKind_Unused11, 0xE0, 2097136},
    };
    const std::vector<uint8_t> noise = Noise(40000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        RecordingDetectStreams detection(Id(c.streamId), c.expected);
        uint32_t largest = 0;
        // Eighty pieces of 40000 bytes make 3,200,000 bytes, more than the larger of the two
        // limits, so the buffer has to drop data in each case.
        for (int i = 0; i < 80; ++i) {
            // One piece in three is a packet start, beginning with the first; the bound has to
            // hold for continuation bytes too.
            Feed(detection, noise, i % 3 == 0);
            largest = std::max(largest, detection.GetDetectionBuffer().GetCapacity());
            ASSERT_LE(static_cast<uint32_t>(detection.GetDetectionBuffer().GetDataSize()),
                      detection.GetDetectionBuffer().GetCapacity());
        }
        EXPECT_LE(largest, c.limit);
        // Dropping old bytes must not turn into a decision, even in the final run.
        EXPECT_FALSE(detection.Detect(true));
        EXPECT_THAT(detection.Callbacks(), IsEmpty());
    }
}

TEST(DetectStreamsTest, VC1IsDetectedOnlyWhenExpected) {
    const std::vector<uint8_t> bytes = VC1Fixture::Stream(VC1Fixture::FullSequence());
    RecordingDetectStreams vc1(Id(0xFD), SPL::StreamKind_VC1);
    Feed(vc1, bytes);
    EXPECT_TRUE(vc1.Detect(true));
    EXPECT_EQ(vc1.GetDetectedKind(), SPL::StreamKind_VC1);
    EXPECT_THAT(vc1.Names(), ElementsAre("VC1"));
    // A video stream id alone does not try VC-1.
    RecordingDetectStreams video(Id(0xE0), SPL::StreamKind_Unknown);
    Feed(video, bytes);
    // The same bytes that were just detected as VC-1 stay undecided without the expectation.
    EXPECT_FALSE(video.Detect(true));
    EXPECT_THAT(video.Callbacks(), IsEmpty());
}

TEST(DetectStreamsTest, KindsNotDecidedByBufferedBytes) {
    // Expected kinds that the detectors never decide, whatever they hold.
    const std::vector<uint8_t> bytes = TestData::ReadFile("mpeg2.m2v");
    // The bytes are MPEG-2 video under a video stream id, which would be detected with an expected
    // kind of 0 or 1. The expected kind takes precedence over both the id and the content.
    for (const uint32_t expected : {11u, 12u, 15u, 18u, 25u, 26u}) {
        RecordingDetectStreams detection(Id(0xE0), expected);
        FeedFile(detection, bytes);
        EXPECT_FALSE(detection.Detect(true)) << expected;
        EXPECT_THAT(detection.Callbacks(), IsEmpty());
    }
}

TEST(DetectStreamsTest, PrivateStream1WithAnUnknownSubstreamCodeEndsRouting) {
    RecordingDetectStreams detection(Id(0xBD), SPL::StreamKind_PrivateStream1);
    Feed(detection, {0x50, 1, 2, 3});
    // The unknown code settles the whole stream at its first packet start, as unhandled.
    EXPECT_EQ(detection.GetDetectedKind(), SPL::StreamKind_Unhandled);
    Feed(detection, {0x80, 1, 2, 3});
    // 0x80 would otherwise create an AC-3 substream detector; once the stream is settled, no
    // detector is created.
    EXPECT_THAT(detection.GetSubstreamDetectors(), IsEmpty());
    // True means that the kind is settled, not that it can be handled; there is still no callback.
    EXPECT_TRUE(detection.Detect(true));
    EXPECT_THAT(detection.Callbacks(), IsEmpty());
}

TEST(DetectStreamsTest, PrivateStream1WithAKnownUnhandledCodeIsIgnored) {
    RecordingDetectStreams detection(Id(0xBD), SPL::StreamKind_PrivateStream1);
    Feed(detection, {0x70, 1, 2, 3});
    // Unlike 0x50, the code 0x70 leaves the stream open, so later packets are still looked at.
    EXPECT_EQ(detection.GetDetectedKind(), 0u);
    EXPECT_THAT(detection.GetSubstreamDetectors(), IsEmpty());
    EXPECT_FALSE(detection.Detect(true));
    // Routing goes on: a subpicture substream is recognised at its first start.
    Feed(detection, {0x21, 1, 2, 3});
    EXPECT_EQ(detection.GetDetectedKind(), SPL::StreamKind_PrivateStream1);
    EXPECT_TRUE(detection.Detect(true));
    EXPECT_THAT(detection.Names(), ElementsAre("Subpicture"));
    EXPECT_EQ(detection.Callbacks()[0].identifier.substreamId, 0x21);
}

TEST(DetectStreamsTest, ContinuationBytesBeforeTheFirstPacketStartAreBufferedButNotRouted) {
    RecordingDetectStreams detection(Id(0xBD), SPL::StreamKind_PrivateStream1);
    Feed(detection, {0x20, 1, 2, 3, 4}, false);
    EXPECT_EQ(detection.GetCurrentSubstreamId(), SPL::DetectStreams::kNoSubstream);
    // All five bytes went to the stream's own buffer, although there is no substream to give them
    // to.
    EXPECT_EQ(detection.GetDetectionBuffer().GetDataSize(), 5);
    EXPECT_THAT(detection.GetSubstreamDetectors(), IsEmpty());
    EXPECT_THAT(detection.Callbacks(), IsEmpty());
    // Continuation bytes of a substream whose packet start created nothing.
    Feed(detection, {0x70, 1});
    Feed(detection, {0x20, 1, 2, 3, 4}, false);
    // The 0x20 here is a continuation byte. Were it read as a substream id, a subpicture detector
    // would appear.
    EXPECT_THAT(detection.GetSubstreamDetectors(), IsEmpty());
}

TEST(DetectStreamsTest, PrivateStream1IsDetectedOnlyWhenEverySubstreamIs) {
    RecordingDetectStreams detection(Id(0xBD), SPL::StreamKind_PrivateStream1);
    Feed(detection, {0x20, 0, 0, 0, 0});
    // With the subpicture as the sole substream so far, the whole stream counts as detected.
    EXPECT_TRUE(detection.Detect(false));
    // An AC-3 substream without frames holds the stream back.
    std::vector<uint8_t> noise(3000, 0x11);
    // This byte opens a second, AC-3 substream; the remaining 0x11 bytes contain no sync word.
    noise[0] = 0x80;
    Feed(detection, noise);
    EXPECT_FALSE(detection.Detect(false));
    EXPECT_FALSE(detection.Detect(true));
    // The stream keeps the kind it got from the subpicture while Detect returns false.
    // GetDetectedKind alone therefore does not tell that every substream is decided.
    EXPECT_EQ(detection.GetDetectedKind(), SPL::StreamKind_PrivateStream1);
    // Its frames arrive: every substream has its kind.
    const std::vector<uint8_t> ac3 = TestData::ReadFile("audio.ac3");
    // Ten packets with 2000 bytes of audio each, cut without regard to frame bounds. They go to
    // the same 0x80 detector that holds the noise, so earlier failed runs must not keep it from
    // finding frames.
    for (size_t at = 0; at < 20000; at += 2000) {
        std::vector<uint8_t> packet = {0x80, 1, 0, 1};
        packet.insert(packet.end(), ac3.begin() + at, ac3.begin() + at + 2000);
        Feed(detection, packet);
    }
    EXPECT_TRUE(detection.Detect(true));
    // The order is fixed here: the subpicture was reported at the very first packet, long before
    // the AC-3 frames arrived.
    EXPECT_THAT(detection.Names(), ElementsAre("Subpicture", "SubstreamAC3"));
    ASSERT_EQ(detection.GetSubstreamDetectors().size(), 2u);
    EXPECT_EQ(detection.GetSubstreamDetectors().at(0x80)->GetDetectedKind(), SPL::SubstreamKind_AC3);
    EXPECT_EQ(detection.GetSubstreamDetectors().at(0x20)->GetDetectedKind(), SPL::SubstreamKind_Subpicture);
}

}  // namespace
