// Decoder configurations and their decoder-specific information: the AAC
// AudioSpecificConfig, the AVC record, raw contents, bounds and write-back.
#include "parser/containers/mpeg4/MPEG4DescriptorDecoderConfig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tests/parser/containers/mpeg4/MPEG4TestBytes.h"

namespace {

using MPEG4Test::Bytes;
using SPL_MPEG4::MPEG4DescriptorDecoderConfig;
using SPL_MPEG4::MPEG4DescriptorDecoderSpecificInfo;
using AudioConfig = MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAudioSpecific;
using AVCConfig = MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAVCSpecific;

// Parsed from an exact heap copy, so that a read past the bytes is caught.
bool ParseExact(MPEG4DescriptorDecoderConfig& config, const Bytes& bytes, uint32_t& consumed) {
    // A vector could have spare capacity behind its last byte, which would hide such a read from a
    // memory checker.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return config.Parse(copy.get(), static_cast<uint32_t>(bytes.size()), consumed);
}

// For input that must parse and be used up entirely; descriptors that claim more than they hold go
// through ParseExact instead. The heap copy is freed before this returns, so the configuration
// must not point into the bytes it was parsed from.
MPEG4DescriptorDecoderConfig Parsed(const Bytes& bytes) {
    MPEG4DescriptorDecoderConfig config;
    uint32_t consumed = 0;
    EXPECT_TRUE(ParseExact(config, bytes, consumed));
    EXPECT_EQ(consumed, bytes.size());
    return config;
}

TEST(MPEG4DescriptorDecoderConfigTest, AACConfigurationIsReadFieldByField) {
    const MPEG4DescriptorDecoderConfig c = Parsed(MPEG4Test::AACDecoderConfig());
    EXPECT_TRUE(c.IsValid());
    EXPECT_EQ(c.objectTypeIndication, 0x40);
    EXPECT_EQ(c.streamType, 5);
    EXPECT_EQ(c.upStream, 0);
    EXPECT_EQ(c.bufferSizeDB, 0x001800u);
    EXPECT_EQ(c.maxBitrate, 128000u);
    EXPECT_EQ(c.avgBitrate, 96000u);
    ASSERT_TRUE(c.decoderSpecificInfo.IsValid());
    const AudioConfig& a = c.decoderSpecificInfo.audio;
    EXPECT_TRUE(a.IsPresent());
    EXPECT_EQ(a.audioObjectType, 2);
    EXPECT_EQ(a.samplingFrequencyIndex, 4);
    EXPECT_EQ(a.samplingFrequency, 44100u);
    EXPECT_EQ(a.channelConfiguration, 2);
    EXPECT_EQ(a.configurationLength, 2u);
    // configuration is compared only as far as configurationLength says, here two bytes.
    EXPECT_EQ(Bytes(a.configuration.begin(), a.configuration.begin() + 2), MPEG4Test::kAudioSpecificConfig);
    // Of the audio, AVC and other forms only the one that fits the object type and stream type may
    // be present.
    EXPECT_FALSE(c.decoderSpecificInfo.avc.IsPresent());
    EXPECT_FALSE(c.decoderSpecificInfo.other.IsPresent());
}

TEST(MPEG4DescriptorDecoderConfigTest, SamplingFrequencyByIndex) {
    // The bits are 5 for the object type, 4 for the index and 4 for the channels. 0x11 0x90 is
    // 00010 0011 0010 000, so type 2, index 3, 2 channels. With index 15 a 24-bit frequency comes
    // before the channels: the bits after the first nine give 0x00BB80, which is 48000.
    const struct {
        Bytes asc;
        uint8_t index;
        uint32_t frequency;
    } cases[] = {
        {{0x11, 0x90}, 3, 48000},
        {{0x15, 0x90}, 11, 8000},
        // Reserved indices have no frequency.
        {{0x16, 0x10}, 12, 0},
        {{0x16, 0x90}, 13, 0},
        {{0x17, 0x10}, 14, 0},
        // Index 15: the frequency is written out in 24 bits.
        {{0x17, 0x80, 0x5D, 0xC0, 0x10}, 15, 48000},
    };
    for (const auto& c : cases) {
        AudioConfig a;
        // A reserved index is no failure: the parse succeeds, the frequency is 0 and the channels
        // are still read.
        EXPECT_TRUE(a.Parse(c.asc.data(), static_cast<uint32_t>(c.asc.size())));
        EXPECT_EQ(a.audioObjectType, 2);
        EXPECT_EQ(a.samplingFrequencyIndex, c.index);
        // The cast prints the index as a number, not as a character.
        EXPECT_EQ(a.samplingFrequency, c.frequency) << int(c.index);
        EXPECT_EQ(a.channelConfiguration, 2);
    }
}

TEST(MPEG4DescriptorDecoderConfigTest, AudioConfigurationCutShortIsNotPresent) {
    const Bytes asc = {0x17, 0x80};  // index 15, its 24-bit frequency missing
    AudioConfig a;
    // Type and index take 9 of the 16 bits, which leaves 7 where 24 are needed. The length is
    // still recorded, so the bytes given are not lost.
    EXPECT_FALSE(a.Parse(asc.data(), 2));
    EXPECT_FALSE(a.IsPresent());
    EXPECT_EQ(a.configurationLength, 2u);

    // The descriptor holding it stays valid.
    const MPEG4DescriptorDecoderConfig c =
        Parsed(MPEG4Test::DecoderConfig(0x40, 5, MPEG4Test::Framed(0x05, asc)));
    EXPECT_TRUE(c.decoderSpecificInfo.IsValid());
    EXPECT_FALSE(c.decoderSpecificInfo.audio.IsPresent());
}

TEST(MPEG4DescriptorDecoderConfigTest, AVCRecordIsReadWithItsParameterSets) {
    const MPEG4DescriptorDecoderConfig c = Parsed(MPEG4Test::AVCDecoderConfig());
    // Object type 0x21 together with stream type 4 is what makes the contents be read as an AVC
    // record.
    EXPECT_EQ(c.objectTypeIndication, 0x21);
    EXPECT_EQ(c.streamType, 4);
    const AVCConfig& avc = c.decoderSpecificInfo.avc;
    ASSERT_TRUE(avc.IsPresent());
    EXPECT_EQ(avc.configurationVersion, 1);
    EXPECT_EQ(avc.AVCProfileIndication, 0x64);
    EXPECT_EQ(avc.profile_compatibility, 0x00);
    EXPECT_EQ(avc.AVCLevelIndication, 0x1E);
    EXPECT_EQ(avc.lengthSizeMinusOne, 3);
    EXPECT_EQ(avc.numOfSequenceParameterSets, 1);
    EXPECT_EQ(avc.numOfPictureParameterSets, 1);
    ASSERT_EQ(avc.GetSequenceParameterSetCount(), 1u);
    ASSERT_EQ(avc.GetPictureParameterSetCount(), 1u);
    // The sets are stored without the two length bytes that precede each of them in the record.
    EXPECT_EQ(avc.GetSequenceParameterSet(0), MPEG4Test::kSPS);
    EXPECT_EQ(avc.GetPictureParameterSet(0), MPEG4Test::kPPS);
    EXPECT_EQ(avc.GetRawBytes(), MPEG4Test::AVCRecord());
    EXPECT_FALSE(c.decoderSpecificInfo.audio.IsPresent());
}

TEST(MPEG4DescriptorDecoderConfigTest, AVCRecordWithTwoSequenceParameterSets) {
    // 0xFC is six 1 bits and lengthSizeMinusOne 0; 0xE2 is three 1 bits and a count of 2. Then
    // come the sets, each behind a 16-bit length: 2 bytes, 3 bytes, the picture set count 1, and 2
    // bytes. Sets of unequal length show that each length is applied to its own set.
    const Bytes record = {0x01, 0x4D, 0x40, 0x1F, 0xFC, 0xE2, 0x00, 0x02, 0x67, 0xAA, 0x00, 0x03,
                          0x67, 0xBB, 0xCC, 0x01, 0x00, 0x02, 0x68, 0xDD};
    AVCConfig avc;
    ASSERT_TRUE(avc.Parse(record.data(), static_cast<uint32_t>(record.size())));
    EXPECT_EQ(avc.lengthSizeMinusOne, 0);
    ASSERT_EQ(avc.GetSequenceParameterSetCount(), 2u);
    EXPECT_EQ(avc.GetSequenceParameterSet(0), (Bytes{0x67, 0xAA}));
    EXPECT_EQ(avc.GetSequenceParameterSet(1), (Bytes{0x67, 0xBB, 0xCC}));
    ASSERT_EQ(avc.GetPictureParameterSetCount(), 1u);
    EXPECT_EQ(avc.GetPictureParameterSet(0), (Bytes{0x68, 0xDD}));
}

TEST(MPEG4DescriptorDecoderConfigTest, LongParameterSetsAreKeptWhole) {
    // Both sizes are above 255, so the high byte of the 16-bit length counts: 300 is 0x012C and
    // 600 is 0x0258. The fill patterns differ, so that shifted or mixed-up contents would show.
    Bytes sps(300), pps(600);
    for (size_t i = 0; i < sps.size(); ++i) sps[i] = static_cast<uint8_t>(i * 7);
    for (size_t i = 0; i < pps.size(); ++i) pps[i] = static_cast<uint8_t>(i * 3 + 1);
    const Bytes record = MPEG4Test::AVCRecord(sps, pps);
    AVCConfig avc;
    ASSERT_TRUE(avc.Parse(record.data(), static_cast<uint32_t>(record.size())));
    EXPECT_EQ(avc.GetSequenceParameterSet(0), sps);
    EXPECT_EQ(avc.GetPictureParameterSet(0), pps);
}

TEST(MPEG4DescriptorDecoderConfigTest, BrokenAVCRecordsAreNotPresent) {
    const Bytes good = MPEG4Test::AVCRecord();
    Bytes noOnes = good;
    // Byte 4 holds six reserved bits above lengthSizeMinusOne; 0x03 keeps the value 3 but clears
    // them.
    noOnes[4] = 0x03;  // reserved bits not all 1
    Bytes noOnes2 = good;
    // Byte 5 has three reserved bits above the sequence parameter set count; the count stays 1.
    noOnes2[5] = 0x01;
    // Six header bytes, two length bytes and only two bytes of the set itself.
    Bytes cutInSPS(good.begin(), good.begin() + 10);
    // 6 + 2 + the set: the record ends right where the picture parameter set count should follow.
    Bytes cutBeforePPSCount(good.begin(), good.begin() + 8 + static_cast<std::ptrdiff_t>(MPEG4Test::kSPS.size()));
    Bytes cutInPPS(good.begin(), good.end() - 1);
    const struct {
        const char* what;
        Bytes record;
        // A set read completely before the break stays in the record, though the record as a whole
        // is not present.
        uint32_t spsKept;
    } cases[] = {
        {"reserved six bits", noOnes, 0},
        {"reserved three bits", noOnes2, 0},
        {"sequence parameter set cut", cutInSPS, 0},
        {"no picture parameter set count", cutBeforePPSCount, 1},
        {"picture parameter set cut", cutInPPS, 1},
    };
    for (const auto& c : cases) {
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.record.size()]);
        std::copy(c.record.begin(), c.record.end(), exact.get());
        AVCConfig avc;
        EXPECT_FALSE(avc.Parse(exact.get(), static_cast<uint32_t>(c.record.size()))) << c.what;
        EXPECT_FALSE(avc.IsPresent()) << c.what;
        // The raw bytes are kept even when the parse fails, and so are the header fields in front
        // of the break. Callers have to ask IsPresent before they rely on the parsed sets.
        EXPECT_EQ(avc.GetRawBytes(), c.record) << c.what;
        EXPECT_EQ(avc.GetSequenceParameterSetCount(), c.spsKept) << c.what;
        EXPECT_EQ(avc.AVCProfileIndication, 0x64) << c.what;
    }
}

