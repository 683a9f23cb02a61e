/*
 * Feeds hand-built program association sections to TSTablePAT and checks what a parse accepts,
 * what it returns and what state it leaves. The sections come from TSTest::PATSection, some
 * damaged afterwards, and mostly reach ParseSection through a small wrapper that passes pointer
 * and size. The parse verifies the CRC, and a section that fails there still leaves its programs
 * readable, so a filled list does not prove a good table; IsValid does.
 */
#include "parser/containers/ts/TSTablePAT.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/parser/containers/ts/TSTestSupport.h"

namespace {

using SPL_TS::TSTablePAT;
using TSTest::Bytes;

bool Parse(TSTablePAT& pat, const Bytes& section) {
    return pat.ParseSection(section.data(), static_cast<uint32_t>(section.size()));
}

TEST(TSTablePATTest, OneProgram) {
    TSTablePAT pat;
    const Bytes section = TSTest::PATSection(1, {{1, 0x1000}});
    // Five header bytes after the length field, one 4-byte program and the CRC make 5 + 4 + 4 =
    // 13. With the 3 bytes before them the section has 16, which puts the CRC at 12 to 15.
    ASSERT_EQ(section[2], 13);  // section_length
    ASSERT_TRUE(Parse(pat, section));
    EXPECT_TRUE(pat.IsValid());
    EXPECT_EQ(pat.GetTransportStreamId(), 1);
    ASSERT_EQ(pat.GetPrograms().size(), 1u);
    EXPECT_EQ(pat.GetPrograms()[0].programNumber, 1);
    EXPECT_EQ(pat.GetPrograms()[0].pid, 0x1000);
    EXPECT_EQ(pat.GetCRC32(), (uint32_t(section[12]) << 24) | (section[13] << 16) | (section[14] << 8) | section[15]);
}

TEST(TSTablePATTest, NetworkPIDAndSharedPMTPIDAreKeptAsRead) {
    TSTablePAT pat;
    ASSERT_TRUE(Parse(pat, TSTest::PATSection(7, {{0, 0x0010}, {1, 0x0100}, {2, 0x0100}})));
    ASSERT_EQ(pat.GetPrograms().size(), 3u);
    EXPECT_EQ(pat.GetPrograms()[0].programNumber, 0);
    EXPECT_EQ(pat.GetPrograms()[0].pid, 0x0010);
    EXPECT_EQ(pat.GetPrograms()[1].pid, pat.GetPrograms()[2].pid);
}

TEST(TSTablePATTest, NoProgramIsRejected) {
    TSTablePAT pat;
    // section_length 9: header and CRC only.
    EXPECT_FALSE(Parse(pat, TSTest::PATSection(1, {})));
    EXPECT_FALSE(pat.IsValid());
}

TEST(TSTablePATTest, BadCRCKeepsTheProgramsButNotValid) {
    TSTablePAT pat;
    Bytes section = TSTest::PATSection(1, {{1, 0x1000}, {2, 0x1001}});
    // Only the last CRC byte changes, so both program entries are still well formed.
    section.back() ^= 0x01;
    EXPECT_FALSE(Parse(pat, section));
    EXPECT_FALSE(pat.IsValid());
    EXPECT_EQ(pat.GetPrograms().size(), 2u);
}

TEST(TSTablePATTest, WrongTableIdOrShortInput) {
    TSTablePAT pat;
    Bytes pmtId = TSTest::Section(0x02, 1, 0, {0x00, 0x01, 0xF0, 0x00});
    EXPECT_FALSE(Parse(pat, pmtId));
    const Bytes section = TSTest::PATSection(1, {{1, 0x1000}});
    // Seven bytes end inside the 8-byte header.
    EXPECT_FALSE(pat.ParseSection(section.data(), 7));
    // section_length claims more than the bytes given.
    EXPECT_FALSE(pat.ParseSection(section.data(), static_cast<uint32_t>(section.size() - 1)));
    EXPECT_FALSE(pat.ParseSection(nullptr, 16));
}

TEST(TSTablePATTest, ReparseReplacesThePrograms) {
    TSTablePAT pat;
    ASSERT_TRUE(Parse(pat, TSTest::PATSection(1, {{1, 0x1000}, {2, 0x1001}})));
    // Version 1 with a single program: if the parse appended, the count would be 3.
    ASSERT_TRUE(Parse(pat, TSTest::PATSection(1, {{3, 0x1003}}, 1)));
    ASSERT_EQ(pat.GetPrograms().size(), 1u);
    EXPECT_EQ(pat.GetPrograms()[0].programNumber, 3);
    EXPECT_EQ(pat.GetVersionNumber(), 1);

    const TSTablePAT copy(pat);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.GetPrograms().size(), 1u);
    TSTablePAT assigned;
    assigned.Assign(pat);
    EXPECT_EQ(assigned.GetPrograms()[0].pid, 0x1003);
}

}  // namespace
