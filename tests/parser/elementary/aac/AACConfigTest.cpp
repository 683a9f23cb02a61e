/*
 * Writes AAC configurations bit by bit, or takes whole LOAS frames from the fixture builder, and
 * checks what the parsers read back. The parsers build on one another: an AudioSpecificConfig
 * holds a GASpecificConfig, a StreamMuxConfig holds one AudioSpecificConfig per stream, and the
 * payload lengths can only be read with the StreamMuxConfig at hand. In the LATM tests one reader
 * passes through all stages, so each parser must stop exactly at the bit where the next begins.
 * The LOAS header tests cover the complete frame and the configuration kept from one frame to the
 * next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "parser/elementary/aac/AACAudioSpecificConfig.h"
#include "parser/elementary/aac/AACGASpecificConfig.h"
#include "parser/elementary/aac/AACLATMStreamMuxConfig.h"
#include "parser/elementary/aac/AACPayloadLengthInfo.h"
#include "parser/elementary/aac/LOASAudioSyncStreamHdr.h"
#include "parser/framework/BitstreamReader.h"
#include "parser/framework/BitstreamWriter.h"
#include "tests/parser/elementary/support/AudioFixtures.h"

namespace {

using AudioFixtures::Loas;
using AudioFixtures::LoasFrame;

// Packs an AudioSpecificConfig into a zero-filled 16-byte buffer. Type 2, index 3 and 2 channels
// give 00010 0011 0010 000, which is 0x11 0x90. The frequency is written only for index 15, the
// escape value, and lengthens the configuration from 16 to 40 bits.
std::vector<uint8_t> AscBytes(uint32_t type, uint32_t index, uint32_t channels, uint32_t frequency = 0) {
    std::vector<uint8_t> bytes(16, 0);
    SPL::BitstreamWriter w(bytes.data(), 16);
    w.PutBits(type, 5);
    w.PutBits(index, 4);
    if (index == 15) {
        w.PutBits(frequency, 24);
    }
    w.PutBits(channels, 4);
    w.PutBits(0, 3);  // GASpecificConfig
    return bytes;
}

// One object parses all four configurations, so each successful parse must replace the values of
// the one before: 48000, then 44100, then 7350.
TEST(AACAudioSpecificConfigTest, ReadsTypeFrequencyAndChannels) {
    const std::vector<uint8_t> lc = AscBytes(2, 3, 2);
    SPL_AAC::AACAudioSpecificConfig asc;
    ASSERT_TRUE(asc.ParseBytes(lc.data(), static_cast<int32_t>(lc.size())));
    EXPECT_EQ(asc.GetAudioObjectType(), 2);
    EXPECT_EQ(asc.GetSamplingFrequency(), 48000u);
    EXPECT_EQ(asc.GetChannelConfiguration(), 2);
    const std::vector<uint8_t> explicitRate = AscBytes(2, 15, 1, 44100);
    ASSERT_TRUE(asc.ParseBytes(explicitRate.data(), 16));
    EXPECT_EQ(asc.GetSamplingFrequency(), 44100u);
    // Index 12 is valid here, whereas the ADTS header table in AACHdrTest.cpp has no rate for it.
    const std::vector<uint8_t> index12 = AscBytes(2, 12, 1);
    ASSERT_TRUE(asc.ParseBytes(index12.data(), 16));
    EXPECT_EQ(asc.GetSamplingFrequency(), 7350u);
    // A program_config_element would follow channel configuration 0: the
    // GASpecificConfig is not read further, but the configuration stands.
    const std::vector<uint8_t> noChannels = AscBytes(2, 3, 0);
    EXPECT_TRUE(asc.ParseBytes(noChannels.data(), 16));
}

// Tries each value the 5-bit field can hold. Type 6 has a 3-bit layerNr after the flags, which
// AscBytes does not write; the zero padding supplies it.
TEST(AACAudioSpecificConfigTest, OnlyAacObjectTypes) {
    for (uint32_t type = 0; type < 32; ++type) {
        const std::vector<uint8_t> bytes = AscBytes(type, 3, 2);
        SPL_AAC::AACAudioSpecificConfig asc;
        const bool expected = type == 1 || type == 2 || type == 3 || type == 4 || type == 6 || type == 7;
        EXPECT_EQ(asc.ParseBytes(bytes.data(), 16), expected) << type;
    }
}

// With the explicit frequency the configuration takes 5 + 4 + 24 + 4 + 3 = 40 bits, or 5 bytes.
// Three bytes end 15 bits into the frequency, while six hold it all with one byte to spare.
TEST(AACAudioSpecificConfigTest, CutConfigurationFails) {
    const std::vector<uint8_t> bytes = AscBytes(2, 15, 2, 44100);
    SPL_AAC::AACAudioSpecificConfig asc;
    EXPECT_FALSE(asc.ParseBytes(bytes.data(), 3));
    EXPECT_TRUE(asc.ParseBytes(bytes.data(), 6));
}

TEST(AACGASpecificConfigTest, ConsumesItsBits) {
    // frameLengthFlag 0, dependsOnCoreCoder 1 + 14 bits, extensionFlag 1, then
    // for type 17 the three resilience flags and extensionFlag3.
    std::vector<uint8_t> bytes(8, 0);
    SPL::BitstreamWriter w(bytes.data(), 8);
    w.PutBits(0, 1);
    w.PutBits(1, 1);
    w.PutBits(0x1234, 14);
    w.PutBits(1, 1);
    w.PutBits(0x7, 3);
    w.PutBits(1, 1);
    // The configuration is 1 + 1 + 14 + 1 + 3 + 1 = 21 bits long. Reading 0xA straight after Parse
    // shows that exactly those bits were consumed; one too many or too few would shift the marker.
    w.PutBits(0xA, 4);  // a marker after the config
    SPL::BitstreamReader r;
    r.Init(bytes.data(), 8);
    SPL_AAC::AACGASpecificConfig ga;
    ASSERT_TRUE(ga.Parse(r, 2, 17));
    EXPECT_EQ(r.ReadBits(4), 0xAu);
    SPL::BitstreamReader r2;
    r2.Init(bytes.data(), 8);
    // With channel configuration 0 this parser fails, although AACAudioSpecificConfig accepts such
    // a stream as a whole.
    EXPECT_FALSE(ga.Parse(r2, 0, 2));
}

// The 3 bytes dropped are the 11-bit sync word and the 13-bit length. The frame must have at least
// that many.
std::vector<uint8_t> MuxElement(const std::vector<uint8_t>& frame) {
    // The AudioMuxElement after the 3 sync bytes, from useSameStreamMux on.
    return std::vector<uint8_t>(frame.begin() + 3, frame.end());
}

TEST(AACLATMStreamMuxConfigTest, OneProgramOneLayer) {
    Loas f;
    const std::vector<uint8_t> element = MuxElement(LoasFrame(f));
    SPL::BitstreamReader r;
    r.Init(element.data(), static_cast<int32_t>(element.size()));
    ASSERT_EQ(r.ReadBit(), 0u);  // useSameStreamMux
    SPL_AAC::AACLATMStreamMuxConfig c;
    ASSERT_TRUE(c.Parse(r));
    EXPECT_EQ(c.GetAudioMuxVersion(), 0);
    // NumSubFrames and NumProgram are the raw fields, which hold the count minus one: 0 means one.
    // GetStreamCount is a true count.
    EXPECT_EQ(c.GetNumSubFrames(), 0);
    EXPECT_EQ(c.GetNumProgram(), 0);
    EXPECT_EQ(c.GetStreamCount(), 1);
    EXPECT_EQ(c.GetFrameLengthType(0), 0);
    EXPECT_EQ(c.GetConfig(0).GetSamplingFrequency(), 48000u);
    EXPECT_EQ(c.GetConfig(0).GetChannelConfiguration(), 2);
    SPL_AAC::AACPayloadLengthInfo lengths;
    // Continues on the same reader, so it succeeds only if the configuration was read to its last
    // bit.
    ASSERT_TRUE(lengths.Parse(r, c));
    EXPECT_EQ(lengths.GetMuxSlotLengthBytes(0), 100);
}

TEST(AACLATMStreamMuxConfigTest, ReusedConfigurationCopiesThePreviousLayer) {
    Loas f;
    f.secondProgramSameConfig = true;
    // Rate and channels differ from the fixture's defaults of 48000 and 2, so the second stream
    // can only show 32000 and 1 if they were copied from the first.
    f.samplingIndex = 5;
    f.channelConfiguration = 1;
    const std::vector<uint8_t> element = MuxElement(LoasFrame(f));
    SPL::BitstreamReader r;
    r.Init(element.data(), static_cast<int32_t>(element.size()));
    r.SkipBits(1);
    SPL_AAC::AACLATMStreamMuxConfig c;
    ASSERT_TRUE(c.Parse(r));
    ASSERT_EQ(c.GetStreamCount(), 2);
    EXPECT_EQ(c.GetProgramOfStream(1), 1);
    // The two lookups are inverses: stream 1 belongs to program 1, and layer 0 of program 1 is
    // stream 1.
    EXPECT_EQ(c.GetStreamId(1, 0), 1);
    EXPECT_TRUE(c.GetConfig(1).IsValid());
    EXPECT_EQ(c.GetConfig(1).GetSamplingFrequency(), 32000u);
    EXPECT_EQ(c.GetConfig(1).GetChannelConfiguration(), 1);
    SPL_AAC::AACPayloadLengthInfo lengths;
    ASSERT_TRUE(lengths.Parse(r, c));
    EXPECT_EQ(lengths.GetMuxSlotLengthBytes(0), 100);
    EXPECT_EQ(lengths.GetMuxSlotLengthBytes(1), 100);
}

TEST(AACLATMStreamMuxConfigTest, NoCoreFrameOffsetForTheFirstLayer) {
    // A scalable (type 6) stream in layer 0 without common time framing: no
    // layer below it, so no coreFrameOffset follows its buffer fullness.
    std::vector<uint8_t> bytes(16, 0);
    SPL::BitstreamWriter w(bytes.data(), 16);
    w.PutBits(0, 1);  // audioMuxVersion
    w.PutBits(0, 1);  // allStreamsSameTimeFraming
    w.PutBits(0, 6);  // numSubFrames
    w.PutBits(0, 4);  // numProgram
    w.PutBits(0, 3);  // numLayer
    w.PutBits(6, 5);  // ASC: AAC scalable
    w.PutBits(3, 4);
    w.PutBits(2, 4);
    w.PutBits(0, 3);     // GASpecificConfig flags
    w.PutBits(0, 3);     // layerNr
    w.PutBits(0, 3);     // frameLengthType
    w.PutBits(0xFF, 8);  // latmBufferFullness
    w.PutBits(0, 2);     // otherDataPresent, crcCheckPresent
    // A coreFrameOffset read by mistake would take 6 bits, the two flags above and the first four
    // bits of this byte, and the final check would no longer find 0xA5.
    w.PutBits(0xA5, 8);  // what follows the configuration
    SPL::BitstreamReader r;
    r.Init(bytes.data(), 16);
    SPL_AAC::AACLATMStreamMuxConfig c;
    ASSERT_TRUE(c.Parse(r));
    EXPECT_EQ(c.GetConfig(0).GetAudioObjectType(), 6);
    EXPECT_EQ(r.ReadBits(8), 0xA5u);
}

// Each case changes a single field of an otherwise accepted frame, so the refusal can be traced to
// that field. Object types 5 and 29 are SBR and PS.
TEST(AACLATMStreamMuxConfigTest, RefusedConfigurations) {
    Loas version1;
    version1.audioMuxVersion = 1;
    Loas type2;
    type2.frameLengthType = 2;
    Loas sbr;
    sbr.audioObjectType = 5;
    Loas ps;
    ps.audioObjectType = 29;
    for (const Loas& f : {version1, type2, sbr, ps}) {
        const std::vector<uint8_t> element = MuxElement(LoasFrame(f));
        SPL::BitstreamReader r;
        r.Init(element.data(), static_cast<int32_t>(element.size()));
        r.SkipBits(1);
        SPL_AAC::AACLATMStreamMuxConfig c;
        EXPECT_FALSE(c.Parse(r));
    }
}

TEST(AACPayloadLengthInfoTest, LengthsOf255AndMoreChain) {
    Loas f;
    // A length is a run of bytes that are added up, and the first byte below 255 ends it. An exact
    // 255 therefore needs a 0 after it.
    f.payloadBytes = 600;  // 255 + 255 + 90
    const std::vector<uint8_t> element = MuxElement(LoasFrame(f));
    SPL::BitstreamReader r;
    r.Init(element.data(), static_cast<int32_t>(element.size()));
    r.SkipBits(1);
    SPL_AAC::AACLATMStreamMuxConfig c;
    ASSERT_TRUE(c.Parse(r));
    SPL_AAC::AACPayloadLengthInfo lengths;
    ASSERT_TRUE(lengths.Parse(r, c));
    EXPECT_EQ(lengths.GetMuxSlotLengthBytes(0), 600);
    EXPECT_EQ(lengths.GetTotalPayloadBytes(c), 600u);
}

TEST(AACPayloadLengthInfoTest, ChunkNamingAnUnknownStreamFails) {
    // allStreamsSameTimeFraming 0 with one stream; a chunk for stream 3.
    std::vector<uint8_t> bytes(32, 0);
    SPL::BitstreamWriter w(bytes.data(), 32);
    w.PutBits(0, 1);  // audioMuxVersion
    w.PutBits(0, 1);  // allStreamsSameTimeFraming
    w.PutBits(0, 6);  // numSubFrames
    w.PutBits(0, 4);  // numProgram
    w.PutBits(0, 3);  // numLayer
    w.PutBits(2, 5);  // ASC: LC
    w.PutBits(3, 4);
    w.PutBits(2, 4);
    w.PutBits(0, 3);  // GASpecificConfig
    w.PutBits(0, 3);  // frameLengthType
    w.PutBits(0xFF, 8);
    w.PutBits(0, 2);  // otherDataPresent, crcCheckPresent
    // The field holds the count minus one, so one chunk follows. It names stream 3 while only
    // stream 0 exists. The 52 bits written lie well inside the 32-byte buffer, so the failure does
    // not come from running out of data.
    w.PutBits(0, 4);  // numChunk
    w.PutBits(3, 4);  // streamIndx
    SPL::BitstreamReader r;
    r.Init(bytes.data(), 32);
    SPL_AAC::AACLATMStreamMuxConfig c;
    ASSERT_TRUE(c.Parse(r));
    SPL_AAC::AACPayloadLengthInfo lengths;
    EXPECT_FALSE(lengths.Parse(r, c));
}

// The sync word is 11 bits, 0x2B7: all of 0x56 and the top three bits of the next byte. 0xC0 has
// only two of those set; the lower five already belong to the length.
TEST(LOASAudioSyncStreamHdrTest, SyncWord) {
    const uint8_t sync[] = {0x56, 0xE0};
    const uint8_t notSync[] = {0x56, 0xC0};
    EXPECT_TRUE(SPL_AAC::LOASAudioSyncStreamHdr::IsSync(sync));
    EXPECT_FALSE(SPL_AAC::LOASAudioSyncStreamHdr::IsSync(notSync));
}

// The three frames go through one object, and their order matters: a reusing frame without a
// configuration, one that brings it, and a reusing frame that relies on it.
TEST(LOASAudioSyncStreamHdrTest, KeepsTheConfigurationForFramesThatReuseIt) {
    auto h = std::make_unique<SPL_AAC::LOASAudioSyncStreamHdr>();
    Loas reuse;
    reuse.useSameStreamMux = 1;
    const std::vector<uint8_t> second = LoasFrame(reuse);
    // Before any configuration: parsed, but not valid; the frame length is known.
    ASSERT_TRUE(h->Parse(second.data(), static_cast<int32_t>(second.size())));
    EXPECT_FALSE(h->IsValid());
    EXPECT_EQ(h->GetFrameBytes(), second.size());

    Loas first;
    first.numSubFrames = 1;
    first.payloadBytes = 40;
    const std::vector<uint8_t> bytes = LoasFrame(first);
    ASSERT_TRUE(h->Parse(bytes.data(), static_cast<int32_t>(bytes.size())));
    EXPECT_TRUE(h->IsValid());
    EXPECT_EQ(h->GetFrameBytes(), bytes.size());
    EXPECT_EQ(h->GetSubFrameCount(), 2);
    EXPECT_EQ(h->GetPayloadLengthInfo(0).GetMuxSlotLengthBytes(0), 40);
    EXPECT_EQ(h->GetPayloadLengthInfo(1).GetMuxSlotLengthBytes(0), 40);

    // This frame has no configuration of its own, so its sub-frame count must match the one kept
    // from the previous frame. The payload lengths are read afresh, hence 20 instead of 40, while
    // the sampling frequency still comes from the kept configuration.
    reuse.numSubFrames = 1;
    reuse.payloadBytes = 20;
    const std::vector<uint8_t> third = LoasFrame(reuse);
    ASSERT_TRUE(h->Parse(third.data(), static_cast<int32_t>(third.size())));
    EXPECT_TRUE(h->IsValid());
    EXPECT_EQ(h->GetPayloadLengthInfo(1).GetMuxSlotLengthBytes(0), 20);
    EXPECT_EQ(h->GetStreamMuxConfig().GetConfig(0).GetSamplingFrequency(), 48000u);
}

TEST(LOASAudioSyncStreamHdrTest, ShortOrBrokenFramesFail) {
    auto h = std::make_unique<SPL_AAC::LOASAudioSyncStreamHdr>();
    const std::vector<uint8_t> bytes = LoasFrame(Loas{});
    // The default frame carries 100 payload bytes, so 15 bytes cannot hold it.
    EXPECT_FALSE(h->Parse(bytes.data(), 15));
    Loas sbr;
    sbr.audioObjectType = 5;
    const std::vector<uint8_t> broken = LoasFrame(sbr);
    EXPECT_FALSE(h->Parse(broken.data(), static_cast<int32_t>(broken.size())));
    EXPECT_FALSE(h->IsValid());
}

}  // namespace
