/*
 * Checks how a program stream map is read: its fixed fields, the descriptors of the program
 * stream, and the loop of elementary stream entries with descriptors of their own. Tests build a
 * map with PSTest::ProgramStreamMap, patch bytes where a broken length is wanted, and pass the
 * result to ParseSection. The lengths are nested, map around loop around entry, and a map in which
 * an inner length leaves the outer one must be refused with no entries kept. The remaining tests
 * cover the largest map length, the CRC, and copies that have to outlast a reset of their source.
 */
#include "parser/containers/ps/PSMap.h"

#include "tests/parser/containers/ps/PSTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using PSTest::Bytes;
using PSTest::MapEntryFields;
using SPL_PS::PSMap;

// Tag, length 4, then four body bytes: 6 bytes in all, a size the expected lengths and patched
// offsets below depend on.
const Bytes kRegistration = {0x05, 0x04, 'H', 'D', 'M', 'V'};
const Bytes kLanguage = {0x0A, 0x04, 'e', 'n', 'g', 0x00};

TEST(PSMapTest, ReadsTheMapAndItsEntries) {
    const Bytes bytes = PSTest::ProgramStreamMap(
        7, kRegistration, {{0x02, 0xE0, {}}, {0x81, 0xBD, kLanguage}, {0x0F, 0xC0, Bytes(kLanguage)}});
    PSMap map;
    ASSERT_TRUE(map.ParseSection(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_TRUE(map.IsValid());
    // The length field counts what comes after itself, so the 4-byte start code and the 2 length
    // bytes are left out.
    EXPECT_EQ(map.GetProgramStreamMapLength(), bytes.size() - 6);
    EXPECT_EQ(map.GetSectionLength(), bytes.size() - 6);
    EXPECT_EQ(map.GetProgramStreamMapVersion(), 7);
    EXPECT_EQ(map.GetCurrentNextIndicator(), 1);
    EXPECT_EQ(map.GetProgramStreamInfoLength(), kRegistration.size());
    EXPECT_EQ(Bytes(map.GetProgramStreamDescriptors(), map.GetProgramStreamDescriptors() + kRegistration.size()),
              kRegistration);
    // An entry takes 4 bytes plus its descriptors: 4 for the video entry, and 4 + 6 for each of
    // the two that carry a language descriptor.
    EXPECT_EQ(map.GetElementaryStreamMapLength(), 4u + 10u + 10u);
    ASSERT_EQ(map.GetEntries().size(), 3u);
    const PSMap::EntryPSMap& video = map.GetEntries()[0];
    EXPECT_EQ(video.GetStreamType(), 0x02);
    EXPECT_EQ(video.GetElementaryStreamId(), 0xE0);
    EXPECT_EQ(video.GetKey1(), 0xE0);
    EXPECT_TRUE(video.GetDescriptors().IsEmpty());
    EXPECT_EQ(video.GetSize(), 4u);
    const PSMap::EntryPSMap& ac3 = map.GetEntries()[1];
    EXPECT_EQ(ac3.GetStreamType(), 0x81);
    ASSERT_EQ(ac3.GetDescriptors().GetCount(), 1u);
    EXPECT_EQ(ac3.GetDescriptors().Get(0).GetTag(), 0x0A);
    EXPECT_EQ(ac3.GetSize(), 10u);
    EXPECT_EQ(map.GetEntries()[2].GetElementaryStreamId(), 0xC0);
}

TEST(PSMapTest, MapLengthLimit) {
    // 1018: 10 fixed bytes and one entry with 1004 bytes of descriptors.
    Bytes descriptors;
    while (descriptors.size() < 1004) {
        // The body is capped so that the last descriptor ends exactly at 1004: four rounds add 202
        // bytes each, 808 in all, and the fifth has 196 left, 2 for tag and length and 194 of
        // body.
        const size_t body = std::min<size_t>(200, 1004 - descriptors.size() - 2);
        descriptors.push_back(0x80);
        descriptors.push_back(static_cast<uint8_t>(body));
        descriptors.insert(descriptors.end(), body, 0x5A);
    }
    ASSERT_EQ(descriptors.size(), 1004u);
    const Bytes largest = PSTest::ProgramStreamMap(1, {}, {{0x02, 0xE0, descriptors}});
    ASSERT_EQ(largest.size(), 6u + 1018u);
    PSMap map;
    ASSERT_TRUE(map.ParseSection(largest.data(), static_cast<uint32_t>(largest.size())));
    EXPECT_EQ(map.GetEntries().size(), 1u);
    EXPECT_EQ(map.GetEntries()[0].GetDescriptors().GetTotalSize(), 1004u);

    descriptors.push_back(0x00);  // 1019
    Bytes tooLong = PSTest::ProgramStreamMap(1, {}, {{0x02, 0xE0, descriptors}});
    ASSERT_EQ(tooLong.size(), 6u + 1019u);
    // The same object held a valid map just before, so this also shows that a refused parse drops
    // the entries of the earlier one.
    EXPECT_FALSE(map.ParseSection(tooLong.data(), static_cast<uint32_t>(tooLong.size())));
    EXPECT_FALSE(map.IsValid());
    EXPECT_TRUE(map.GetEntries().empty());
}

TEST(PSMapTest, EntriesAndLoopLengths) {
    struct Case {
        const char* name;
        Bytes bytes;
        size_t entries;
    };
    // An elementary-stream loop of 3 bytes holds no entry.
    Bytes three = PSTest::ProgramStreamMap(0, {}, {});
    // With no descriptors the loop length sits at 10-11 and the CRC starts at 12. The three bytes
    // go in front of the CRC, and both the map length (10 to 13) and the loop length have to grow
    // with them to stay consistent. An entry needs at least 4 bytes, so none is read.
    three[5] += 3;
    three[11] = 3;
    three.insert(three.begin() + 12, {0x02, 0xE0, 0x00});
    const Case cases[] = {
        {"entries without descriptors follow 4 bytes apart",
         PSTest::ProgramStreamMap(0, {}, {{0x02, 0xE0, {}}, {0x03, 0xC0, {}}, {0x03, 0xC1, {}}}), 3},
        {"no entries", PSTest::ProgramStreamMap(0, kRegistration, {}), 0},
        {"a loop of 3 bytes", three, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PSMap map;
        ASSERT_TRUE(map.ParseSection(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())));
        EXPECT_TRUE(map.IsValid());
        EXPECT_EQ(map.GetEntries().size(), c.entries);
    }
}

TEST(PSMapTest, TheCRCIsNotChecked) {
    Bytes bytes = PSTest::ProgramStreamMap(0, {}, {{0x02, 0xE0, {}}});
    // Only the values of the last four bytes change. They still have to be present, since a map
    // that ends inside its CRC is refused further down.
    for (size_t i = bytes.size() - 4; i < bytes.size(); ++i) {
        bytes[i] = 0xA5;
    }
    PSMap map;
    EXPECT_TRUE(map.ParseSection(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

TEST(PSMapTest, RefusesMapsWhoseLoopsLeaveTheMapOrTheBytes) {
    // The map is 36 bytes long and its length field says 30. The loop holds 4 + 6 bytes for the
    // first entry and 4 for the second, 14 in all, so an entry info length of 11 makes that entry
    // 15 bytes and takes it one byte beyond the loop.
    const Bytes good = PSTest::ProgramStreamMap(0, kRegistration, {{0x02, 0xE0, kLanguage}, {0x03, 0xC0, {}}});
    // Offsets in good: map length 4-5, info length 8-9, loop length 16-17,
    // first entry's info length 20-21.
    auto with16 = [&good](size_t at, uint16_t value) {
        Bytes b = good;
        b[at] = static_cast<uint8_t>(value >> 8);
        b[at + 1] = static_cast<uint8_t>(value);
        return b;
    };
    Bytes padded = with16(16, 200);  // a loop longer than the map, with the bytes there
    // Without the padding the parser could refuse the map for lack of bytes. With it, the 200 loop
    // bytes starting at offset 18 are all there, and only the map length of 30 speaks against
    // them.
    padded.resize(padded.size() + 400, 0x00);
    Bytes longInfo = with16(8, 2000);  // descriptors longer than their 1018-byte area
    longInfo.resize(longInfo.size() + 3000, 0x00);
    // The fixed fields and the CRC need 10 bytes after the length field, so 8 cannot be valid.
    Bytes shortMap = with16(4, 8);  // shorter than its own fixed fields
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"no map start code", with16(2, 0x01BD)},
        {"marker bit 0", [&] {
             Bytes b = good;
             b[7] &= 0xFE;
             return b;
         }()},
        {"elementary-stream loop longer than the map", padded},
        {"program-stream descriptors longer than the map", longInfo},
        {"map shorter than its fixed fields", shortMap},
        {"entry descriptors leave the loop", with16(20, 11)},
        {"bytes end inside the CRC", Bytes(good.begin(), good.end() - 1)},
        {"bytes end inside the program-stream descriptors", Bytes(good.begin(), good.begin() + 14)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PSMap map;
        EXPECT_FALSE(map.ParseSection(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())));
        EXPECT_FALSE(map.IsValid());
        EXPECT_TRUE(map.GetEntries().empty());
    }
}

TEST(PSMapTest, CopiesAndAddedDescriptors) {
    const Bytes bytes = PSTest::ProgramStreamMap(3, kRegistration, {{0x02, 0xE0, kLanguage}, {0x03, 0xC0, {}}});
    PSMap map;
    ASSERT_TRUE(map.ParseSection(bytes.data(), static_cast<uint32_t>(bytes.size())));
    const SPL::TSDescriptorBase extra(kRegistration.data(), static_cast<uint32_t>(kRegistration.size()), true);
    // Entries are looked up by their stream id: 0xC0 is in the map and gains a descriptor, 0xE1 is
    // not and the call reports false.
    EXPECT_TRUE(map.AddEntryDescriptor(0xC0, 0, extra, false));
    EXPECT_FALSE(map.AddEntryDescriptor(0xE1, 0, extra, false));
    PSMap copy(map);
    PSMap assigned;
    assigned = map;
    // The source is cleared before the copies are read, so entries and descriptors that still
    // depended on it would show up in the loop below.
    map.Reset();
    EXPECT_TRUE(map.GetEntries().empty());
    for (const PSMap* c : {static_cast<const PSMap*>(&copy), static_cast<const PSMap*>(&assigned)}) {
        EXPECT_TRUE(c->IsValid());
        EXPECT_EQ(c->GetProgramStreamMapVersion(), 3);
        EXPECT_EQ(c->GetProgramStreamInfoLength(), kRegistration.size());
        EXPECT_EQ(c->GetProgramStreamDescriptors()[2], 'H');
        ASSERT_EQ(c->GetEntries().size(), 2u);
        EXPECT_EQ(c->GetEntries()[0].GetDescriptors().GetCount(), 1u);
        // This entry was parsed without descriptors, so the one found here is the descriptor added
        // by hand, carried along by the copy.
        EXPECT_EQ(c->GetEntries()[1].GetDescriptors().GetCount(), 1u);
        EXPECT_EQ(c->GetEntries()[1].GetDescriptors().Get(0).GetTag(), 0x05);
    }
}

}  // namespace
