/*
 * Checks that the MPEG-4 SL configuration descriptor is read and written bit for bit, both spelled
 * out and in its short predefined forms. Explicit supplies a filled-in configuration, Written
 * turns one into bytes, and Fields flattens one into a tuple so that two can be compared whole.
 * Round trips go from object to bytes and back through Parse. The byte tables laid out by hand pin
 * the layout itself, which a round trip alone cannot do, since a mistake shared by writer and
 * reader would cancel out. Parse also reports the size of the descriptor, and that count is
 * checked along with the fields.
 */
#include "parser/containers/mpeg4/MPEG4DescriptorSLConfig.h"

#include "parser/framework/BitstreamWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

namespace {

using SPL_MPEG4::MPEG4DescriptorSLConfig;

// The valid flag is part of the tuple, so an expected object needs the value that Parse leaves
// behind. A member left out here would drop out of the round-trip checks without any test failing.
auto Fields(const MPEG4DescriptorSLConfig& c) {
    return std::make_tuple(c.predefined, c.useAccessUnitStartFlag, c.useAccessUnitEndFlag, c.useRandomAccessPointFlag,
                           c.hasRandomAccessUnitsOnlyFlag, c.usePaddingFlag, c.useTimeStampsFlag, c.useIdleFlag,
                           c.durationFlag, c.timeStampResolution, c.OCRResolution, c.timeStampLength, c.OCRLength,
                           c.AU_Length, c.instantBitrateLength, c.degradationPriorityLength, c.AU_seqNumLength,
                           c.packetSeqNumLength, c.timeScale, c.accessUnitDuration, c.compositionUnitDuration,
                           c.startDecodingTimeStamp, c.startCompositionTimeStamp, c.valid);
}

std::vector<uint8_t> Written(const MPEG4DescriptorSLConfig& config) {
    // The 0xEE filling makes a byte that Write skips stand out from a written zero. A bit position
    // of 0 at the end means the fields closed on a byte boundary, so cutting the buffer to
    // GetPosition loses no bits.
    std::vector<uint8_t> buffer(512, 0xEE);
    SPL::BitstreamWriter writer(buffer.data(), static_cast<uint32_t>(buffer.size()));
    EXPECT_TRUE(config.Write(writer));
    EXPECT_EQ(writer.GetBitPosition(), 0u);
    buffer.resize(writer.GetPosition());
    return buffer;
}

// The degradation priority, access unit and packet sequence number widths are stored in 4, 5 and 5
// bits, so they must stay within 15, 31 and 31 to survive a round trip. valid is set because Parse
// sets it and the results are compared whole.
MPEG4DescriptorSLConfig Explicit() {
    MPEG4DescriptorSLConfig c;
    c.useAccessUnitStartFlag = 1;
    c.useAccessUnitEndFlag = 1;
    c.useRandomAccessPointFlag = 1;
    c.usePaddingFlag = 1;
    c.useTimeStampsFlag = 1;
    c.timeStampResolution = 90000;
    c.OCRResolution = 27000000;
    c.timeStampLength = 33;
    c.OCRLength = 42;
    c.AU_Length = 24;
    c.instantBitrateLength = 20;
    c.degradationPriorityLength = 4;
    c.AU_seqNumLength = 16;
    c.packetSeqNumLength = 5;
    c.valid = 1;
    return c;
}

TEST(MPEG4DescriptorSLConfigTest, ExplicitFormIsWrittenFieldByField) {
    MPEG4DescriptorSLConfig c;
    c.useAccessUnitStartFlag = 1;
    c.useTimeStampsFlag = 1;
    c.timeStampResolution = 90000;
    c.timeStampLength = 33;
    c.AU_seqNumLength = 16;
    // The size 0x10 counts what follows it: 1 byte predefined, 1 of flags, 4 + 4 of resolutions, 4
    // of lengths and 2 of packed widths, 16 in all. The packed pair is 0000 10000 00000 00, where
    // 10000 is the AU_seqNumLength of 16.
    const std::vector<uint8_t> expected = {0x06, 0x10, 0x00,
                                           0x84,                    // start flag, time stamps flag
                                           0x00, 0x01, 0x5F, 0x90,  // 90000
                                           0x00, 0x00, 0x00, 0x00,  // OCRResolution
                                           33,   0,    0,    0,     // lengths
                                           0x08, 0x00};             // 4, 5, 5 bits and 2 reserved
    EXPECT_EQ(Written(c), expected);

    MPEG4DescriptorSLConfig parsed;
    uint32_t consumed = 0;
    ASSERT_TRUE(parsed.Parse(expected.data(), static_cast<uint32_t>(expected.size()), consumed));
    EXPECT_EQ(consumed, expected.size());
    // Write accepted the object with valid unset, but Parse sets the flag, so the expected object
    // has to match before the tuples are compared.
    c.valid = 1;
    EXPECT_EQ(Fields(parsed), Fields(c));
}

TEST(MPEG4DescriptorSLConfigTest, ExplicitFormsRoundTrip) {
    std::vector<MPEG4DescriptorSLConfig> configs;
    configs.push_back(Explicit());
    {
        MPEG4DescriptorSLConfig c = Explicit();
        // The duration fields add 4 + 2 + 2 bytes, which takes the size byte from 16 to 24.
        c.durationFlag = 1;
        c.timeScale = 0x12345678;
        c.accessUnitDuration = 0xABCD;
        c.compositionUnitDuration = 0x0102;
        configs.push_back(c);
    }
    {
        // Start time stamps follow when the headers carry none; odd widths
        // end inside a byte, wide ones need more than one reader operation.
        for (uint8_t width : {uint8_t{7}, uint8_t{33}, uint8_t{40}, uint8_t{64}}) {
            MPEG4DescriptorSLConfig c = Explicit();
            c.useTimeStampsFlag = 0;
            c.timeStampLength = width;
            // Shifting a 64-bit value by 64 is undefined, hence the separate case. Without the
            // mask the object would hold bits that its width cannot carry: at width 7,
            // 0x8123456789ABCDEF has to become 0x6F to compare equal after parsing.
            const uint64_t mask = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
            c.startDecodingTimeStamp = 0x8123456789ABCDEFull & mask;
            c.startCompositionTimeStamp = 0xF0E1D2C3B4A59687ull & mask;
            configs.push_back(c);
        }
    }
    for (const MPEG4DescriptorSLConfig& c : configs) {
        SCOPED_TRACE(static_cast<int>(c.timeStampLength));
        const std::vector<uint8_t> bytes = Written(c);
        ASSERT_GE(bytes.size(), 2u);
        // The size byte leaves out the tag and itself. With width 33, two stamps make 66 bits,
        // padded to 9 bytes, so it reads 16 + 9 = 25 and the descriptor is 27 bytes long.
        EXPECT_EQ(bytes[1] + 2u, bytes.size());
        MPEG4DescriptorSLConfig parsed;
        uint32_t consumed = 0;
        ASSERT_TRUE(parsed.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), consumed));
        EXPECT_EQ(consumed, bytes.size());
        EXPECT_EQ(Fields(parsed), Fields(c));
    }
}

