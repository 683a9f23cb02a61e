/*
 * Checks a single descriptor kept as raw bytes: how tag, length, body and stream kind are read
 * from them, and how they are written back. A descriptor either owns a copy of its bytes or only
 * refers to the caller's, and copying or assigning it keeps that mode. Make builds one from a
 * vector, owning by default. Several tests give it fewer bytes than the length byte claims, where
 * the accessors must stay within what is held.
 */
#include "parser/containers/TSDescriptorBase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "parser/framework/BitstreamWriter.h"

namespace {

using SPL::TSDescriptorBase;

// Copying is the default because many callers pass a temporary vector, which is gone after the
// statement. With copy false the vector has to outlive the descriptor.
TSDescriptorBase Make(const std::vector<uint8_t>& bytes, bool copy = true) {
    return TSDescriptorBase(bytes.data(), static_cast<uint32_t>(bytes.size()), copy);
}

TEST(TSDescriptorBaseTest, EmptyDescriptorHasNoBytes) {
    const TSDescriptorBase d;
    EXPECT_EQ(d.GetTag(), 0);
    EXPECT_EQ(d.GetLength(), 0);
    EXPECT_EQ(d.GetSize(), 0u);
    EXPECT_EQ(d.GetData(), nullptr);
    EXPECT_EQ(d.GetBodySize(), 0u);
    EXPECT_EQ(d.GetStreamKind(), 0u);
}

// The size counts the two header bytes as well: 2 + 4 = 6, while length and body size are 4.
TEST(TSDescriptorBaseTest, ReadsTagLengthAndBody) {
    const std::vector<uint8_t> bytes = {0x0A, 0x04, 'e', 'n', 'g', 0x00};
    const TSDescriptorBase d = Make(bytes);
    EXPECT_EQ(d.GetTag(), 0x0A);
    EXPECT_EQ(d.GetLength(), 4);
    EXPECT_EQ(d.GetSize(), 6u);
    ASSERT_EQ(d.GetBodySize(), 4u);
    EXPECT_EQ(d.GetBody()[0], 'e');
}

// A descriptor built from bytes shorter than its length byte claims only
// ever reports the body it holds.
TEST(TSDescriptorBaseTest, BodyNeverExceedsTheBytesHeld) {
    // The length byte is reported as it stands, 4, but two bytes follow the header. The body size
    // is therefore 2, and the identifier does not match on its first half.
    const TSDescriptorBase truncated = Make({0x05, 0x04, 'A', 'C'});
    EXPECT_EQ(truncated.GetLength(), 4);
    EXPECT_EQ(truncated.GetBodySize(), 2u);
    EXPECT_FALSE(truncated.HasFormatIdentifier("AC-3"));
    EXPECT_EQ(truncated.GetStreamKind(), 0u);

    // Without a length byte the length reads as 0 and there is no body, yet the tag is still
    // known.
    const TSDescriptorBase tagOnly = Make({0x6A});
    EXPECT_EQ(tagOnly.GetTag(), 0x6A);
    EXPECT_EQ(tagOnly.GetLength(), 0);
    EXPECT_EQ(tagOnly.GetBody(), nullptr);
}

TEST(TSDescriptorBaseTest, KindFromTheDescriptorAlone) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t kind;
    };
    // For tag 0x05 the first four body bytes decide, so VC-1 with two further bytes is still 17.
    // EAC3 and HDMV imply no kind by themselves; the other tags need no body.
    const Case cases[] = {
        {{0x05, 0x04, 'A', 'C', '-', '3'}, 3},
        {{0x05, 0x04, 'B', 'S', 'S', 'D'}, 13},
        {{0x05, 0x04, 'V', 'C', '-', '1'}, 17},
        {{0x05, 0x06, 'V', 'C', '-', '1', 0x01, 0x02}, 17},
        {{0x05, 0x04, 'E', 'A', 'C', '3'}, 0},
        {{0x05, 0x04, 'H', 'D', 'M', 'V'}, 0},
        {{0x05, 0x03, 'A', 'C', '-'}, 0},  // shorter than a format_identifier
        {{0x59, 0x00}, 14},
        {{0x6A, 0x00}, 3},
        {{0x6A, 0x03, 0xC0, 0x42, 0x08}, 3},
        {{0x7A, 0x00}, 3},
        {{0x1C, 0x01, 0x52}, 4},
        {{0x0A, 0x04, 'e', 'n', 'g', 0x00}, 0},
        {{0x88, 0x04, 0x0F, 0xFF, 0xFC, 0xFC}, 0},
    };
    for (const Case& c : cases) {
        // The cast makes the tag print as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(Make(c.bytes).GetStreamKind(), c.kind) << "tag " << int(c.bytes[0]);
    }
}

TEST(TSDescriptorBaseTest, CopyKeepsTheSourceMode) {
    const std::vector<uint8_t> bytes = {0x6A, 0x01, 0x40};
    const TSDescriptorBase owned = Make(bytes, true);
    const TSDescriptorBase referring = Make(bytes, false);
    EXPECT_TRUE(owned.IsInternal());
    EXPECT_FALSE(referring.IsInternal());
    EXPECT_EQ(referring.GetData(), bytes.data());

    // An owning copy has a buffer of its own, hence the different pointer.
    const TSDescriptorBase ownedCopy(owned);
    EXPECT_TRUE(ownedCopy.IsInternal());
    EXPECT_NE(ownedCopy.GetData(), owned.GetData());
    EXPECT_EQ(ownedCopy.GetSize(), 3u);
    EXPECT_EQ(ownedCopy.GetStreamKind(), 3u);

    // Assignment has to follow the same rule as the copy constructor, here into a descriptor that
    // was empty before.
    TSDescriptorBase referringCopy;
    referringCopy = referring;
    EXPECT_FALSE(referringCopy.IsInternal());
    EXPECT_EQ(referringCopy.GetData(), bytes.data());
    EXPECT_EQ(referringCopy.GetTag(), 0x6A);
}

TEST(TSDescriptorBaseTest, OwnedCopyOutlivesItsSource) {
    // On the heap, so that the bytes are really freed while the descriptor is still in use.
    auto* source = new std::vector<uint8_t>{0x59, 0x00};
    const TSDescriptorBase d(source->data(), 2, true);
    delete source;
    EXPECT_EQ(d.GetTag(), 0x59);
    EXPECT_EQ(d.GetStreamKind(), 14u);
}

TEST(TSDescriptorBaseTest, ClearForgetsKindAndStoredTag) {
    TSDescriptorBase d = Make({0x7A, 0x00});
    // Clear drops the kind and the stored tag but not the bytes, so GetTag still finds 0x7A in
    // them. The empty descriptor below has no bytes and falls back to the stored tag, 0.
    d.Clear();
    EXPECT_EQ(d.GetStreamKind(), 0u);
    EXPECT_EQ(d.GetTag(), 0x7A);  // still read from the bytes
    TSDescriptorBase empty;
    empty.Clear();
    EXPECT_EQ(empty.GetTag(), 0);
}

TEST(TSDescriptorBaseTest, WritesEveryByte) {
    const std::vector<uint8_t> bytes = {0x05, 0x04, 'A', 'C', '-', '3'};
    uint8_t out[8] = {};
    SPL::BitstreamWriter writer(out, sizeof out);
    Make(bytes).Write(writer);
    // An empty descriptor adds nothing: the position stays at 6 although the buffer has room for
    // 8.
    TSDescriptorBase().Write(writer);
    EXPECT_EQ(writer.GetPosition(), 6u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), bytes);
}

}  // namespace
