/*
 * Checks TSTablePMT on sections built in memory: parsing, rejection, reuse of one object, copying,
 * and writing an entry back. The tests pin down how tolerant the parse is: a bad program
 * descriptor loop or an entry running past the given bytes fails it, while a truncated ES
 * descriptor is merely dropped and a wrong CRC passes. A failed parse can leave the entries read
 * before the failure, so the entry count alone does not tell success. Bytes patched by index
 * follow the PMT layout, where the fixed header takes bytes 0 to 11.
 */
#include "parser/containers/ts/TSTablePMT.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "parser/framework/BitstreamWriter.h"
#include "tests/parser/containers/ts/TSTestSupport.h"

namespace {

using SPL_TS::TSTablePMT;
using TSTest::Bytes;

const Bytes kRegHDMV = {0x05, 0x04, 'H', 'D', 'M', 'V'};
const Bytes kCopyControl = {0x88, 0x04, 0x0F, 0xFF, 0xFC, 0xFC};
const Bytes kRegAC3 = {0x05, 0x04, 'A', 'C', '-', '3'};

bool Parse(TSTablePMT& pmt, const Bytes& section) {
    return pmt.ParseSection(section.data(), static_cast<uint32_t>(section.size()));
}

TEST(TSTablePMTTest, ProgramAndEntries) {
    TSTablePMT pmt;
    const Bytes section = TSTest::PMTSection(1, 0x1011, TSTest::Join({kRegHDMV, kCopyControl}),
                                             {{0x1B, 0x1011, {}}, {0x81, 0x1100, kRegAC3}}, 3);
    ASSERT_TRUE(Parse(pmt, section));
    EXPECT_TRUE(pmt.IsValid());
    EXPECT_EQ(pmt.GetProgramNumber(), 1);
    EXPECT_EQ(pmt.GetVersionNumber(), 3);
    EXPECT_EQ(pmt.GetPCRPID(), 0x1011);
    // Two descriptors of 6 bytes each, their tag and length bytes included.
    EXPECT_EQ(pmt.GetProgramInfoLength(), 12);
    EXPECT_EQ(Bytes(pmt.GetProgramInfo(), pmt.GetProgramInfo() + 12), TSTest::Join({kRegHDMV, kCopyControl}));
    ASSERT_EQ(pmt.GetDescriptors().GetCount(), 2u);
    EXPECT_EQ(pmt.GetDescriptors().Get(1).GetTag(), 0x88);

    ASSERT_EQ(pmt.GetEntryCount(), 2u);
    EXPECT_EQ(pmt.GetEntryPMT(0)->GetStreamType(), 0x1B);
    EXPECT_EQ(pmt.GetEntryPMT(0)->GetElementaryPID(), 0x1011);
    EXPECT_EQ(pmt.GetEntryPMT(0)->GetDescriptors().GetCount(), 0u);
    EXPECT_EQ(pmt.GetEntryPMT(1)->GetStreamType(), 0x81);
    EXPECT_EQ(pmt.GetEntryPMT(1)->GetKey1(), 0x1100);
    EXPECT_TRUE(pmt.GetEntryPMT(1)->GetDescriptors().Get(0).HasFormatIdentifier("AC-3"));
}

TEST(TSTablePMTTest, EmptyProgramInfoAndA6ByteESLoop) {
    TSTablePMT pmt;
    // The second entry's loop is 5 bytes: 6A 01 40 takes three and 7A 00 takes two, so a
    // descriptor with an empty body still counts.
    ASSERT_TRUE(Parse(pmt, TSTest::PMTSection(2, 0x100, {}, {{0x02, 0x100, {}}, {0x06, 0x101, {0x6A, 0x01, 0x40, 0x7A, 0x00}}})));
    EXPECT_EQ(pmt.GetProgramInfoLength(), 0);
    EXPECT_TRUE(pmt.GetDescriptors().IsEmpty());
    ASSERT_EQ(pmt.GetEntryCount(), 2u);
    EXPECT_EQ(pmt.GetEntryPMT(1)->GetDescriptorBytesSize(), 5u);
    EXPECT_EQ(pmt.GetEntryPMT(1)->GetDescriptors().GetCount(), 2u);
}

TEST(TSTablePMTTest, RejectedSections) {
    struct Case {
        const char* name;
        Bytes section;
    };
    // program_info_length says 4 but the loop is 2 + 3 bytes.
    Bytes badLoop = TSTest::PMTSection(1, 0x100, {0x0A, 0x00, 0x59, 0x01, 0x00}, {});
    // Low byte of program_info_length. The first descriptor ends at 2 and the second at 5, so a
    // length of 4 falls inside the second.
    badLoop[11] = 4;
    // program_info_length longer than the section's bytes.
    Bytes longInfo = TSTest::PMTSection(1, 0x100, {}, {{0x02, 0x100, {}}});
    // The length is the low 12 bits of bytes 10 and 11: F0 FF gives 0x0FF, or 255 bytes, far more
    // than this section holds.
    longInfo[10] = 0xF0;
    longInfo[11] = 0xFF;
    // An ES_info_length running past the bytes given.
    Bytes longES = TSTest::PMTSection(1, 0x100, {}, {{0x02, 0x100, {}}, {0x03, 0x101, {0x0A, 0x00}}});
    longES[21] = 0xF0;
    longES[22] = 0x40;
    const Case cases[] = {
        {"wrong table_id", TSTest::Section(0x00, 1, 0, TSTest::PMTBody(0x100, {}, {}))},
        {"loop does not end at program_info_length", badLoop},
        {"program_info_length past the section", longInfo},
        {"shorter than the fixed header", Bytes{0x02, 0xB0, 0x0D, 0x00, 0x01, 0xC1, 0x00, 0x00, 0xE1}},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, so that the state checked comes from this parse alone.
        TSTablePMT pmt;
        EXPECT_FALSE(Parse(pmt, c.section)) << c.name;
        EXPECT_FALSE(pmt.IsValid()) << c.name;
    }
    TSTablePMT pmt;
    EXPECT_FALSE(Parse(pmt, longES));
    ASSERT_EQ(pmt.GetEntryCount(), 1u);  // the entry before stays
    EXPECT_EQ(pmt.GetEntryPMT(0)->GetElementaryPID(), 0x100);
}

// A section cut short (as while it is still being accumulated) fails at the
// entry that runs past the bytes, without reading beyond them.
TEST(TSTablePMTTest, IncompleteSectionStopsAtTheBytesGiven) {
    const Bytes section = TSTest::PMTSection(1, 0x100, kRegHDMV, {{0x02, 0x100, kRegAC3}, {0x03, 0x101, kRegAC3}});
    // The section is 12 + 6 + 11 + 11 + 4 = 44 bytes, so the cuts run from 0 to 39. Cut 29 falls
    // exactly between the two entries and must fail too: running out of bytes at an entry boundary
    // is not the end of the loop.
    for (size_t cut = 0; cut < section.size() - 4; ++cut) {
        const Bytes head(section.begin(), section.begin() + static_cast<std::ptrdiff_t>(cut));
        TSTablePMT pmt;
        EXPECT_FALSE(pmt.ParseSection(head.data(), static_cast<uint32_t>(head.size()))) << cut;
    }
    // Without its CRC_32 the entries are all there.
    TSTablePMT pmt;
    // The first 40 bytes are enough, so a caller may get true before the CRC has arrived.
    EXPECT_TRUE(pmt.ParseSection(section.data(), static_cast<uint32_t>(section.size() - 4)));
    EXPECT_EQ(pmt.GetEntryCount(), 2u);
}

// A descriptor whose length byte runs past its ES loop is dropped; the
// entry and the descriptors before it stay.
TEST(TSTablePMTTest, TruncatedESDescriptorIsDropped) {
    TSTablePMT pmt;
    // Tag 05 claims 9 body bytes with only 4 left in the 8-byte loop. The next entry starts after
    // those 8 bytes, wherever the walk over the descriptors stopped.
    ASSERT_TRUE(Parse(pmt, TSTest::PMTSection(1, 0x100, {}, {{0x06, 0x101, {0x6A, 0x00, 0x05, 0x09, 'A', 'C', '-', '3'}},
                                                                 {0x02, 0x100, {}}})));
    ASSERT_EQ(pmt.GetEntryCount(), 2u);
    ASSERT_EQ(pmt.GetEntryPMT(0)->GetDescriptors().GetCount(), 1u);
    EXPECT_EQ(pmt.GetEntryPMT(0)->GetDescriptors().Get(0).GetTag(), 0x6A);
    EXPECT_EQ(pmt.GetEntryPMT(1)->GetElementaryPID(), 0x100);
}

TEST(TSTablePMTTest, CRCIsNotChecked) {
    TSTablePMT pmt;
    Bytes section = TSTest::PMTSection(1, 0x100, {}, {{0x02, 0x100, {}}});
    // TSTablePAT refuses a section with a damaged CRC; this class accepts it, so a true result
    // says nothing about the CRC.
    section.back() ^= 0xFF;
    EXPECT_TRUE(Parse(pmt, section));
}

TEST(TSTablePMTTest, ReparseLeavesNothingOfTheEarlierParse) {
    TSTablePMT pmt;
    ASSERT_TRUE(Parse(pmt, TSTest::PMTSection(1, 0x100, kRegHDMV, {{0x02, 0x100, {}}, {0x03, 0x101, {}}})));
    // This section has no program info and one entry fewer, so anything left from the first parse
    // would show in the counts.
    ASSERT_TRUE(Parse(pmt, TSTest::PMTSection(1, 0x200, {}, {{0x1B, 0x200, {}}}, 1)));
    EXPECT_TRUE(pmt.GetDescriptors().IsEmpty());
    EXPECT_EQ(pmt.GetProgramInfoLength(), 0);
    ASSERT_EQ(pmt.GetEntryCount(), 1u);
    EXPECT_EQ(pmt.GetEntryPMT(0)->GetStreamType(), 0x1B);
    pmt.Reset();
    EXPECT_FALSE(pmt.IsValid());
    EXPECT_EQ(pmt.GetEntryCount(), 0u);
}

TEST(TSTablePMTTest, CopyIsDeepAndAssignReplaces) {
    TSTablePMT pmt;
    ASSERT_TRUE(Parse(pmt, TSTest::PMTSection(5, 0x300, kRegHDMV, {{0x02, 0x300, kRegAC3}, {0x81, 0x301, {}}})));
    // A PMT section does not carry the PID it arrived on, so that is set from outside, and a copy
    // has to bring it along with the parsed fields.
    pmt.SetPMTPID(0x1FC8);

    TSTablePMT copy(pmt);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.GetPMTPID(), 0x1FC8);
    EXPECT_EQ(copy.GetProgramNumber(), 5);
    EXPECT_EQ(copy.GetPCRPID(), 0x300);
    EXPECT_EQ(copy.GetProgramInfoLength(), 6);
    ASSERT_EQ(copy.GetEntryCount(), 2u);
    // Equal pointers would mean that both tables share one entry object.
    EXPECT_NE(copy.GetEntryPMT(0), pmt.GetEntryPMT(0));
    EXPECT_EQ(copy.GetEntryPMT(0)->GetDescriptors().GetCount(), 1u);

