// The tag and expandable size field framing every MPEG-4 systems descriptor.
#include "parser/containers/mpeg4/MPEG4DescriptorHeader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using SPL_MPEG4::MPEG4DescriptorHeader;

// Checks the header in both directions: Read on size fields of varying length, WriteSizeField on
// the values where the length changes, and WriteMPEG4Descriptor on a whole descriptor. Each size
// byte carries seven bits, highest first, and its top bit says whether another follows. Written
// fields are read back, so the two directions must agree.
struct SizeCase {
    std::vector<uint8_t> bytes;
    bool ok;
    // Counts the tag as well as the size bytes, so it runs from 2 to 5 for a header that can be
    // read.
    uint32_t headerSize;
    uint32_t contentSize;
};

TEST(MPEG4DescriptorHeaderTest, ReadsOneToFourSizeBytes) {
    // Worked values: 0x81 0x00 is 1 * 128 + 0 = 128, and 0x82 0x80 0x01 is 2 * 16384 + 0 * 128 + 1
    // = 32769.
    const SizeCase cases[] = {
        {{0x03, 0x19}, true, 2, 25},
        {{0x03, 0x7F}, true, 2, 127},
        // 0x80 alone is no size of 128: it says another byte follows.
        {{0x03, 0x80, 0x19}, true, 3, 25},
        {{0x03, 0x81, 0x00}, true, 3, 128},
        {{0x03, 0x80, 0x80, 0x80, 0x19}, true, 5, 25},
        {{0x03, 0xFF, 0xFF, 0xFF, 0x7F}, true, 5, MPEG4DescriptorHeader::kMaxContentSize},
        {{0x03, 0x82, 0x80, 0x01}, true, 4, (2u << 14) | 1},
        // A fifth size byte is more than the field may have.
        {{0x03, 0x80, 0x80, 0x80, 0x80, 0x01}, false, 0, 0},
        // The field runs past the bytes given.
        {{0x03, 0x81}, false, 0, 0},
        {{0x03}, false, 0, 0},
    };
    for (const SizeCase& c : cases) {
        MPEG4DescriptorHeader h;
        EXPECT_EQ(h.Read(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.ok) << c.bytes.size();
        // Both sizes must be 0 after a refusal, so a failed header claims no bytes.
        EXPECT_EQ(h.headerSize, c.headerSize);
        EXPECT_EQ(h.contentSize, c.contentSize);
        if (c.ok) {
            EXPECT_EQ(h.tag, 0x03);
            EXPECT_EQ(h.GetClaimedSize(), c.headerSize + c.contentSize);
        }
    }
}

TEST(MPEG4DescriptorHeaderTest, ContentIsCutAtTheBytesGiven) {
    const uint8_t bytes[] = {0x04, 0x81, 0x00, 0xAA};
    MPEG4DescriptorHeader h;
    ASSERT_TRUE(h.Read(bytes, sizeof bytes));
    // The header takes three bytes and claims 128, so four given bytes leave one of content.
    EXPECT_EQ(h.GetContentWithin(sizeof bytes), 1u);
    EXPECT_EQ(h.GetContentWithin(3), 0u);
    // Fewer bytes than the header itself must give 0; a plain unsigned 0 - 3 would wrap to a huge
    // length.
    EXPECT_EQ(h.GetContentWithin(0), 0u);
    EXPECT_EQ(h.GetContentWithin(1000), 128u);
}

TEST(MPEG4DescriptorHeaderTest, WritesTheShortestSizeField) {
    const struct {
        uint32_t size;
        std::vector<uint8_t> field;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {300, {0x82, 0x2C}},
        {16384, {0x81, 0x80, 0x00}},
        {MPEG4DescriptorHeader::kMaxContentSize, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        // The filler differs from zero, so a byte the writer skipped cannot pass for a written
        // 0x00.
        std::vector<uint8_t> out(8, 0xEE);
        SPL::BitstreamWriter writer(out.data(), static_cast<uint32_t>(out.size()));
        writer.PutByte(0x05);
        MPEG4DescriptorHeader::WriteSizeField(writer, c.size);
        out.resize(writer.GetPosition());
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + 1, out.end()), c.field) << c.size;
        // The computed length has to match what is really written: 300 is 2 * 128 + 44, giving
        // 0x82 0x2C and a length of 2.
        EXPECT_EQ(MPEG4DescriptorHeader::GetSizeFieldLength(c.size), c.field.size());
        MPEG4DescriptorHeader h;
        ASSERT_TRUE(h.Read(out.data(), static_cast<uint32_t>(out.size())));
        EXPECT_EQ(h.contentSize, c.size);
    }
}

TEST(MPEG4DescriptorHeaderTest, WrittenDescriptorIsMeasuredAndPadded) {
    std::vector<uint8_t> out(16, 0xEE);
    SPL::BitstreamWriter writer(out.data(), static_cast<uint32_t>(out.size()));
    SPL_MPEG4::WriteMPEG4Descriptor(writer, 0x0A, [](SPL::BitstreamWriter& w) {
        w.PutByte(0x12);
        // Three bits, 101, leave the last byte open. It is filled up with zeros to 1010 0000, or
        // 0xA0, and counts as a whole byte, hence size 2.
        w.PutBits(0x5, 3);
    });
    EXPECT_EQ(writer.GetPosition(), 4u);
    EXPECT_EQ(writer.GetBitPosition(), 0u);
    out.resize(writer.GetPosition());
    EXPECT_EQ(out, (std::vector<uint8_t>{0x0A, 0x02, 0x12, 0xA0}));
}

}  // namespace
