// ISO/IEC 14496 sections: the SL packet header, object-descriptor updates,
// the stored object descriptors and the bounds of what a section may read.
#include "parser/containers/ts/TSSection14496.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "parser/containers/mpeg4/MPEG4DescriptorSLConfig.h"
#include "tests/parser/containers/mpeg4/MPEG4TestBytes.h"
#include "tests/parser/containers/ts/TSTestSupport.h"

namespace {

using MPEG4Test::Bytes;
using SPL_MPEG4::MPEG4DescriptorSLConfig;
using SPL_TS::TSSection14496;

// A function that returns a value cannot use ASSERT, so a refused configuration is reported as a
// failure and the object is still returned.
MPEG4DescriptorSLConfig Config(const Bytes& bytes) {
    MPEG4DescriptorSLConfig c;
    uint32_t consumed = 0;
    EXPECT_TRUE(c.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), consumed));
    return c;
}

// The SL configuration inside an ES descriptor belongs to that elementary stream. The one used to
// read a section's own SL packet header is passed to OnSection separately.
Bytes AACES(uint16_t id) {
    return MPEG4Test::ES(id, MPEG4Test::Join({MPEG4Test::AACDecoderConfig(), MPEG4Test::kSLConfigPredefined2}));
}
// Differs from AACES in both decoder and SL configuration, so a test can tell which of the two was
// stored under an identifier.
Bytes AVCES(uint16_t id) {
    return MPEG4Test::ES(id, MPEG4Test::Join({MPEG4Test::AVCDecoderConfig(), MPEG4Test::kSLConfigExplicit}));
}

// An object-descriptor update after a one-byte SL packet header (predefined
// 2: the two time-stamp flags, both 0).
Bytes UpdateSection(const Bytes& ods, uint8_t version = 0) {
    return TSTest::Section(0x05, 0x0065, version, MPEG4Test::Join({{0x00}, MPEG4Test::Framed(0x01, ods)}));
}

// The section is copied to a heap block of its exact size, so a memory checker can catch a read
// past the end. The block is freed on return, so whatever the table keeps must be its own copy;
// the tests read descriptors only after that.
bool Feed(TSSection14496& table, const Bytes& section, const MPEG4DescriptorSLConfig& config) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[section.size()]);
    std::copy(section.begin(), section.end(), exact.get());
    return table.OnSection(exact.get(), static_cast<uint32_t>(section.size()), config);
}

TEST(TSSection14496Test, UpdateStoresItsObjectDescriptors) {
    TSSection14496 table;
    const MPEG4DescriptorSLConfig sl = Config(MPEG4Test::kSLConfigPredefined2);
    ASSERT_TRUE(Feed(table, UpdateSection(MPEG4Test::Join({MPEG4Test::OD(1, AACES(0x0101)),
                                                           MPEG4Test::OD(2, AVCES(0x0201))})),
                     sl));
    EXPECT_TRUE(table.IsValid());
    EXPECT_EQ(table.GetTableId(), 0x05);
    EXPECT_EQ(table.GetTableIdExtension(), 0x0065);
    ASSERT_EQ(table.GetObjectDescriptorCount(), 2u);
    // Descriptors are stored in the order in which the section carries them.
    EXPECT_EQ(table.GetObjectDescriptor(0).ObjectDescriptorID, 1);
    EXPECT_EQ(table.GetObjectDescriptor(1).ObjectDescriptorID, 2);

    // The lookup goes by ES_ID across the stored object descriptors; the AVC stream below is found
    // in the second one.
    const SPL_MPEG4::MPEG4DescriptorES* aac = table.FindESDescriptor(0x0101);
    ASSERT_NE(aac, nullptr);
    EXPECT_EQ(aac->decoderConfig.streamType, 5);
    EXPECT_EQ(aac->decoderConfig.decoderSpecificInfo.audio.samplingFrequency, 44100u);
    const SPL_MPEG4::MPEG4DescriptorES* avc = table.FindESDescriptor(0x0201);
    ASSERT_NE(avc, nullptr);
    // Compares parameter set bytes after the section buffer is gone, so a stored pointer into it
    // would dangle here.
    EXPECT_EQ(avc->decoderConfig.decoderSpecificInfo.avc.GetSequenceParameterSet(0), MPEG4Test::kSPS);
    EXPECT_EQ(avc->slConfig.timeStampLength, 33);
    EXPECT_EQ(table.FindESDescriptor(0x0301), nullptr);
}