    // Assigning again (a repeated PMT) does not pile up entries.
    copy.Assign(pmt);
    copy.Assign(pmt);
    EXPECT_EQ(copy.GetEntryCount(), 2u);
    EXPECT_EQ(copy.GetDescriptors().GetCount(), 1u);

    // Emptying the source must not touch the entries of the copy.
    pmt.Reset();
    EXPECT_EQ(copy.GetEntryPMT(1)->GetStreamType(), 0x81);
}

TEST(TSTablePMTTest, SLESId) {
    struct Case {
        Bytes descriptors;
        uint16_t esId;
    };
    // A 2-byte body of descriptor 0x1E is read high byte first: 01 01 is 257. A 3-byte body gives
    // 0, and so does a missing descriptor, so 0 stands for no usable ES_ID. The third case puts
    // another descriptor in front, which the search has to step over.
    const Case cases[] = {
        {{0x1E, 0x02, 0x01, 0x01}, 257},
        {{0x1E, 0x03, 0x01, 0x01, 0x00}, 0},
        {{0x0A, 0x00, 0x1E, 0x02, 0x12, 0x34}, 0x1234},
        {{}, 0},
    };
    for (const Case& c : cases) {
        TSTablePMT pmt;
        ASSERT_TRUE(Parse(pmt, TSTest::PMTSection(1, 0x100, {}, {{0x12, 0x100, c.descriptors}})));
        EXPECT_EQ(pmt.GetEntryPMT(0)->GetSLESId(), c.esId);
    }
}