TEST(MPEG4DescriptorDecoderConfigTest, ShortAVCRecordIsNotReadAtAll) {
    // The length is tested before any field is read.
    const Bytes record = {0x01, 0x64, 0x00, 0x1E, 0xFF};
    std::unique_ptr<uint8_t[]> exact(new uint8_t[record.size()]);
    std::copy(record.begin(), record.end(), exact.get());
    AVCConfig avc;
    EXPECT_FALSE(avc.Parse(exact.get(), static_cast<uint32_t>(record.size())));
    EXPECT_FALSE(avc.IsPresent());
    // Five bytes end before the sequence parameter set count. The fields keep their zeros, unlike
    // in the broken records above, while the raw bytes are kept here too.
    EXPECT_EQ(avc.configurationVersion, 0);
    EXPECT_EQ(avc.AVCProfileIndication, 0);
    EXPECT_EQ(avc.GetRawBytes(), record);
}

TEST(MPEG4DescriptorDecoderConfigTest, OtherConfigurationsAreKeptRaw) {
    const Bytes vol = {0x00, 0x00, 0x01, 0xB0, 0x01, 0x00, 0x00, 0x01, 0xB5};
    const MPEG4DescriptorDecoderConfig c = Parsed(MPEG4Test::DecoderConfig(0x20, 4, MPEG4Test::Framed(0x05, vol)));
    // Contents of an object type without a parser of its own are still valid; they are just held
    // as bytes.
    EXPECT_TRUE(c.decoderSpecificInfo.IsValid());
    EXPECT_TRUE(c.decoderSpecificInfo.other.IsPresent());
    EXPECT_EQ(c.decoderSpecificInfo.other.GetRawBytes(), vol);
    EXPECT_FALSE(c.decoderSpecificInfo.avc.IsPresent());
    // AVC's object type with an audio stream type is no AVC record either.
    const MPEG4DescriptorDecoderConfig d =
        Parsed(MPEG4Test::DecoderConfig(0x21, 5, MPEG4Test::Framed(0x05, MPEG4Test::AVCRecord())));
    // Both values have to match. The same record under stream type 5 is kept raw, without an
    // attempt to parse it.
    EXPECT_TRUE(d.decoderSpecificInfo.other.IsPresent());
    EXPECT_FALSE(d.decoderSpecificInfo.avc.IsPresent());
}