TEST(TSSection14496Test, ALaterUpdateReplacesTheSameIdentifier) {
    TSSection14496 table;
    const MPEG4DescriptorSLConfig sl = Config(MPEG4Test::kSLConfigPredefined2);
    ASSERT_TRUE(Feed(table, UpdateSection(MPEG4Test::Join({MPEG4Test::OD(1, AACES(0x0101)),
                                                           MPEG4Test::OD(2, AVCES(0x0201))})),
                     sl));
    // Object descriptor 1 is replaced whole and keeps index 0: its old stream 0x0101 disappears
    // instead of being joined by 0x0111. Descriptor 2, which this update does not mention, stays.
    ASSERT_TRUE(Feed(table, UpdateSection(MPEG4Test::OD(1, AVCES(0x0111)), 1), sl));
    ASSERT_EQ(table.GetObjectDescriptorCount(), 2u);
    EXPECT_EQ(table.GetObjectDescriptor(0).ObjectDescriptorID, 1);
    ASSERT_EQ(table.GetObjectDescriptor(0).GetESDescriptorCount(), 1u);
    EXPECT_EQ(table.GetObjectDescriptor(0).GetESDescriptor(0).ES_ID, 0x0111);
    EXPECT_EQ(table.FindESDescriptor(0x0101), nullptr);
    EXPECT_NE(table.FindESDescriptor(0x0201), nullptr);
}

// Two object descriptors carry the same ES_ID. Identifier 3 comes before 1 in the section, so the
// result shows that storage order decides and not the smaller identifier.
TEST(TSSection14496Test, FindReturnsTheEarlierStoredDescriptor) {
    TSSection14496 table;
    const MPEG4DescriptorSLConfig sl = Config(MPEG4Test::kSLConfigPredefined2);
    ASSERT_TRUE(Feed(table, UpdateSection(MPEG4Test::Join({MPEG4Test::OD(3, AACES(0x0101)),
                                                           MPEG4Test::OD(1, AVCES(0x0101))})),
                     sl));
    const SPL_MPEG4::MPEG4DescriptorES* es = table.FindESDescriptor(0x0101);
    ASSERT_NE(es, nullptr);
    // Equal addresses mean that the lookup returns a pointer into the table and not a copy.
    EXPECT_EQ(es, &table.GetObjectDescriptor(0).GetESDescriptor(0));
    EXPECT_EQ(es->decoderConfig.streamType, 5);
}

TEST(TSSection14496Test, OtherCommandsAreAcceptedAndChangeNothing) {
    TSSection14496 table;
    const MPEG4DescriptorSLConfig sl = Config(MPEG4Test::kSLConfigPredefined2);
    ASSERT_TRUE(Feed(table, UpdateSection(MPEG4Test::OD(1, AACES(0x0101))), sl));
    // ObjectDescriptorRemove of OD 1.
    const Bytes remove = TSTest::Section(0x05, 0x0065, 1, {0x00, 0x02, 0x02, 0x00, 0x40});
    // After the SL header byte come tag 0x02, length 2 and a ten-bit identifier: 0x00 0x40 is
    // 0000000001 plus six padding bits, so 1. That descriptor is stored, yet it remains and the
    // section still counts as accepted.
    EXPECT_TRUE(Feed(table, remove, sl));
    EXPECT_TRUE(table.IsValid());
    EXPECT_EQ(table.GetObjectDescriptorCount(), 1u);
    // A section with nothing after the SL packet header.
    EXPECT_TRUE(Feed(table, TSTest::Section(0x05, 0x0065, 2, {0x00}), sl));
    EXPECT_EQ(table.GetObjectDescriptorCount(), 1u);
}

