/*
 * Checks the list that a descriptor loop is parsed into: the walk over the loop, the lookups, the
 * kind of the whole list and writing it back. AppendLoop steps from one descriptor to the next by
 * its length byte, and its result tells whether the walk ended exactly at the end of the bytes.
 * Descriptors read before a broken one are kept. FromLoop is the short way to a list for the tests
 * that are not about the walk.
 */
#include "parser/containers/TSDescriptorsList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "parser/framework/BitstreamWriter.h"

namespace {

using SPL::TSDescriptorBase;
using SPL::TSDescriptorsList;

// Ignores the result of AppendLoop, so it is meant for well-formed loops; LoopWalk checks the
// result itself.
TSDescriptorsList FromLoop(const std::vector<uint8_t>& loop) {
    TSDescriptorsList list;
    list.AppendLoop(loop.data(), static_cast<uint32_t>(loop.size()));
    return list;
}

TEST(TSDescriptorsListTest, LoopWalk) {
    struct Case {
        const char* name;
        std::vector<uint8_t> loop;
        bool exact;
        std::vector<uint8_t> tags;
    };
    // Each step is 2 plus the length byte: in the second row 2 + 3 leads to offset 5, where 0x6A
    // begins. In the fourth row the length 4 reaches past the two bytes left, so the walk reports
    // false with 0x6A already in the list.
    const Case cases[] = {
        {"empty", {}, true, {}},
        {"5 + 2 bytes", {0x05, 0x03, 'A', 'C', '-', 0x6A, 0x00}, true, {0x05, 0x6A}},
        {"2 + 5 + 2 + 0", {0x0A, 0x00, 0x05, 0x03, 1, 2, 3, 0x52, 0x00}, true, {0x0A, 0x05, 0x52}},
        {"length byte past the end", {0x6A, 0x00, 0x05, 0x04, 'A', 'C'}, false, {0x6A}},
        {"lone tag byte at the end", {0x6A, 0x00, 0x05}, false, {0x6A}},
        {"first descriptor truncated", {0x05, 0xFF, 'H'}, false, {}},
    };
    for (const Case& c : cases) {
        TSDescriptorsList list;
        EXPECT_EQ(list.AppendLoop(c.loop.data(), static_cast<uint32_t>(c.loop.size())), c.exact) << c.name;
        // ASSERT because the loop below indexes the expected tags by the list's count.
        ASSERT_EQ(list.GetCount(), c.tags.size()) << c.name;
        for (uint32_t i = 0; i < list.GetCount(); ++i) {
            EXPECT_EQ(list.Get(i).GetTag(), c.tags[i]) << c.name;
            EXPECT_TRUE(list.Get(i).IsInternal()) << c.name;
        }
    }
}

TEST(TSDescriptorsListTest, LoopOfNullBytes) {
    TSDescriptorsList list;
    // Null with size 0 is an ordinary empty loop; null with a size is refused and adds nothing.
    EXPECT_TRUE(list.AppendLoop(nullptr, 0));
    EXPECT_FALSE(list.AppendLoop(nullptr, 4));
    EXPECT_TRUE(list.IsEmpty());
}

TEST(TSDescriptorsListTest, SizesKindsAndLookups) {
    // ffmpeg's ES loop for E-AC-3 in system B mode: registration "EAC3", 0x7A.
    const TSDescriptorsList list = FromLoop({0x05, 0x04, 'E', 'A', 'C', '3', 0x7A, 0x00});
    // Headers are included: 6 bytes for the registration and 2 for 0x7A.
    EXPECT_EQ(list.GetTotalSize(), 8u);
    EXPECT_EQ(list.GetStreamKind(), 3u);  // the registration implies nothing; 0x7A does
    EXPECT_TRUE(list.Contains(0x7A));
    EXPECT_FALSE(list.Contains(0x6A));

    TSDescriptorBase found;
    EXPECT_TRUE(list.Find(0x05, &found));
    EXPECT_TRUE(found.HasFormatIdentifier("EAC3"));
    // The descriptor is present, but without a place to put it Find reports false; Contains is the
    // call for a mere test.
    EXPECT_FALSE(list.Find(0x05, nullptr));
    EXPECT_FALSE(list.Find(0x59, &found));

    EXPECT_EQ(TSDescriptorsList().GetStreamKind(), 0u);
    EXPECT_EQ(TSDescriptorsList().GetTotalSize(), 0u);
}

TEST(TSDescriptorsListTest, FirstKindBearingDescriptorDecides) {
    // 0x0A implies no kind and is passed over. Then 0x59 gives 14 before 0x6A is reached; the next
    // line has the order reversed.
    EXPECT_EQ(FromLoop({0x0A, 0x00, 0x59, 0x00, 0x6A, 0x00}).GetStreamKind(), 14u);
    EXPECT_EQ(FromLoop({0x6A, 0x00, 0x59, 0x00}).GetStreamKind(), 3u);
}

TEST(TSDescriptorsListTest, WriteRoundTrip) {
    const std::vector<uint8_t> loop = {0x05, 0x04, 'A', 'C', '-', '3', 0x6A, 0x03, 0xC0, 0x42, 0x08};
    const TSDescriptorsList list = FromLoop(loop);
    // Exactly as large as the loop, 6 + 5 = 11 bytes, so the written list must fill it to the last
    // byte.
    std::vector<uint8_t> out(loop.size());
    SPL::BitstreamWriter writer(out.data(), static_cast<uint32_t>(out.size()));
    list.Write(writer);
    EXPECT_EQ(writer.GetPosition(), loop.size());
    EXPECT_EQ(out, loop);

    const TSDescriptorsList reread = FromLoop(out);
    EXPECT_EQ(reread.GetCount(), 2u);
    EXPECT_EQ(reread.GetStreamKind(), 3u);
}

TEST(TSDescriptorsListTest, CopiesAreIndependent) {
    TSDescriptorsList list = FromLoop({0x6A, 0x00});
    const TSDescriptorsList copy = list;
    // Clearing the original must leave the copy its descriptor.
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    ASSERT_EQ(copy.GetCount(), 1u);
    EXPECT_EQ(copy.Get(0).GetTag(), 0x6A);
}

}  // namespace
