/*
 * Checks how an AAC stream descriptor recognises ADTS and LOAS data in a byte buffer and what it
 * holds afterwards. Each test builds bytes from fixtures or a media file, runs one of the two
 * detection calls, and then reads back results such as the detected flag, the reference header,
 * the kept copy or the resume position. The resume position is a raw pointer compared with
 * addresses inside the tested vector, so that vector has to stay alive and unresized until the
 * last check. ADTS detection in mode 1 needs a following frame that agrees with the first, while
 * LOAS detection can succeed on a single frame that carries its configuration.
 */
#include <gtest/gtest.h>

#include <vector>

#include "parser/elementary/aac/AACStreamDescriptor.h"
#include "tests/parser/elementary/support/AudioFixtures.h"
#include "tests/parser/elementary/support/PesPayloads.h"
#include "tests/support/TestData.h"

namespace {

using AudioFixtures::Adts;
using AudioFixtures::Loas;

// The offsets and sizes below are written for this length, so changing the fixture's defaults
// breaks them.
const std::vector<uint8_t> kFrame = AudioFixtures::AdtsFrame(Adts{});  // 371 bytes

// Mode 1, the default, is the stricter one: a lone whole frame fails with it but passes with mode
// 0.
bool Detect(SPL_AAC::AACStreamDescriptor& d, const std::vector<uint8_t>& bytes, uint32_t mode = 1) {
    return d.Detect(bytes.data(), static_cast<uint32_t>(bytes.size()), mode);
}

bool DetectLoas(SPL_AAC::AACStreamDescriptor& d, const std::vector<uint8_t>& bytes) {
    return d.DetectLOAS(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

TEST(AACStreamDescriptorTest, SixMatchingSuccessorsDetectAndKeepAFrame) {
    std::vector<uint8_t> bytes = AudioFixtures::Repeat(kFrame, 10);
    // The first frame plus six successors makes index 6 the last one compared. It starts at byte 6
    // * 371 = 2226, so the mark lands at byte 2326.
    bytes[6 * 371 + 100] = 0xAB;  // marks the frame that is kept
    SPL_AAC::AACStreamDescriptor d;
    ASSERT_TRUE(Detect(d, bytes));
    EXPECT_TRUE(d.IsDetected());
    EXPECT_FALSE(d.IsLOAS());
    EXPECT_EQ(d.GetReferenceHeader().GetSamplingFrequency(), 44100u);
    EXPECT_EQ(d.GetReferenceHeader().GetChannelCount(), 2);
    // This has to be an ASSERT, because the next line indexes byte 100 of the copy.
    ASSERT_EQ(d.GetDataSize(), 371u);
    EXPECT_EQ(d.GetData()[100], 0xAB);
    // ADTS success leaves the resume position on the first frame, not on the frame that was
    // copied.
    EXPECT_EQ(d.GetResumePosition(), bytes.data());
}

TEST(AACStreamDescriptorTest, NearTheDataEndOneSuccessorIsEnough) {
    std::vector<uint8_t> bytes = AudioFixtures::Repeat(kFrame, 2);
    // 2 * 371 + 200 = 942 bytes cannot hold six successors, and the zeros form no third header, so
    // a single match has to decide.
    bytes.resize(bytes.size() + 200, 0);
    SPL_AAC::AACStreamDescriptor d;
    EXPECT_TRUE(Detect(d, bytes));
    EXPECT_EQ(d.GetDataSize(), 371u);
}

TEST(AACStreamDescriptorTest, TheCopyStaysInsideTheData) {
    // The successor is cut by the data end: the copy holds what is there.
    std::vector<uint8_t> bytes = kFrame;
    // 371 + 50 = 421 bytes: the second header is complete but its body is not. A size of 50 also
    // shows that the copy is taken from the successor, since the first frame would give 371.
    AudioFixtures::Append(bytes, std::vector<uint8_t>(kFrame.begin(), kFrame.begin() + 50));
    SPL_AAC::AACStreamDescriptor d;
    ASSERT_TRUE(Detect(d, bytes));
    EXPECT_EQ(d.GetDataSize(), 50u);
}

TEST(AACStreamDescriptorTest, DataEndingAfterAWholeFrameIsNotEnough) {
    const std::vector<uint8_t> bytes = kFrame;
    SPL_AAC::AACStreamDescriptor d;
    EXPECT_FALSE(Detect(d, bytes));
    EXPECT_EQ(d.GetResumePosition(), bytes.data());
    // A separate descriptor keeps the failed strict attempt from influencing the mode 0 result.
    SPL_AAC::AACStreamDescriptor loose;
    EXPECT_TRUE(Detect(loose, bytes, 0));
}

TEST(AACStreamDescriptorTest, GapsAndFormatChangesFail) {
    std::vector<uint8_t> gap = kFrame;
    // The extra byte moves the next header from offset 371 to 372. The eight good frames behind it
    // do not rescue the detection.
    gap.push_back(0);
    AudioFixtures::Append(gap, AudioFixtures::Repeat(kFrame, 8));
    SPL_AAC::AACStreamDescriptor d;
    EXPECT_FALSE(Detect(d, gap));
    Adts mono;
    // The frames are contiguous here, so the different channel configuration is what makes the
    // comparison fail.
    mono.channelConfiguration = 1;
    std::vector<uint8_t> change = kFrame;
    AudioFixtures::Append(change, AudioFixtures::Repeat(AudioFixtures::AdtsFrame(mono), 8));
    EXPECT_FALSE(Detect(d, change));
    // The descriptor is reused for both inputs, so this also covers a second failure on the same
    // object.
    EXPECT_FALSE(d.IsDetected());
}

TEST(AACStreamDescriptorTest, LoasConfigurationGivesRateAndChannels) {
    const struct {
        const char* name;
        Loas frame;
        uint32_t frequency;
        uint8_t channels;
    } cases[] = {
        {"48 kHz stereo", Loas{}, 48000, 2},
        {"explicit 44100",
         [] {
             Loas f;
             // Index 15 is the MPEG-4 escape value: the rate is then written out in the
             // configuration instead of being looked up.
             f.samplingIndex = 15;
             f.explicitFrequency = 44100;
             return f;
         }(),
         44100, 2},
        {"configuration 7",
         [] {
             Loas f;
             f.channelConfiguration = 7;
             return f;
         }(),
         48000, 2},
        {"mono 32 kHz",
         [] {
             Loas f;
             f.channelConfiguration = 1;
             f.samplingIndex = 5;
             return f;
         }(),
         32000, 1},
        {"two subframes",
         [] {
             Loas f;
             f.numSubFrames = 1;
             return f;
         }(),
         48000, 2},
    };
    for (const auto& c : cases) {
        // Three bytes that belong to no frame make the detector search for the sync word, which
        // then starts at offset 3.
        std::vector<uint8_t> bytes(3, 0x00);
        AudioFixtures::Append(bytes, AudioFixtures::LoasFrame(c.frame));
        SPL_AAC::AACStreamDescriptor d;
        ASSERT_TRUE(DetectLoas(d, bytes)) << c.name;
        EXPECT_TRUE(d.IsLOAS());
        EXPECT_TRUE(d.IsDetected());
        EXPECT_EQ(d.GetReferenceHeader().GetSamplingFrequency(), c.frequency) << c.name;
        EXPECT_EQ(d.GetReferenceHeader().GetChannelCount(), c.channels) << c.name;
        // Resume is one byte past the start of the detected frame, 3 + 1 = 4, so a search
        // continued from there cannot match the same frame start again.
        EXPECT_EQ(d.GetResumePosition(), bytes.data() + 4) << c.name;
        ASSERT_GT(d.GetDataSize(), 3u);
        EXPECT_LE(d.GetDataSize(), bytes.size() - 3);
        // The 11-bit LOAS sync word 0x2B7 begins with byte 0x56, so the copy starts at the frame
        // and not at the leading zeros.
        EXPECT_EQ(d.GetData()[0], 0x56) << c.name;
        SPL_AAC::AACStreamDescriptor copy(d);
        EXPECT_TRUE(copy.IsLOAS());
        EXPECT_EQ(copy.GetDataSize(), d.GetDataSize());
    }
}

TEST(AACStreamDescriptorTest, LoasCopyIsCutAtTheDataEnd) {
    Loas f;
    f.payloadBytes = 12;
    const std::vector<uint8_t> bytes = AudioFixtures::LoasFrame(f);
    // These two bounds guard the premise: a fixture that grew or shrank would otherwise stop
    // testing a short but acceptable input. LoasRefusals shows 15 bytes being refused.
    ASSERT_LT(bytes.size(), 37u);
    ASSERT_GE(bytes.size(), 16u);
    SPL_AAC::AACStreamDescriptor d;
    ASSERT_TRUE(DetectLoas(d, bytes));
    EXPECT_EQ(d.GetDataSize(), bytes.size());
}

TEST(AACStreamDescriptorTest, LoasFramesWithoutConfigurationArePassedOver) {
    Loas reuse;
    // With this flag set a frame carries no configuration of its own and depends on an earlier
    // one.
    reuse.useSameStreamMux = 1;
    reuse.payloadBytes = 200;
    std::vector<uint8_t> bytes = AudioFixtures::Repeat(AudioFixtures::LoasFrame(reuse), 3);
    const size_t configured = bytes.size();
    Loas f;
    f.samplingIndex = 6;  // 24 kHz
    AudioFixtures::Append(bytes, AudioFixtures::LoasFrame(f));
    SPL_AAC::AACStreamDescriptor d;
    ASSERT_TRUE(DetectLoas(d, bytes));
    EXPECT_EQ(d.GetReferenceHeader().GetSamplingFrequency(), 24000u);
    // The resume position follows the configured frame's start, not the first sync word, which is
    // at offset 0.
    EXPECT_EQ(d.GetResumePosition(), bytes.data() + configured + 1);
    // Only frames that reuse a configuration: nothing to detect.
    const std::vector<uint8_t> none = AudioFixtures::Repeat(AudioFixtures::LoasFrame(reuse), 3);
    SPL_AAC::AACStreamDescriptor n;
    EXPECT_FALSE(DetectLoas(n, none));
    EXPECT_FALSE(n.IsDetected());
}

TEST(AACStreamDescriptorTest, LoasRefusals) {
    SPL_AAC::AACStreamDescriptor d;
    // One byte below the 16 that LoasCopyIsCutAtTheDataEnd relies on. Even this refusal moves the
    // resume position forward by one.
    const std::vector<uint8_t> shortData(15, 0x56);
    EXPECT_FALSE(DetectLoas(d, shortData));
    EXPECT_EQ(d.GetResumePosition(), shortData.data() + 1);
    for (uint32_t type : {5u, 29u, 0u}) {
        Loas f;
        f.audioObjectType = type;
        const std::vector<uint8_t> bytes = AudioFixtures::LoasFrame(f);
        EXPECT_FALSE(DetectLoas(d, bytes)) << type;
    }
    Loas version1;
    version1.audioMuxVersion = 1;
    // The frame is a temporary that ends with this statement, so the resume position must not be
    // read after it.
    EXPECT_FALSE(DetectLoas(d, AudioFixtures::LoasFrame(version1)));
    EXPECT_FALSE(d.IsDetected());
}

TEST(AACStreamDescriptorTest, LatmFromATransportStream) {
    // The LOAS bytes of h264_latm.ts as ffmpeg extracts them; ffmpeg repeats
    // the configuration every 20 frames. Starting after the first frame, the
    // detection has to pass over the frames that reuse it.
    const std::vector<uint8_t> bytes = TestData::ReadFile("aac_latm.loas");
    ASSERT_GT(bytes.size(), 1000u);
    SPL_AAC::AACStreamDescriptor d;
    ASSERT_TRUE(DetectLoas(d, bytes));
    EXPECT_EQ(d.GetResumePosition(), bytes.data() + 1);
    EXPECT_EQ(d.GetReferenceHeader().GetSamplingFrequency(), 48000u);
    EXPECT_EQ(d.GetReferenceHeader().GetChannelCount(), 1);
    // They are the PES payloads of the LATM PID, joined.
    std::vector<uint8_t> joined;
    for (const auto& piece : PesPayloads::FromTransportStream(TestData::ReadFile("h264_latm.ts"), 0x101)) {
        AudioFixtures::Append(joined, piece.bytes);
    }
    // Comparing digests keeps a mismatch readable, where comparing the vectors could print their
    // contents.
    EXPECT_EQ(TestData::Sha256Hex(joined), TestData::Sha256Hex(bytes));
    const std::vector<uint8_t> later(bytes.begin() + 386, bytes.end());
    SPL_AAC::AACStreamDescriptor d2;
    ASSERT_TRUE(DetectLoas(d2, later));
    // More than 1000 bytes were passed over, which shows that the hit is not the first frame of
    // the shortened data.
    EXPECT_GT(d2.GetResumePosition(), later.data() + 1000);
    EXPECT_EQ(d2.GetReferenceHeader().GetSamplingFrequency(), 48000u);
}

}  // namespace