TEST(TSSection14496Test, SLPacketHeaderIsReadWithTheStreamsConfiguration) {
    // Start, end and random access flags, a composition time stamp of 90000
    // in 33 bits: a five-byte header.
    TSSection14496 table;
    // 0xE8 starts with the bits 11101: three flags set, no decoding time stamp, a composition time
    // stamp present. The low 35 bits of the five bytes are 0x57E40 = 360000; dropping the two
    // alignment bits gives 90000. The command tag therefore stands in the sixth byte.
    const Bytes body = MPEG4Test::Join({{0xE8, 0x00, 0x05, 0x7E, 0x40}, MPEG4Test::Framed(0x01, MPEG4Test::OD(9, AACES(7)))});
    ASSERT_TRUE(Feed(table, TSTest::Section(0x05, 1, 0, body), Config(MPEG4Test::kSLConfigExplicit)));
    ASSERT_EQ(table.GetObjectDescriptorCount(), 1u);
    EXPECT_EQ(table.GetObjectDescriptor(0).ObjectDescriptorID, 9);
    // Read with the one-byte header of predefined 2, the command is not found.
    TSSection14496 other;
    // With a one-byte header the next byte, 0x00, is taken where the update tag 0x01 should stand.
    // The wrong configuration is thus not reported as an error; the section is accepted and stores
    // nothing.
    EXPECT_TRUE(Feed(other, TSTest::Section(0x05, 1, 0, body), Config(MPEG4Test::kSLConfigPredefined2)));
    EXPECT_EQ(other.GetObjectDescriptorCount(), 0u);
}

TEST(TSSection14496Test, RefusedSections) {
    const MPEG4DescriptorSLConfig sl = Config(MPEG4Test::kSLConfigPredefined2);
    const MPEG4DescriptorSLConfig explicitSL = Config(MPEG4Test::kSLConfigExplicit);
    const Bytes ods = MPEG4Test::OD(1, AACES(0x0101));
    // The body is a well-formed update, so table_id 0x02 is the one reason for refusing it.
    const Bytes pmt = TSTest::Section(0x02, 0x0065, 0, MPEG4Test::Join({{0x00}, MPEG4Test::Framed(0x01, ods)}));
    // In the CRC case section_length 7 makes 10 bytes in all, which leaves 2 after the eight
    // header bytes where the CRC needs 4. In the last case 0x80 announces another size byte, but
    // the next byte already belongs to the CRC.
    const struct {
        const char* what;
        Bytes section;
        const MPEG4DescriptorSLConfig* config;
    } cases[] = {
        {"another table_id", pmt, &sl},
        {"no room for the CRC", {0x05, 0xB0, 0x07, 0x00, 0x65, 0xC1, 0x00, 0x00, 0x00, 0x01}, &sl},
        // Five header bytes do not fit in two bytes before the CRC.
        {"SL packet header running into the CRC", TSTest::Section(0x05, 1, 0, {0xE8, 0x00}), &explicitSL},
        {"command length field running into the CRC", TSTest::Section(0x05, 1, 0, {0x00, 0x01, 0x80}), &sl},
    };
    for (const auto& c : cases) {
        // A fresh table for each case, so a count of 0 means that the refused section stored
        // nothing.
        TSSection14496 table;
        EXPECT_FALSE(Feed(table, c.section, *c.config)) << c.what;
        EXPECT_FALSE(table.IsValid()) << c.what;
        EXPECT_EQ(table.GetObjectDescriptorCount(), 0u) << c.what;
    }
}

TEST(TSSection14496Test, CommandIsReadOnlyUpToTheCRC) {
    // The command claims 0x7F bytes and the buffer goes on past the section
    // with a further object descriptor: only the one before the CRC is read.
    const Bytes od = MPEG4Test::OD(1, AACES(0x0101));
    // 0x7F claims 127 bytes, more than the descriptor that follows.
    Bytes body = MPEG4Test::Join({{0x00, 0x01, 0x7F}, od});
    const Bytes section = TSTest::Section(0x05, 1, 0, body);
    // Feed passes the size of this whole buffer, so the limit has to come from the section's own
    // length field. Trusting the buffer size or the command's claim would bring in object
    // descriptor 2.
    const Bytes given = MPEG4Test::Join({section, MPEG4Test::OD(2, AACES(0x0102)), Bytes(64, 0x01)});
    TSSection14496 table;
    // A command that claims too much is cut at the CRC and accepted, not refused.
    ASSERT_TRUE(Feed(table, given, Config(MPEG4Test::kSLConfigPredefined2)));
    ASSERT_EQ(table.GetObjectDescriptorCount(), 1u);
    EXPECT_EQ(table.GetObjectDescriptor(0).ObjectDescriptorID, 1);
    EXPECT_EQ(table.FindESDescriptor(0x0102), nullptr);
}