TEST(TSTablePMTTest, EntryWriteRoundTrip) {
    const Bytes esInfo = TSTest::Join({kRegAC3, {0x6A, 0x00}});
    const Bytes section = TSTest::PMTSection(1, 0x100, {}, {{0x81, 0x1100, esInfo}});
    TSTablePMT pmt;
    ASSERT_TRUE(Parse(pmt, section));
    TSTablePMT::EntryPMT entry(*pmt.GetEntryPMT(0));
    // Five fixed bytes (stream type, PID and ES_info_length) plus 6 + 2 bytes of descriptors.
    EXPECT_EQ(entry.GetSize(), 13u);

    Bytes out(32);
    SPL::BitstreamWriter writer(out.data(), static_cast<uint32_t>(out.size()));
    entry.Write(writer);
    EXPECT_EQ(writer.GetPosition(), 13u);
    // With no program info the entry starts at byte 12 of the section, and its 13 bytes end just
    // before 25. The output must equal the input bit for bit, reserved bits included.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 13), Bytes(section.begin() + 12, section.begin() + 25));

    // An added descriptor is written once and counted in ES_info_length.
    const Bytes sub = {0x59, 0x00};
    entry.AddDescriptor(SPL::TSDescriptorBase(sub.data(), 2, true), true);
    EXPECT_EQ(entry.GetSize(), 15u);
    SPL::BitstreamWriter second(out.data(), static_cast<uint32_t>(out.size()));
    entry.Write(second);
    EXPECT_EQ(second.GetPosition(), 15u);
    // The length is now 6 + 2 + 2 = 10, and the new descriptor follows the old ones at 5 + 8 = 13.
    EXPECT_EQ(out[4], 10);  // ES_info_length
    EXPECT_EQ(out[13], 0x59);
    // Writing uses up the added descriptor and the size falls back from 15 to 13, so ask for the
    // size before the write, and add the descriptor again if a later write needs it.
    EXPECT_EQ(entry.GetSize(), 13u);
}

}  // namespace
