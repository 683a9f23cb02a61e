// Substream detectors of a private stream 1: LPCM and subpicture decided
// from packet starts, AC-3 and DTS from their buffered bytes, each reported
// once.

#include "parser/framework/DetectStreamsSub.h"
#include "tests/parser/framework/detection/support/RecordingDetection.h"
#include "tests/support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using DetectionTest::RecordingDetectStreams;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

SPL::StreamIdentifier PrivateStream1() {
    SPL::StreamIdentifier id;
    id.Set(0, 0xBD, 0, 0, 0);
    return id;
}

// Pass false for continuation bytes: they carry no substream id of their own and belong to the
// substream of the last packet start.
void Feed(SPL::DetectStreams& detection, const std::vector<uint8_t>& bytes, bool start = true) {
    detection.Feed(bytes.data(), static_cast<uint32_t>(bytes.size()), start);
}

// DVD LPCM packet starts: substream id, the LPCM header (one frame header,
// first access unit at 4, 48 kHz, 16 bits), then a few samples.
const std::vector<uint8_t> kLpcmStereo = {0xA0, 0x01, 0x00, 0x04, 0x00, 0x01, 0x80, 0, 0, 0, 0};
// Differs from kLpcmStereo in one byte, whose low three bits hold the channel count minus one:
// 0x01 gives 2 channels, 0x05 gives 6.
const std::vector<uint8_t> kLpcmSixChannels = {0xA0, 0x01, 0x00, 0x04, 0x00, 0x05, 0x80, 0, 0, 0, 0};
// An access-unit pointer beyond the packet's audio: parses, but not plausible.
const std::vector<uint8_t> kLpcmImplausible = {0xA0, 0x01, 0x7F, 0xFF, 0x00, 0x01, 0x80, 0, 0, 0, 0};

TEST(DetectStreamsSubTest, LPCMIsRecognisedAtTheSecondAgreeingPacketStartAndReportedOnce) {
    RecordingDetectStreams detection(PrivateStream1(), SPL::StreamKind_PrivateStream1);
    Feed(detection, {0xA0});  // the substream id alone never parses
    Feed(detection, kLpcmImplausible);
    Feed(detection, kLpcmStereo);
    Feed(detection, kLpcmStereo, false);
    // One plausible header has come at a packet start so far. The same bytes fed as a continuation
    // do not count as the second.
    EXPECT_EQ(detection.GetDetectedKind(), 0u);
    Feed(detection, kLpcmSixChannels);
    EXPECT_EQ(detection.GetDetectedKind(), 0u);
    const SPL::DetectStreamsSub& substream = *detection.GetSubstreamDetectors().at(0xA0);
    // The six-channel header has neither replaced the stereo reference nor counted as agreeing
    // with it.
    EXPECT_EQ(substream.GetLPCMDescriptor().GetReferenceHeader().GetChannelCount(), 2);
    // One agreeing start is too little even for the final run.
    EXPECT_FALSE(detection.Detect(true));

    Feed(detection, kLpcmStereo);
    // Feed settles this by itself, without a detection run. The first stereo start still counts,
    // although a six-channel one came in between.
    EXPECT_EQ(detection.GetDetectedKind(), SPL::StreamKind_PrivateStream1);
    EXPECT_EQ(substream.GetDetectedKind(), SPL::SubstreamKind_LPCM);
    for (int i = 0; i < 5; ++i) {
        Feed(detection, kLpcmStereo);
    }
    ASSERT_THAT(detection.Names(), ElementsAre("SubstreamLPCM"));
    EXPECT_EQ(detection.Callbacks()[0].identifier.substreamId, 0xA0);
    EXPECT_EQ(detection.Callbacks()[0].identifier.streamId, 0xBD);
    EXPECT_TRUE(detection.Detect(true));
}

