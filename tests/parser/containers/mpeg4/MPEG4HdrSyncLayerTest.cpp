/*
 * Checks the sync layer packet header, whose layout is not fixed but dictated by an SL
 * configuration: the configuration decides which fields exist and how many bits each one takes.
 * Predefined and Rich build such configurations, Write turns a header into bytes under one of
 * them, and Fields makes two headers comparable. The same configuration has to be given to Write
 * and Parse, or the bits mean something else. Headers are rounded up to whole bytes, so the
 * lengths checked here are bit counts divided by 8 and rounded up.
 */
#include "parser/containers/mpeg4/MPEG4HdrSyncLayer.h"

#include "parser/containers/mpeg4/MPEG4DescriptorSLConfig.h"
#include "parser/framework/BitstreamWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

namespace {

using SPL_MPEG4::MPEG4DescriptorSLConfig;
using SPL_MPEG4::MPEG4HdrSyncLayer;

// The header length and validity are compared too. Both are set by Write and Parse rather than by
// hand, so a header filled in by a test must go through Write before it can equal a parsed one.
auto Fields(const MPEG4HdrSyncLayer& h) {
    return std::make_tuple(h.accessUnitStartFlag, h.accessUnitEndFlag, h.OCRflag, h.idleFlag, h.paddingFlag,
                           h.paddingBits, h.packetSequenceNumber, h.DegPrioflag, h.degradationPriority,
                           h.objectClockReference, h.randomAccessPointFlag, h.AU_sequenceNumber,
                           h.decodingTimeStampFlag, h.compositionTimeStampFlag, h.instantBitrateFlag,
                           h.decodingTimeStamp, h.compositionTimeStamp, h.accessUnitLength, h.instantBitrate,
                           h.GetHeaderLength(), h.IsValid());
}

// Stands in for parsing a descriptor: ApplyPredefined fills in the fields that the form implies.
// The tests rely on 1 giving a header of no bits and 2 giving one with just the two time stamp
// flags.
MPEG4DescriptorSLConfig Predefined(uint8_t value) {
    MPEG4DescriptorSLConfig c;
    c.predefined = value;
    c.ApplyPredefined(value);
    return c;
}

// Every field of the header present, several wider than 32 bits.
MPEG4DescriptorSLConfig Rich() {
    // With all flags set, the widths add up to 222 bits, or 28 bytes, well within the 64-byte
    // buffer that Write uses.
    MPEG4DescriptorSLConfig c;
    c.useAccessUnitStartFlag = 1;
    c.useAccessUnitEndFlag = 1;
    c.useRandomAccessPointFlag = 1;
    c.usePaddingFlag = 1;
    c.useTimeStampsFlag = 1;
    c.useIdleFlag = 1;
    c.timeStampLength = 40;
    c.OCRLength = 64;
    c.AU_Length = 24;
    c.instantBitrateLength = 20;
    c.degradationPriorityLength = 4;
    c.AU_seqNumLength = 12;
    c.packetSeqNumLength = 5;
    return c;
}

struct Written {
    std::vector<uint8_t> bytes;
    uint32_t writerEnd;
};

// The header is taken by value because its Write changes it, storing the length that is compared
// with the writer's position here. The caller's header stays as it was.
Written Write(MPEG4HdrSyncLayer header, const MPEG4DescriptorSLConfig& c) {
    std::vector<uint8_t> buffer(64, 0xFF);
    SPL::BitstreamWriter writer(buffer.data(), static_cast<uint32_t>(buffer.size()));
    EXPECT_TRUE(header.Write(writer, c));
    EXPECT_EQ(writer.GetBitPosition(), 0u);
    EXPECT_EQ(writer.GetPosition(), header.GetHeaderLength());
    buffer.resize(writer.GetPosition());
    return {buffer, writer.GetPosition()};
}

TEST(MPEG4HdrSyncLayerTest, PredefinedOneHasNoBits) {
    const uint8_t bytes[] = {0xAB};
    MPEG4HdrSyncLayer h;
    // The caller passes 0 as the start flag, yet both flags come out as 1: when the configuration
    // uses neither flag, each packet counts as a whole access unit.
    ASSERT_TRUE(h.Parse(bytes, 1, Predefined(1), 0));
    EXPECT_TRUE(h.IsValid());
    EXPECT_EQ(h.GetHeaderLength(), 0u);
    EXPECT_EQ(h.accessUnitStartFlag, 1);
    EXPECT_EQ(h.accessUnitEndFlag, 1);
    EXPECT_EQ(h.compositionTimeStampFlag, 0);
}

TEST(MPEG4HdrSyncLayerTest, PredefinedTwoReadsOnlyTheTimeStampFlags) {
    const uint8_t bytes[] = {0x40, 0xFF};  // DTS flag 0, CTS flag 1
    MPEG4HdrSyncLayer h;
    ASSERT_TRUE(h.Parse(bytes, 2, Predefined(2), 0));
    EXPECT_EQ(h.GetHeaderLength(), 1u);
    EXPECT_EQ(h.accessUnitStartFlag, 1);
    EXPECT_EQ(h.accessUnitEndFlag, 1);
    EXPECT_EQ(h.decodingTimeStampFlag, 0);
    EXPECT_EQ(h.compositionTimeStampFlag, 1);
    EXPECT_EQ(h.compositionTimeStamp, 0u);  // 0 bits wide
}

TEST(MPEG4HdrSyncLayerTest, StartFlagDefaultsToTheCallersWhenOnlyTheEndFlagIsUsed) {
    MPEG4DescriptorSLConfig c;
    c.useAccessUnitEndFlag = 1;
    c.AU_seqNumLength = 7;
    // The byte is 0xD5. With start 0 the sequence number is not read, since it belongs to the
    // start of an access unit, and the header is 1 bit long; with start 1 it is 1 + 7 = 8 bits.
    // Both round up to one byte, so only the sequence number tells the two apart.
    const uint8_t bytes[] = {0x80 | 0x55};  // end flag 1, then a 7-bit sequence number
    for (uint8_t start : {uint8_t{0}, uint8_t{1}}) {
        MPEG4HdrSyncLayer h;
        ASSERT_TRUE(h.Parse(bytes, 1, c, start));
        EXPECT_EQ(h.accessUnitStartFlag, start);
        EXPECT_EQ(h.accessUnitEndFlag, 1);
        EXPECT_EQ(h.AU_sequenceNumber, start ? 0x55 : 0);
        EXPECT_EQ(h.GetHeaderLength(), 1u);
    }
}

TEST(MPEG4HdrSyncLayerTest, PaddingWithoutPaddingBitsEndsTheHeader) {
    MPEG4DescriptorSLConfig c = Rich();
    // start, end, OCR flag, idle 0, padding 1, padding bits 000, then bytes
    // that would be fields if the header went on.
    const uint8_t bytes[] = {0xE8, 0xFF, 0xFF, 0xFF};
    MPEG4HdrSyncLayer h;
    ASSERT_TRUE(h.Parse(bytes, 4, c, 0));
    EXPECT_EQ(h.paddingFlag, 1);
    EXPECT_EQ(h.paddingBits, 0);
    EXPECT_EQ(h.OCRflag, 1);
    // The OCR flag was read as 1, but its 64-bit value would come after the point where padding
    // ended the header, so the field keeps 0.
    EXPECT_EQ(h.objectClockReference, 0u);
    EXPECT_EQ(h.GetHeaderLength(), 1u);
}

TEST(MPEG4HdrSyncLayerTest, WideFieldsAreReadWhole) {
    MPEG4DescriptorSLConfig c;
    c.useTimeStampsFlag = 1;
    c.AU_Length = 24;
    c.timeStampLength = 40;
    // Flags 11, then a 40-bit DTS and CTS, then 24 bits of length.
    std::vector<uint8_t> bytes(16, 0);
    SPL::BitstreamWriter w(bytes.data(), 16);
    // The start flag has no bit in this configuration and is implied, so the header opens with the
    // two time stamp flags. Both stamps have bits set above bit 31 and would come back changed if
    // read through 32 bits.
    w.PutBits(3, 2);
    w.PutBits(0xAB12345678ull, 40);
    w.PutBits(0xCD9ABCDEF0ull, 40);
    w.PutBits(0xFEDCBA, 24);
    MPEG4HdrSyncLayer h;
    ASSERT_TRUE(h.Parse(bytes.data(), 16, c, 0));
    EXPECT_EQ(h.decodingTimeStamp, 0xAB12345678ull);
    EXPECT_EQ(h.compositionTimeStamp, 0xCD9ABCDEF0ull);
    EXPECT_EQ(h.accessUnitLength, 0xFEDCBAu);
    EXPECT_EQ(h.GetHeaderLength(), 14u);  // 106 bits
}

TEST(MPEG4HdrSyncLayerTest, FieldsWiderThan64BitsKeepTheirLowBits) {
    MPEG4DescriptorSLConfig c;
    c.useTimeStampsFlag = 1;
    c.timeStampLength = 100;
    MPEG4HdrSyncLayer h;
    // This flag takes no bits under this configuration, but the time stamps belong to the start of
    // an access unit, so it has to be set for them to be written. The total is 2 flags + 100 bits,
    // as the decoding stamp is absent.
    h.accessUnitStartFlag = 1;
    h.compositionTimeStampFlag = 1;
    h.compositionTimeStamp = 0x0123456789ABCDEFull;
    const Written w = Write(h, c);
    EXPECT_EQ(w.bytes.size(), 13u);  // 102 bits
    MPEG4HdrSyncLayer back;
    ASSERT_TRUE(back.Parse(w.bytes.data(), static_cast<uint32_t>(w.bytes.size()), c, 0));
    EXPECT_EQ(back.compositionTimeStamp, 0x0123456789ABCDEFull);
}

TEST(MPEG4HdrSyncLayerTest, SixteenBitsAreWrittenAsTwoBytes) {
    MPEG4DescriptorSLConfig c;
    c.useAccessUnitStartFlag = 1;
    c.useAccessUnitEndFlag = 1;
    c.AU_seqNumLength = 13;
    c.useRandomAccessPointFlag = 1;
    MPEG4HdrSyncLayer h;
    h.accessUnitStartFlag = 1;
    h.accessUnitEndFlag = 0;
    h.randomAccessPointFlag = 1;
    h.AU_sequenceNumber = 0x1ABC;
    const Written w = Write(h, c);
    EXPECT_EQ(w.writerEnd, 2u);
    // Start 1, end 0, random access 1, then 0x1ABC in 13 bits: 101 11010 10111100, which is 0xBA
    // 0xBC. The 16 bits fill two bytes exactly, so no third byte may be added for alignment.
    EXPECT_EQ(w.bytes, (std::vector<uint8_t>{0xBA, 0xBC}));
}

TEST(MPEG4HdrSyncLayerTest, HeadersRoundTripThroughWriteAndParse) {
    const MPEG4DescriptorSLConfig rich = Rich();
    std::vector<std::pair<MPEG4DescriptorSLConfig, MPEG4HdrSyncLayer>> cases;
    {
        MPEG4HdrSyncLayer h;  // everything present
        h.accessUnitStartFlag = 1;
        h.accessUnitEndFlag = 1;
        h.OCRflag = 1;
        h.paddingFlag = 1;
        // Must not be 0 here: padding with zero padding bits ends the header, and none of the
        // fields below would be written. The values that follow fit the widths in Rich, since a
        // wider one would come back cut.
        h.paddingBits = 5;
        h.packetSequenceNumber = 0x1D;
        h.DegPrioflag = 1;
        h.degradationPriority = 0xA;
        h.objectClockReference = 0xFEDCBA9876543210ull;
        h.randomAccessPointFlag = 1;
        h.AU_sequenceNumber = 0xABC;
        h.decodingTimeStampFlag = 1;
        h.compositionTimeStampFlag = 1;
        h.instantBitrateFlag = 1;
        h.decodingTimeStamp = 0x12345678ABull;
        h.compositionTimeStamp = 0x0000000001ull;
        h.accessUnitLength = 0x123456;
        h.instantBitrate = 0xFFFFF;
        cases.push_back({rich, h});
    }
    {
        MPEG4HdrSyncLayer h;  // a continuation packet: no access-unit fields
        // With the start flag at 0 the header is 5 flag bits, a 5-bit packet sequence number and
        // the priority flag: 11 bits, or 2 bytes.
        h.accessUnitEndFlag = 1;
        h.packetSequenceNumber = 3;
        cases.push_back({rich, h});
    }
    {
        MPEG4HdrSyncLayer h;  // idle: nothing after the flags
        // Set on purpose, to show that the idle flag leaves out the access unit fields even at a
        // start.
        h.accessUnitStartFlag = 1;
        h.idleFlag = 1;
        cases.push_back({rich, h});
    }
    {
        MPEG4HdrSyncLayer h;  // predefined 2 with both time stamp flags
        // Neither flag is written in this form. Parse implies both as 1, so the header must hold
        // the same for the comparison.
        h.accessUnitStartFlag = 1;
        h.accessUnitEndFlag = 1;
        h.decodingTimeStampFlag = 1;
        h.compositionTimeStampFlag = 1;
        cases.push_back({Predefined(2), h});
    }
    {
        MPEG4DescriptorSLConfig c = rich;  // random access taken from the configuration
        c.useRandomAccessPointFlag = 0;
        c.hasRandomAccessUnitsOnlyFlag = 1;
        MPEG4HdrSyncLayer h;
        h.accessUnitStartFlag = 1;
        // No bit carries this flag here; Parse derives it from hasRandomAccessUnitsOnlyFlag, so
        // the source header must already agree.
        h.randomAccessPointFlag = 1;
        cases.push_back({c, h});
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& [config, header] = cases[i];
        const Written w = Write(header, config);
        MPEG4HdrSyncLayer back;
        ASSERT_TRUE(back.Parse(w.bytes.data(), static_cast<uint32_t>(w.bytes.size()), config, 0));
        MPEG4HdrSyncLayer expected = header;
        // The bytes are not wanted, so the writer has no storage and its result is ignored.
        SPL::BitstreamWriter sink(nullptr, 0);
        expected.Write(sink, config);  // sets the length and the valid flag
        EXPECT_EQ(Fields(back), Fields(expected));
    }
}

TEST(MPEG4HdrSyncLayerTest, AHeaderLongerThanItsBytesStillParsesInsideThem) {
    // The caller compares the length with its bytes; nothing is read beyond them.
    const MPEG4DescriptorSLConfig c = Rich();
    const uint8_t bytes[] = {0xE0};  // an access-unit start with an object clock reference
    MPEG4HdrSyncLayer h;
    EXPECT_TRUE(h.Parse(bytes, 1, c, 0));
    // 0xE0 sets start, end and OCR, with idle and padding 0. The 64-bit clock reference alone goes
    // past the single byte, so Parse returning true does not mean that the header was complete.
    EXPECT_GT(h.GetHeaderLength(), 1u);
}

TEST(MPEG4HdrSyncLayerTest, ResetClearsEveryField) {
    MPEG4HdrSyncLayer h;
    const uint8_t bytes[] = {0x40};
    // Leaves the start, end and composition flags, the length and the valid flag away from their
    // defaults, so that Reset has something to clear.
    h.Parse(bytes, 1, Predefined(2), 1);
    h.Reset();
    EXPECT_EQ(Fields(h), Fields(MPEG4HdrSyncLayer()));
    EXPECT_FALSE(h.Parse(bytes, 1));
}

}  // namespace