// The fixed fields take 13 bytes, so a content of 15 leaves only the two header bytes of an empty
// information and 16 is the least that is read. Leaving it out is no error: the configuration is
// valid and its whole size is consumed.
TEST(MPEG4DescriptorDecoderConfigTest, DecoderSpecificInfoNeedsThreeBytesAfterTheFixedFields) {
    // Size 15: an empty decoder-specific information is not read.
    const MPEG4DescriptorDecoderConfig c = Parsed(MPEG4Test::DecoderConfig(0x40, 5, {0x05, 0x00}));
    EXPECT_TRUE(c.IsValid());
    EXPECT_FALSE(c.decoderSpecificInfo.IsValid());
    const MPEG4DescriptorDecoderConfig none = Parsed(MPEG4Test::DecoderConfig(0x40, 5, {}));
    EXPECT_TRUE(none.IsValid());
    EXPECT_FALSE(none.decoderSpecificInfo.IsValid());
}

TEST(MPEG4DescriptorDecoderConfigTest, RefusedDescriptors) {
    // A well-formed configuration from which the refused ones are made, so that each row has a
    // single defect.
    const Bytes good = MPEG4Test::AACDecoderConfig();
    Bytes wrongTag = good;
    wrongTag[0] = 0x05;
    // A content too short for the fixed fields: claimed short...
    const Bytes shortClaim = MPEG4Test::Framed(0x04, Bytes(good.begin() + 2, good.begin() + 14));
    // ...or claimed whole but cut by the bytes given.
    const Bytes cut(good.begin(), good.begin() + 12);
    // consumed is 0 when no header could be taken, because of the wrong tag or too few bytes.
    // Otherwise it is header plus claimed size, even on refusal: 2 + 12 = 14 for the short claim.
    // The cut row gives 12 bytes but consumes the full size, so consumed may exceed the bytes
    // given and a caller has to check it before moving on.
    const struct {
        const char* what;
        Bytes bytes;
        uint32_t consumed;
    } cases[] = {
        {"wrong tag", wrongTag, 0},
        {"three bytes", Bytes(good.begin(), good.begin() + 3), 0},
        {"content below the fixed fields", shortClaim, 14},
        {"cut below the fixed fields", cut, static_cast<uint32_t>(good.size())},
    };
    for (const auto& c : cases) {
        MPEG4DescriptorDecoderConfig config;
        uint32_t consumed = 0;
        EXPECT_FALSE(ParseExact(config, c.bytes, consumed)) << c.what;
        EXPECT_FALSE(config.IsValid()) << c.what;
        EXPECT_EQ(consumed, c.consumed) << c.what;
    }
}