TEST(TSSection14496Test, LongCommandSizeFieldIsRead) {
    const Bytes od = MPEG4Test::OD(4, AACES(0x0101));
    // Each size byte gives seven bits, and a set top bit means that another follows. Two 0x80
    // bytes add only leading zeros, so the value is the last byte, which requires a descriptor
    // shorter than 128 bytes.
    const Bytes body = MPEG4Test::Join({{0x00, 0x01, 0x80, 0x80, static_cast<uint8_t>(od.size())}, od});
    TSSection14496 table;
    ASSERT_TRUE(Feed(table, TSTest::Section(0x05, 1, 0, body), Config(MPEG4Test::kSLConfigPredefined2)));
    ASSERT_EQ(table.GetObjectDescriptorCount(), 1u);
    EXPECT_EQ(table.GetObjectDescriptor(0).ObjectDescriptorID, 4);
}

TEST(TSSection14496Test, WrittenDescriptorsReadLikeHandLaidOnes) {
    // The same update built by the descriptor writers.
    const MPEG4DescriptorSLConfig sl = Config(MPEG4Test::kSLConfigPredefined2);
    TSSection14496 laid;
    ASSERT_TRUE(Feed(laid, UpdateSection(MPEG4Test::Join({MPEG4Test::OD(1, AACES(0x0101)),
                                                          MPEG4Test::OD(2, AVCES(0x0201))})),
                     sl));
    Bytes ods;
    for (uint32_t i = 0; i < laid.GetObjectDescriptorCount(); ++i) {
        const Bytes w = MPEG4Test::Written(laid.GetObjectDescriptor(i));
        ods.insert(ods.end(), w.begin(), w.end());
    }
    // Byte equality is stricter than reading back the same values: the writer must also choose
    // size fields of the same width as the hand-laid ones.
    EXPECT_EQ(ods, MPEG4Test::Join({MPEG4Test::OD(1, AACES(0x0101)), MPEG4Test::OD(2, AVCES(0x0201))}));
    TSSection14496 written;
    ASSERT_TRUE(Feed(written, UpdateSection(ods), sl));
    ASSERT_EQ(written.GetObjectDescriptorCount(), 2u);
    // The second pass goes through parsing again, so the AVC descriptor has survived parse, write
    // and parse unchanged.
    EXPECT_EQ(MPEG4Test::Written(written.GetObjectDescriptor(1)), MPEG4Test::Written(laid.GetObjectDescriptor(1)));
}

TEST(TSSection14496Test, CopyIsDeep) {
    TSSection14496 table;
    ASSERT_TRUE(Feed(table, UpdateSection(MPEG4Test::OD(1, AVCES(0x0201))), Config(MPEG4Test::kSLConfigPredefined2)));
    TSSection14496 copy(table);
    TSSection14496 assigned;
    assigned = table;
    // The original is changed after both copies were made, first by a direct call with an empty
    // descriptor and then by an update that swaps stream 0x0201 for 0x0202. A copy that shared
    // storage would show either change.
    table.OnObjectDescriptor(SPL_MPEG4::MPEG4DescriptorOD());
    ASSERT_TRUE(Feed(table, UpdateSection(MPEG4Test::OD(1, AACES(0x0202)), 1), Config(MPEG4Test::kSLConfigPredefined2)));
    // Copy construction and assignment are separate code paths, so both results are checked for
    // the old stream and the old count.
    for (const TSSection14496* t : {&copy, &assigned}) {
        ASSERT_EQ(t->GetObjectDescriptorCount(), 1u);
        EXPECT_NE(t->FindESDescriptor(0x0201), nullptr);
        EXPECT_EQ(t->FindESDescriptor(0x0202), nullptr);
    }
}

}  // namespace