TEST(DetectStreamsSubTest, SubpictureIsRecognisedAtItsFirstPacketStartAndReportedOnce) {
    RecordingDetectStreams detection(PrivateStream1(), SPL::StreamKind_PrivateStream1);
    Feed(detection, {0x3F, 9, 9}, false);  // no start seen yet: not routed
    EXPECT_THAT(detection.Callbacks(), IsEmpty());
    // One byte is enough, since the substream id alone decides here. 0x3F is the last id of the
    // DVD subpicture range 0x20 to 0x3F.
    Feed(detection, {0x3F});
    EXPECT_EQ(detection.GetDetectedKind(), SPL::StreamKind_PrivateStream1);
    // Further packet starts and continuations follow the decision, to show that neither brings a
    // second callback.
    for (int i = 0; i < 4; ++i) {
        Feed(detection, {0x3F, 1, 2, 3, 4, 5});
        Feed(detection, {7, 7, 7}, false);
    }
    ASSERT_THAT(detection.Names(), ElementsAre("Subpicture"));
    EXPECT_EQ(detection.Callbacks()[0].identifier.substreamId, 0x3F);
    EXPECT_TRUE(detection.Detect(true));
}

TEST(DetectStreamsSubTest, AnAC3SubstreamWithoutFramesStaysUndecidedAndDropsWhatItHasTried) {
    RecordingDetectStreams detection(PrivateStream1(), SPL::StreamKind_PrivateStream1);
    // The filler holds no AC-3 sync word (0x0B 0x77), so the detector finds no frame however many
    // packets arrive.
    std::vector<uint8_t> packet(2000, 0x42);
    packet[0] = 0x81;
    for (int i = 0; i < 5; ++i) {
        Feed(detection, packet);
    }
    const SPL::DetectStreamsSub& substream = *detection.GetSubstreamDetectors().at(0x81);
    // Five packets of 2000 bytes: the substream id byte is buffered with the rest, and nothing is
    // dropped before a detection run.
    EXPECT_EQ(substream.GetBuffer().GetDataSize(), 10000);
    EXPECT_FALSE(detection.Detect(true));
    // The bytes before the resume position (100 before the end) are gone.
    EXPECT_EQ(substream.GetBuffer().GetDataSize(), 100);
    EXPECT_EQ(substream.GetDetectedKind(), 0u);
    EXPECT_EQ(detection.GetDetectedKind(), 0u);
    EXPECT_THAT(detection.Callbacks(), IsEmpty());
}

TEST(DetectStreamsSubTest, SubstreamBuffersStayBounded) {
    RecordingDetectStreams detection(PrivateStream1(), SPL::StreamKind_PrivateStream1);
    std::vector<uint8_t> packet(60000, 0x42);
    packet[0] = 0x88;
    uint32_t largest = 0;
    // Sixty packets of 60000 bytes offer 3,600,000 bytes in all. Capacity is sampled after each
    // feed, so a peak is seen even if the buffer shrinks again.
    for (int i = 0; i < 60; ++i) {
        Feed(detection, packet);
        const SPL::BufferSequential& buffer = detection.GetSubstreamDetectors().at(0x88)->GetBuffer();
        largest = std::max(largest, buffer.GetCapacity());
        ASSERT_LE(static_cast<uint32_t>(buffer.GetDataSize()), buffer.GetCapacity());
    }
    EXPECT_LE(largest, SPL::DetectStreamsSub::kBufferLimit);
}

TEST(DetectStreamsSubTest, DTSSubstreamOfARealStream) {
    // DTS frames behind a 4-byte DVD substream header in each packet.
    const std::vector<uint8_t> dts = TestData::ReadFile("dts_48000_768k.dts");
    RecordingDetectStreams detection(PrivateStream1(), SPL::StreamKind_PrivateStream1);
    // At most 20 packets of 2000 bytes. The cuts ignore frame bounds, so a frame may run from one
    // packet into the next.
    for (size_t at = 0; at + 2000 <= dts.size() && at < 40000; at += 2000) {
        std::vector<uint8_t> packet = {0x89, 1, 0, 1};
        packet.insert(packet.end(), dts.begin() + at, dts.begin() + at + 2000);
        Feed(detection, packet);
    }
    EXPECT_TRUE(detection.Detect(true));
    ASSERT_THAT(detection.Names(), ElementsAre("SubstreamDTS"));
    EXPECT_EQ(detection.Callbacks()[0].identifier.substreamId, 0x89);
    // The descriptor must hold a parsed frame header, which shows that the kind was not taken from
    // the substream id 0x89 alone.
    EXPECT_EQ(detection.GetSubstreamDetectors().at(0x89)->GetDTSDescriptor().GetReferenceHeader().IsValid(), true);
}

}  // namespace