TEST(MPEG4DescriptorDecoderConfigTest, DecoderSpecificInfoIsCutAtTheBytesGiven) {
    // The information claims 100 bytes of which the caller holds 3.
    const Bytes info = {0x05, 0x64, 0xAA, 0xBB, 0xCC};
    // The configuration's own size is right, 13 + 5 = 18; only the 0x64 inside claims too much,
    // and it is limited to the 3 bytes left.
    const Bytes config = MPEG4Test::DecoderConfig(0x6C, 4, info);
    const MPEG4DescriptorDecoderConfig c = Parsed(config);
    ASSERT_TRUE(c.decoderSpecificInfo.IsValid());
    EXPECT_EQ(c.decoderSpecificInfo.other.GetRawBytes(), (Bytes{0xAA, 0xBB, 0xCC}));

    // The same when it is the configuration's own size that is cut short.
    Bytes cut = config;
    // Now the outer size claims 127 bytes where 18 follow. The fixed fields are all there, so the
    // parse still succeeds.
    cut[1] = 0x7F;
    MPEG4DescriptorDecoderConfig d;
    uint32_t consumed = 0;
    // Parsed would not do here: consumed is the claimed 2 + 127 = 129, not the number of bytes
    // given.
    ASSERT_TRUE(ParseExact(d, cut, consumed));
    EXPECT_EQ(consumed, 0x7Fu + 2);
    EXPECT_EQ(d.decoderSpecificInfo.other.GetRawBytes(), (Bytes{0xAA, 0xBB, 0xCC}));
}

