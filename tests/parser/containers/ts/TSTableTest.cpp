/*
 * Exercises the generic PSI section table, its entries and the section CRC on their own, without
 * packets or a supervisor. A section goes into the table in fragments: the first is marked as a
 * start and fixes the expected size from section_length, and continuations add to it until that
 * size is reached. The size passed to Parse works both ways, bytes offered going in and bytes
 * taken coming out, and many checks rest on it. Further tests cover how the buffer grows and is
 * copied, and how entries are found by key and keep descriptors both as raw bytes and as parsed
 * lists.
 */
#include "parser/containers/ts/TSTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "parser/framework/BitstreamWriter.h"
#include "tests/parser/containers/ts/TSTestSupport.h"

namespace {

using SPL_TS::TSTable;
using TSTest::Bytes;

// A section with a body of n bytes: section_length = n + 9.
Bytes SectionOf(size_t n, uint8_t tableId = 0x02) {
    // The whole section is n + 12 bytes, as section_length does not count the 3 bytes up to and
    // including itself: n = 10 gives 22 bytes, n = 400 gives 412. The counting body makes a
    // shifted or repeated fragment show up when sections are compared.
    Bytes body(n);
    for (size_t i = 0; i < n; ++i) body[i] = static_cast<uint8_t>(i);
    return TSTest::Section(tableId, 0x1234, 7, body);
}

// Feeds the section in fragments of the given sizes; the first is a start.
uint32_t Feed(TSTable& table, const Bytes& section, const std::vector<uint32_t>& fragments,
              std::vector<uint32_t>* taken = nullptr) {
    uint32_t offset = 0;
    for (size_t i = 0; i < fragments.size(); ++i) {
        // A copy, because Parse overwrites it with the number of bytes it took. The offset moves
        // on by that number and not by what was offered.
        uint32_t size = fragments[i];
        EXPECT_TRUE(table.Parse(section.data() + offset, size, i == 0));
        if (taken != nullptr) taken->push_back(size);
        offset += size;
    }
    return offset;
}

TEST(TSTableTest, ConstructedEmpty) {
    const TSTable table;
    EXPECT_FALSE(table.IsValid());
    EXPECT_EQ(table.GetTableId(), 0);
    EXPECT_EQ(table.GetTableIdExtension(), 0xFFFF);
    // A version has 5 bits and so is at most 0x1F: 0x20 can never equal one read from a section.
    EXPECT_EQ(table.GetVersionNumber(), 0x20);
    EXPECT_EQ(table.GetCapacity(), 0u);
    EXPECT_FALSE(table.IsComplete());
}

TEST(TSTableTest, ReadsTheGenericHeader) {
    TSTable table;
    const Bytes section = {0x02, 0xB0, 0x17, 0x00, 0x01, 0xC5, 0x03, 0x04};
    // 0xB0 0x17 holds the flags 1 and 0, two reserved bits and the 12-bit length 0x017. 0xC5 is 11
    // 00010 1: reserved bits, version 2, current_next 1. The length announces 26 bytes but 8 are
    // given, so reading the header does not depend on the rest of the section being there.
    EXPECT_TRUE(table.ParseSection(section.data(), static_cast<uint32_t>(section.size())));
    EXPECT_TRUE(table.IsValid());
    EXPECT_EQ(table.GetTableId(), 0x02);
    EXPECT_EQ(table.GetSectionSyntaxIndicator(), 1);
    EXPECT_EQ(table.GetPrivateIndicator(), 0);
    EXPECT_EQ(table.GetSectionLength(), 0x17);
    EXPECT_EQ(table.GetTableIdExtension(), 1);
    EXPECT_EQ(table.GetVersionNumber(), 2);
    EXPECT_EQ(table.GetCurrentNextIndicator(), 1);
    EXPECT_EQ(table.GetSectionNumber(), 3);
    EXPECT_EQ(table.GetLastSectionNumber(), 4);
}

// A section spanning three packets: two continuations fill it, a fourth
// takes nothing.
TEST(TSTableTest, AccumulatesAcrossThreePackets) {
    const Bytes section = SectionOf(400);  // 412 bytes
    TSTable table;
    std::vector<uint32_t> taken;
    Feed(table, section, {183, 184}, &taken);
    EXPECT_EQ(table.GetExpectedSize(), 412u);
    // The buffer is 4 bytes larger than the section it is made for.
    EXPECT_EQ(table.GetCapacity(), 416u);
    EXPECT_FALSE(table.IsComplete());

    const Bytes tail(section.begin() + 367, section.end());
    Bytes packet = tail;
    packet.resize(184, 0xFF);  // stuffing after the section's end
    uint32_t size = 184;
    EXPECT_TRUE(table.Parse(packet.data(), size, false));
    // Of the 184 bytes offered only the missing 412 - 367 = 45 are taken; the stuffing is left to
    // the caller.
    EXPECT_EQ(size, 45u);
    EXPECT_TRUE(table.IsComplete());
    EXPECT_EQ(Bytes(table.GetSectionData(), table.GetSectionData() + table.GetAccumulatedSize()), section);

    size = 184;
    // A continuation for a section that is already complete is no error: it succeeds and takes
    // nothing.
    EXPECT_TRUE(table.Parse(packet.data(), size, false));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(table.GetAccumulatedSize(), 412u);
    EXPECT_EQ(taken, (std::vector<uint32_t>{183, 184}));
}

TEST(TSTableTest, StartFragmentLongerThanTheSectionTakesOnlyTheSection) {
    Bytes bytes = SectionOf(10);
    const uint32_t sectionSize = static_cast<uint32_t>(bytes.size());
    bytes.resize(184, 0xFF);
    TSTable table;
    uint32_t size = 184;
    EXPECT_TRUE(table.Parse(bytes.data(), size, true));
    // The section's own length, 22 bytes here, limits the start fragment too, so stuffing behind a
    // short section never gets into it.
    EXPECT_EQ(size, sectionSize);
    EXPECT_TRUE(table.IsComplete());
}

TEST(TSTableTest, ContinuationWithoutStartIsRefused) {
    const Bytes section = SectionOf(20);
    TSTable table;
    uint32_t size = 10;
    // No start has set an expected size, so there is nothing to continue. The refusal also sets
    // the size to 0, and the caller's offset would not move.
    EXPECT_FALSE(table.Parse(section.data(), size, false));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(table.Parse(nullptr, size, true));
}

// A longer section on the same table grows the buffer; the first fragment
// of the new section is kept.
TEST(TSTableTest, LongerSectionGrowsTheBuffer) {
    TSTable table;
    const Bytes small = SectionOf(10);
    Feed(table, small, {static_cast<uint32_t>(small.size())});
    EXPECT_EQ(table.GetCapacity(), small.size() + 4);

    const Bytes big = SectionOf(300);
    uint32_t size = 183;
    // The length in this fragment asks for more than the 26 bytes there are, so the buffer has to
    // grow while the fragment is being taken, without losing any of its 183 bytes.
    EXPECT_TRUE(table.Parse(big.data(), size, true));
    EXPECT_EQ(table.GetAccumulatedSize(), 183u);
    EXPECT_EQ(table.GetExpectedSize(), big.size());
    EXPECT_EQ(table.GetCapacity(), big.size() + 4);
    EXPECT_EQ(Bytes(table.GetSectionData(), table.GetSectionData() + 183), Bytes(big.begin(), big.begin() + 183));

    // A shorter one afterwards reuses the bigger buffer.
    Feed(table, small, {static_cast<uint32_t>(small.size())});
    // Capacity never shrinks from one section to the next: 316 bytes stay for a section of 22.
    EXPECT_EQ(table.GetCapacity(), big.size() + 4);
    EXPECT_TRUE(table.IsComplete());
}

TEST(TSTableTest, EnsureBufferKeepsABigEnoughBuffer) {
    TSTable table;
    table.EnsureBuffer(100);
    const uint8_t* first = table.GetSectionData();
    table.EnsureBuffer(50);
    // The same address shows that a smaller request does not allocate again, so the contents and
    // pointers to them stay good.
    EXPECT_EQ(table.GetSectionData(), first);
    EXPECT_EQ(table.GetCapacity(), 100u);
    table.EnsureBuffer(101);
    // A direct request is met exactly, without the 4 extra bytes a section gets.
    EXPECT_EQ(table.GetCapacity(), 101u);
    table.Clear();
    EXPECT_EQ(table.GetSectionData(), nullptr);
    EXPECT_EQ(table.GetCapacity(), 0u);
}

// A copy taken between fragments goes on accumulating inside its own buffer.
TEST(TSTableTest, CopyOfASectionInProgressCanBeContinued) {
    const Bytes section = SectionOf(400);
    TSTable table;
    Feed(table, section, {183});

    TSTable copy(table);
    EXPECT_EQ(copy.GetAccumulatedSize(), 183u);
    EXPECT_EQ(copy.GetExpectedSize(), section.size());
    // The copy needs room for the whole expected section and not just for the 183 bytes it holds,
    // as the continuations are written straight into its buffer.
    EXPECT_GE(copy.GetCapacity(), section.size());
    EXPECT_NE(copy.GetSectionData(), table.GetSectionData());

    TSTable assigned;
    assigned = table;
    for (TSTable* t : {&copy, &assigned}) {
        uint32_t offset = 183;
        while (offset < section.size()) {
            uint32_t size = 184;
            // The last round has only 45 section bytes left, so the end is clamped and the packet
            // is then filled with stuffing. Parse takes just those 45, which brings the offset to
            // 412 and ends the loop.
            Bytes packet(section.begin() + offset, section.begin() + std::min<size_t>(offset + 184, section.size()));
            packet.resize(184, 0xFF);
            // Has to leave the test on failure: a refused fragment sets the size to 0, and the
            // loop would then go on without moving.
            ASSERT_TRUE(t->Parse(packet.data(), size, false));
            offset += size;
        }
        EXPECT_TRUE(t->IsComplete());
        EXPECT_EQ(Bytes(t->GetSectionData(), t->GetSectionData() + t->GetAccumulatedSize()), section);
    }
    // The original has not moved on with its copies, so neither progress nor buffer is shared.
    EXPECT_EQ(table.GetAccumulatedSize(), 183u);
}

TEST(TSTableTest, CopyOfAnEmptyTableHasNoBuffer) {
    const TSTable table;
    const TSTable copy(table);
    EXPECT_EQ(copy.GetSectionData(), nullptr);
    uint32_t size = 4;
    const uint8_t bytes[4] = {};
    TSTable target(copy);
    // A copy of an empty table is as empty as its source: no section is in progress that a
    // continuation could belong to.
    EXPECT_FALSE(target.Parse(bytes, size, false));
}

TEST(TSTableTest, OversizedSectionLengthCannotReachTheBuffer) {
    // 0xFFF is the largest 12-bit length; the buffer is sized from it.
    Bytes start = {0x02, 0xBF, 0xFF, 0x00, 0x01, 0xC1, 0x00, 0x00};
    start.resize(184, 0xAB);
    TSTable table;
    uint32_t size = 184;
    EXPECT_TRUE(table.Parse(start.data(), size, true));
    EXPECT_EQ(table.GetExpectedSize(), 0xFFFu + 3);
    // After the start 4098 - 184 = 3914 bytes are missing. 22 continuations bring them, the last
    // one giving 50 bytes, and the other 8 must take nothing for the size to stay within the
    // capacity.
    for (int i = 0; i < 30; ++i) {
        size = 184;
        EXPECT_TRUE(table.Parse(start.data(), size, false));
    }
    EXPECT_TRUE(table.IsComplete());
    EXPECT_LE(table.GetAccumulatedSize(), table.GetCapacity());
}

// CRC-32/MPEG-2 over a real PAT section (from mpeg2_mp2.ts) and its check
// value over "123456789".
TEST(TSTableTest, SectionCRC) {
    const Bytes pat = {0x00, 0xB0, 0x0D, 0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x01, 0xF0, 0x00, 0x2A, 0xB1, 0x04, 0xB2};
    EXPECT_TRUE(SPL_TS::CheckSectionCRC(pat.data(), static_cast<uint32_t>(pat.size())));
    // Flips each of the 128 bits in turn, those of the stored CRC included. A CRC detects every
    // single-bit error, so each variant must fail.
    for (size_t bit = 0; bit < pat.size() * 8; ++bit) {
        Bytes flipped = pat;
        flipped[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
        EXPECT_FALSE(SPL_TS::CheckSectionCRC(flipped.data(), static_cast<uint32_t>(flipped.size()))) << bit;
    }
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(SPL_TS::ComputeSectionCRC(check, sizeof check), 0x0376E6E7u);
    // No bytes and no data both count as a failed check, so an empty section is never taken for a
    // good one.
    EXPECT_FALSE(SPL_TS::CheckSectionCRC(pat.data(), 0));
    EXPECT_FALSE(SPL_TS::CheckSectionCRC(nullptr, 4));
}

// An entry whose two keys are whatever the test asks for, so that the table's lookup, which goes
// through these virtual getters, can be tested without a real table type.
class CountingEntry : public SPL_TS::TSTableEntry {
public:
    CountingEntry(uint16_t key1, uint16_t key2) : key1(key1), key2(key2) {}
    uint16_t GetKey1() const override { return key1; }
    uint16_t GetKey2() const override { return key2; }

private:
    uint16_t key1, key2;
};

// Gives the tests a way to append entries. The entry is handed over as a unique_ptr, so the table
// owns it from then on.
class TableWithEntries : public TSTable {
public:
    void Add(uint16_t key1, uint16_t key2) { AppendEntry(std::make_unique<CountingEntry>(key1, key2)); }
};

TEST(TSTableTest, AddEntryDescriptorFindsTheEntryByKeys) {
    TableWithEntries table;
    table.Add(0x100, 0);
    table.Add(0x101, 5);
    // Tag 0x6A with length 0, the shortest complete descriptor.
    const Bytes bytes = {0x6A, 0x00};
    const SPL::TSDescriptorBase d(bytes.data(), 2, true);

    EXPECT_TRUE(table.AddEntryDescriptor(0x100, 9, d, true));  // entry key2 0 matches any
    EXPECT_TRUE(table.AddEntryDescriptor(0x101, 5, d, false));
    // The first key fits entry 1, but its second key is 5 and not 0, so it has to match exactly;
    // nothing is added on failure.
    EXPECT_FALSE(table.AddEntryDescriptor(0x101, 4, d, false));
    EXPECT_FALSE(table.AddEntryDescriptor(0x102, 0, d, false));
    // The last argument picks the list: true puts the descriptor with the added ones, false with
    // the entry's own. The two are counted apart.
    EXPECT_EQ(table.GetEntry(0)->GetAddedDescriptors().GetCount(), 1u);
    EXPECT_EQ(table.GetEntry(0)->GetDescriptors().GetCount(), 0u);
    EXPECT_EQ(table.GetEntry(1)->GetDescriptors().GetCount(), 1u);

    table.Clear();
    EXPECT_EQ(table.GetEntryCount(), 0u);
}

TEST(TSTableEntryTest, DescriptorBytesAreKeptAndParsed) {
    SPL_TS::TSTableEntry entry;
    const Bytes loop = {0x0A, 0x00, 0x05, 0x03, 1, 2, 3, 0x52, 0x00};  // 2 + 5 + 2 bytes
    entry.SetDescriptorBytes(loop.data(), static_cast<uint32_t>(loop.size()));
    EXPECT_EQ(entry.GetDescriptorBytesSize(), 9u);
    EXPECT_EQ(entry.GetDescriptors().GetCount(), 3u);
    EXPECT_EQ(entry.GetSize(), 9u);

    // Setting no bytes clears both forms, the raw bytes and the list parsed from them.
    entry.SetDescriptorBytes(nullptr, 0);
    EXPECT_EQ(entry.GetDescriptors().GetCount(), 0u);
    EXPECT_EQ(entry.GetDescriptorBytes(), nullptr);
}

TEST(TSTableEntryTest, TruncatedLastDescriptorIsDropped) {
    SPL_TS::TSTableEntry entry;
    // The second descriptor announces 8 bytes but only 4 follow, so parsing stops after the first.
    const Bytes loop = {0x6A, 0x00, 0x05, 0x08, 'H', 'D', 'M', 'V'};
    entry.SetDescriptorBytes(loop.data(), static_cast<uint32_t>(loop.size()));
    ASSERT_EQ(entry.GetDescriptors().GetCount(), 1u);
    EXPECT_EQ(entry.GetDescriptors().Get(0).GetTag(), 0x6A);
    EXPECT_EQ(entry.GetDescriptorBytesSize(), 8u);  // the bytes as received stay
}

TEST(TSTableEntryTest, AssignRebuildsFromBytesOrCopiesLists) {
    SPL_TS::TSTableEntry source;
    const Bytes loop = {0x6A, 0x00, 0x59, 0x00};
    source.SetDescriptorBytes(loop.data(), 4);
    const Bytes extra = {1, 2, 3};
    source.SetExtraBytes(extra.data(), 3);

    SPL_TS::TSTableEntry copy;
    copy.Assign(source);
    EXPECT_EQ(copy.GetDescriptors().GetCount(), 2u);
    EXPECT_EQ(copy.GetExtraBytesSize(), 3u);
    EXPECT_EQ(copy.GetSize(), 7u);
    // The copy has bytes of its own, and so does not depend on how long the source lives.
    EXPECT_NE(copy.GetDescriptorBytes(), source.GetDescriptorBytes());

    SPL_TS::TSTableEntry listsOnly;
    const SPL::TSDescriptorBase d(loop.data(), 2, true);
    // This entry is given descriptors but no raw bytes, so there is nothing to parse again: a copy
    // can get them only from the two lists, and must keep them apart.
    listsOnly.AddDescriptor(d, false);
    listsOnly.AddDescriptor(d, true);
    SPL_TS::TSTableEntry second(listsOnly);
    EXPECT_EQ(second.GetDescriptors().GetCount(), 1u);
    EXPECT_EQ(second.GetAddedDescriptors().GetCount(), 1u);

    uint8_t out[4] = {};
    SPL::BitstreamWriter writer(out, sizeof out);
    copy.WriteExtra(writer);
    // Only the 3 extra bytes are written, not the 4 descriptor bytes the entry also holds.
    EXPECT_EQ(writer.GetPosition(), 3u);
    EXPECT_EQ(out[2], 3);
}

}  // namespace
