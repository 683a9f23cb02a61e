/*
 * Checks how program stream system headers are read, from well-formed ones to ones broken in a
 * single place. A test builds the bytes with PSTest::SystemHeader, in most cases puts the start of
 * another packet behind them, and hands data and size to ParseSection. A parse that succeeds must
 * leave the fixed fields and one entry per stream readable, while a refused one must leave the
 * object invalid and without entries. Copies are taken from a parsed object, and the original is
 * reset only after they have been compared.
 */
#include "parser/containers/ps/PSHdrSysPack.h"

#include "tests/parser/containers/ps/PSTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using PSTest::Bytes;
using SPL_PS::PSHdrSysPack;

const std::vector<PSTest::PSTDFields> kThree = {{0xE0, 1, 230}, {0xC0, 0, 32}, {0xBD, 0, 58}};

// Puts the start of a PES packet behind the header. Its first byte is 0x00, and that clear top bit
// is what stops the reading of entries, because an entry begins with a stream id whose top bit is
// set.
Bytes Followed(Bytes header) {
    const Bytes next = {0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0x80};
    header.insert(header.end(), next.begin(), next.end());
    return header;
}

TEST(PSHdrSysPackTest, ReadsTheFieldsAndEveryEntry) {
    const Bytes bytes = Followed(PSTest::SystemHeader(25200, 2, 1, kThree));
    PSHdrSysPack h;
    ASSERT_TRUE(h.ParseSection(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_TRUE(h.IsValid());
    // Six fixed bytes follow the length field, then three entries of 3 bytes: 6 + 9 = 15.
    EXPECT_EQ(h.GetHeaderLength(), 15);
    EXPECT_EQ(h.GetRateBound(), 25200u);
    EXPECT_EQ(h.GetRateBitsPerSecond(), 25200u * 400);
    EXPECT_EQ(h.GetAudioBound(), 2);
    EXPECT_EQ(h.GetFixedFlag(), 0);
    EXPECT_EQ(h.GetCSPSFlag(), 1);
    EXPECT_EQ(h.GetSystemAudioLockFlag(), 1);
    EXPECT_EQ(h.GetSystemVideoLockFlag(), 1);
    EXPECT_EQ(h.GetVideoBound(), 1);
    EXPECT_EQ(h.GetPacketRateRestrictionFlag(), 0);
    ASSERT_EQ(h.GetEntries().size(), 3u);
    for (size_t i = 0; i < kThree.size(); ++i) {
        const PSHdrSysPack::EntryPSTD& e = h.GetEntries()[i];
        EXPECT_EQ(e.GetStreamId(), kThree[i].streamId);
        EXPECT_EQ(e.GetKey1(), kThree[i].streamId);
        EXPECT_EQ(e.GetBufferBoundScale(), kThree[i].scale);
        EXPECT_EQ(e.GetFlags(), kThree[i].scale ? 4 : 0);
        EXPECT_EQ(e.GetBufferSizeBound(), kThree[i].bound);
        EXPECT_EQ(e.GetSize(), 3u);
    }
    // The scale bit picks the unit of the bound: 1024 bytes when it is 1, 128 bytes when it is 0,
    // so the audio bound of 32 means 4096 bytes.
    EXPECT_EQ(h.GetEntries()[0].GetBufferSizeBytes(), 230u * 1024);
    EXPECT_EQ(h.GetEntries()[1].GetBufferSizeBytes(), 32u * 128);
}

TEST(PSHdrSysPackTest, AHeaderThatEndsWithTheBytesGivenIsRead) {
    // Nothing follows it, so no 0 bit ends the entries: the end of the bytes does.
    const Bytes bytes = PSTest::SystemHeader(25200, 1, 1, kThree);
    PSHdrSysPack h;
    ASSERT_TRUE(h.ParseSection(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(h.GetEntries().size(), 3u);
}

TEST(PSHdrSysPackTest, RefusesBadHeaders) {
    const Bytes good = Followed(PSTest::SystemHeader(25200, 2, 1, kThree));
    struct Case {
        const char* name;
        Bytes bytes;
        // Kept apart from bytes so that a case can offer the parser fewer bytes than the vector
        // holds, as with 20 of a 21-byte header.
        uint32_t size;
    };
    auto with = [&good](size_t index, uint8_t value) {
        // Works on a copy, so a case differs from the good header in one byte only.
        Bytes b = good;
        b[index] = value;
        return b;
    };
    const uint32_t all = static_cast<uint32_t>(good.size());
    const Case cases[] = {
        {"header_length + 6 beyond the bytes", good, 20},
        {"fewer than 12 bytes", good, 11},
        {"no system header start code", with(3, 0xBA), all},
        {"first marker 0", with(6, static_cast<uint8_t>(good[6] & 0x7F)), all},
        {"second marker 0", with(8, static_cast<uint8_t>(good[8] & 0xFE)), all},
        {"third marker 0", with(10, static_cast<uint8_t>(good[10] & 0xDF)), all},
        {"an entry beginning '10'", with(16, static_cast<uint8_t>(good[16] & 0xBF)), all},
        // Entries run on past a header_length of 9 and past the bytes given.
        {"an entry cut by the end of the bytes", with(5, 9), 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PSHdrSysPack h;
        EXPECT_FALSE(h.ParseSection(c.bytes.data(), c.size));
        EXPECT_FALSE(h.IsValid());
        EXPECT_TRUE(h.GetEntries().empty());
    }
}

TEST(PSHdrSysPackTest, CopiesKeepTheEntries) {
    const Bytes bytes = Followed(PSTest::SystemHeader(100, 1, 1, kThree));
    PSHdrSysPack h;
    ASSERT_TRUE(h.ParseSection(bytes.data(), static_cast<uint32_t>(bytes.size())));
    const PSHdrSysPack copy(h);
    PSHdrSysPack assigned;
    assigned = h;
    // The cast gives both pointers the same type, which the deduction of the braced list needs.
    for (const PSHdrSysPack* c : {&copy, static_cast<const PSHdrSysPack*>(&assigned)}) {
        EXPECT_TRUE(c->IsValid());
        EXPECT_EQ(c->GetRateBound(), 100u);
        ASSERT_EQ(c->GetEntries().size(), 3u);
        EXPECT_EQ(c->GetEntries()[2].GetStreamId(), 0xBD);
        EXPECT_EQ(c->GetEntries()[2].GetBufferSizeBound(), 58);
    }
    h.Reset();
    EXPECT_TRUE(h.GetEntries().empty());
    EXPECT_FALSE(h.IsValid());
}

}  // namespace