TEST(MPEG4DescriptorDecoderConfigTest, MultiByteSizesAreRead) {
    // Both size fields written long: 0x80 0x02 is 2, 0x80 0x80 0x12 is 18.
    const Bytes info = {0x05, 0x80, 0x02, 0x12, 0x10};
    Bytes config = MPEG4Test::DecoderConfig(0x40, 5, info);
    // Swaps the one size byte behind the tag for the three-byte form of the same value, 13 + 5 =
    // 18. Each size byte carries 7 bits, and a set high bit says that another follows.
    config.erase(config.begin() + 1);
    config.insert(config.begin() + 1, {0x80, 0x80, 0x12});
    const MPEG4DescriptorDecoderConfig c = Parsed(config);
    EXPECT_EQ(c.avgBitrate, 96000u);
    ASSERT_TRUE(c.decoderSpecificInfo.audio.IsPresent());
    EXPECT_EQ(c.decoderSpecificInfo.audio.samplingFrequency, 44100u);
    // Counts the contents only; the extra size byte in front of them must not shift or lengthen
    // it.
    EXPECT_EQ(c.decoderSpecificInfo.audio.configurationLength, 2u);
}

TEST(MPEG4DescriptorDecoderConfigTest, WrittenAsLaidOutByHand) {
    // One configuration for each form: audio, AVC, raw, and none at all. Parsing and writing must
    // return the same bytes, including the one-byte sizes.
    for (const Bytes& bytes : {MPEG4Test::AACDecoderConfig(), MPEG4Test::AVCDecoderConfig(),
                               MPEG4Test::DecoderConfig(0x20, 4, MPEG4Test::Framed(0x05, {0x00, 0x00, 0x01, 0xB0})),
                               MPEG4Test::DecoderConfig(0x40, 5, {})}) {
        EXPECT_EQ(MPEG4Test::Written(Parsed(bytes)), bytes);
    }
}

TEST(MPEG4DescriptorDecoderConfigTest, LongConfigurationIsWrittenWithLongSizes) {
    const Bytes sps(300, 0x5A);
    // Only the fixed fields come from a parse. The record is filled in by hand, so the writer has
    // no raw bytes of it to repeat and must build it from the fields.
    MPEG4DescriptorDecoderConfig c = Parsed(MPEG4Test::DecoderConfig(0x21, 4, {}));
    // valid here and present below are normally set by a parse; a record put together by hand has
    // to set them itself.
    c.decoderSpecificInfo.valid = 1;
    AVCConfig& avc = c.decoderSpecificInfo.avc;
    avc.present = 1;
    avc.configurationVersion = 1;
    avc.AVCProfileIndication = 0x64;
    avc.AVCLevelIndication = 0x28;
    avc.lengthSizeMinusOne = 3;
    // The numOf fields are not set, yet both sets are read back below, so the writer must take the
    // counts from these vectors.
    avc.sequenceParameterSets = {sps};
    avc.pictureParameterSets = {MPEG4Test::kPPS};

    const Bytes written = MPEG4Test::Written(c);
    // Record 6 + 2 + 300 + 1 + 2 + 4 = 315 bytes; the configuration 13 + 3 + 315.
    ASSERT_GT(written.size(), 20u);
    // 13 + 3 + 315 = 331 is 2 * 128 + 75, hence 0x82 0x4B.
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 3), (Bytes{0x04, 0x82, 0x4B}));
    // Offset 16 is 3 header bytes plus 13 fixed ones. 315 is 2 * 128 + 59, hence 0x82 0x3B.
    EXPECT_EQ(Bytes(written.begin() + 16, written.begin() + 19), (Bytes{0x05, 0x82, 0x3B}));
    EXPECT_EQ(written.size(), 3u + 331);

    const MPEG4DescriptorDecoderConfig back = Parsed(written);
    ASSERT_TRUE(back.decoderSpecificInfo.avc.IsPresent());
    EXPECT_EQ(back.decoderSpecificInfo.avc.AVCLevelIndication, 0x28);
    EXPECT_EQ(back.decoderSpecificInfo.avc.GetSequenceParameterSet(0), sps);
    EXPECT_EQ(back.decoderSpecificInfo.avc.GetPictureParameterSet(0), MPEG4Test::kPPS);
}