TEST(MPEG4DescriptorSLConfigTest, PredefinedOneReadsTwoStartTimeStamps) {
    // Size 9 covers the predefined byte and two 32-bit stamps, 0x100 and 0x200. The last 0xFF lies
    // outside the descriptor, so consumed must stop at 2 + 9 = 11.
    const std::vector<uint8_t> bytes = {0x06, 0x09, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0xFF};
    MPEG4DescriptorSLConfig c;
    c.useAccessUnitEndFlag = 1;  // overwritten by the form
    c.AU_Length = 8;
    uint32_t consumed = 0;
    ASSERT_TRUE(c.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), consumed));
    EXPECT_EQ(consumed, 11u);
    EXPECT_TRUE(c.IsValid());
    EXPECT_EQ(c.predefined, 1);
    EXPECT_EQ(c.timeStampResolution, 1000u);
    EXPECT_EQ(c.timeStampLength, 32);
    EXPECT_EQ(c.useTimeStampsFlag, 0);
    EXPECT_EQ(c.useAccessUnitEndFlag, 0);
    EXPECT_EQ(c.AU_Length, 0);
    EXPECT_EQ(c.startDecodingTimeStamp, 0x100u);
    EXPECT_EQ(c.startCompositionTimeStamp, 0x200u);
    EXPECT_EQ(Written(c), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 11));
}

TEST(MPEG4DescriptorSLConfigTest, PredefinedTwoIsThreeBytes) {
    // The usual last descriptor of an ES descriptor: nothing follows it.
    const std::vector<uint8_t> bytes = {0x06, 0x01, 0x02};
    MPEG4DescriptorSLConfig c;
    // Values that predefined 2 has to replace with zeros; left at their defaults, they could not
    // show that the form overwrites them.
    c.timeStampResolution = 90000;
    c.timeStampLength = 33;
    uint32_t consumed = 0;
    ASSERT_TRUE(c.Parse(bytes.data(), 3, consumed));
    EXPECT_EQ(consumed, 3u);
    EXPECT_EQ(c.useTimeStampsFlag, 1);
    EXPECT_EQ(c.timeStampResolution, 0u);
    EXPECT_EQ(c.timeStampLength, 0);
    EXPECT_EQ(Written(c), bytes);
}

TEST(MPEG4DescriptorSLConfigTest, OtherPredefinedValuesKeepTheFields) {
    MPEG4DescriptorSLConfig c = Explicit();
    // Cleared so that the comparison proves Parse sets it again; expected carries valid = 1 from
    // Explicit.
    c.valid = 0;
    const std::vector<uint8_t> bytes = {0x06, 0x01, 0x07, 0x00};
    uint32_t consumed = 0;
    ASSERT_TRUE(c.Parse(bytes.data(), 4, consumed));
    MPEG4DescriptorSLConfig expected = Explicit();
    expected.predefined = 7;
    EXPECT_EQ(Fields(c), Fields(expected));
}

TEST(MPEG4DescriptorSLConfigTest, RefusesAWrongTagOrTooFewBytes) {
    const std::vector<uint8_t> predefined2 = {0x06, 0x01, 0x02, 0x00};
    const std::vector<uint8_t> wrongTag = {0x05, 0x01, 0x02, 0x00};
    MPEG4DescriptorSLConfig c;
    // An arbitrary start value: a refused Parse must leave consumed as it was, which a start value
    // of 0 could not show.
    uint32_t consumed = 77;
    EXPECT_FALSE(c.Parse(wrongTag.data(), 4, consumed));
    EXPECT_FALSE(c.Parse(predefined2.data(), 2, consumed));
    EXPECT_FALSE(c.Parse(nullptr, 4, consumed));
    EXPECT_EQ(consumed, 77u);
    EXPECT_FALSE(c.IsValid());
}

TEST(MPEG4DescriptorSLConfigTest, FieldsPastTheBytesStayInsideTheBuffer) {
    // An explicit form cut after its flags: the rest reads as overrun values,
    // never from outside the bytes given.
    const std::vector<uint8_t> bytes = {0x06, 0x20, 0x00, 0xFF};
    MPEG4DescriptorSLConfig c;
    uint32_t consumed = 0;
    EXPECT_TRUE(c.Parse(bytes.data(), 4, consumed));
    // The count comes from the declared size, 0x20 + 2, not from the 4 bytes given. A successful
    // Parse therefore does not mean the whole descriptor was there, and a caller stepping by
    // consumed has to compare it with what it holds.
    EXPECT_EQ(consumed, 0x22u);
    EXPECT_EQ(c.useAccessUnitStartFlag, 1);
}

TEST(MPEG4DescriptorSLConfigTest, ResetAndCopy) {
    const MPEG4DescriptorSLConfig source = Explicit();
    MPEG4DescriptorSLConfig copy;
    copy = source;
    EXPECT_EQ(Fields(copy), Fields(source));
    copy.Reset();
    EXPECT_EQ(Fields(copy), Fields(MPEG4DescriptorSLConfig()));
    EXPECT_FALSE(copy.IsValid());
}

}  // namespace