TEST(MPEG4DescriptorDecoderConfigTest, AVCRecordWritesItsExtensionBack) {
    // A High-profile record ends with chroma format, bit depths and no
    // further sets: four bytes after the picture parameter sets.
    const Bytes record = MPEG4Test::Join({MPEG4Test::AVCRecord(), {0xFD, 0xF8, 0xF8, 0x00}});
    AVCConfig avc;
    ASSERT_TRUE(avc.Parse(record.data(), static_cast<uint32_t>(record.size())));
    // What follows the last picture parameter set is kept uninterpreted, so that writing does not
    // lose it.
    EXPECT_EQ(avc.trailing, (Bytes{0xFD, 0xF8, 0xF8, 0x00}));
    // Eight bytes more than needed, so that writing too much shows up in the position instead of
    // being stopped by the end of the buffer.
    Bytes out(record.size() + 8);
    SPL::BitstreamWriter writer(out.data(), static_cast<uint32_t>(out.size()));
    avc.Write(writer);
    out.resize(writer.GetPosition());
    EXPECT_EQ(out, record);
}

TEST(MPEG4DescriptorDecoderConfigTest, ResetAlsoResetsTheDecoderSpecificInfo) {
    MPEG4DescriptorDecoderConfig c = Parsed(MPEG4Test::AVCDecoderConfig());
    ASSERT_TRUE(c.decoderSpecificInfo.avc.IsPresent());
    // Reset has to empty the parameter sets and the raw bytes too, not just clear the flags.
    c.Reset();
    EXPECT_FALSE(c.IsValid());
    EXPECT_FALSE(c.decoderSpecificInfo.IsValid());
    EXPECT_FALSE(c.decoderSpecificInfo.avc.IsPresent());
    EXPECT_EQ(c.decoderSpecificInfo.avc.GetSequenceParameterSetCount(), 0u);
    EXPECT_TRUE(c.decoderSpecificInfo.avc.GetRawBytes().empty());

    // A configuration without decoder-specific information parsed into an
    // object that held one keeps nothing of it.
    MPEG4DescriptorDecoderConfig d = Parsed(MPEG4Test::AVCDecoderConfig());
    uint32_t consumed = 0;
    // Parse must clear the old information itself: with nothing after the fixed fields, no later
    // step would overwrite it.
    ASSERT_TRUE(ParseExact(d, MPEG4Test::DecoderConfig(0x21, 4, {}), consumed));
    EXPECT_FALSE(d.decoderSpecificInfo.IsValid());
    EXPECT_FALSE(d.decoderSpecificInfo.avc.IsPresent());
    EXPECT_EQ(d.decoderSpecificInfo.avc.GetPictureParameterSetCount(), 0u);

    // And an AAC configuration parsed after an AVC one has only its own.
    ASSERT_TRUE(ParseExact(d, MPEG4Test::AVCDecoderConfig(), consumed));
    // Changing from one form to another must clear the old one. Otherwise two forms would be
    // present at once and the written bytes compared below could be those of the AVC record.
    ASSERT_TRUE(ParseExact(d, MPEG4Test::AACDecoderConfig(), consumed));
    EXPECT_TRUE(d.decoderSpecificInfo.audio.IsPresent());
    EXPECT_FALSE(d.decoderSpecificInfo.avc.IsPresent());
    EXPECT_EQ(MPEG4Test::Written(d), MPEG4Test::AACDecoderConfig());
}

TEST(MPEG4DescriptorDecoderConfigTest, CopiesAreDeep) {
    MPEG4DescriptorDecoderConfig c = Parsed(MPEG4Test::AVCDecoderConfig());
    const MPEG4DescriptorDecoderConfig copy(c);
    // Emptying the original shows whether the copy shares its parameter sets.
    c.Reset();
    EXPECT_TRUE(copy.IsValid());
    ASSERT_TRUE(copy.decoderSpecificInfo.avc.IsPresent());
    EXPECT_EQ(copy.decoderSpecificInfo.avc.GetSequenceParameterSet(0), MPEG4Test::kSPS);
}

}  // namespace
