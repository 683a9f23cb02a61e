/*
 * Checks byte buffers of two kinds behind one base type: an external one refers to the caller's
 * bytes, an internal one holds its own copy. Create picks the kind from its last argument, and the
 * kind stays fixed when Assign later brings in another buffer's contents. The tests tell a
 * reference from a copy by comparing data pointers, and compare the bytes separately. An external
 * buffer neither owns nor frees its bytes, so the caller must keep them alive as long as it is
 * used.
 */
#include "parser/framework/MemBuf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

const uint8_t kSource[] = {0x47, 0x40, 0x11, 0x10};
// Six bytes against the four of kSource, so the size alone tells whether an assignment took
// effect.
const uint8_t kOther[] = {0x0A, 0x04, 0x65, 0x6E, 0x67, 0x00};

TEST(MemBufTest, CreateChoosesReferenceOrCopy) {
    const auto external = MemBuf::Create(kSource, sizeof kSource, false);
    EXPECT_FALSE(external->IsInternal());
    EXPECT_EQ(external->GetData(), kSource);
    EXPECT_EQ(external->GetSize(), sizeof kSource);

    const auto internal = MemBuf::Create(kSource, sizeof kSource, true);
    EXPECT_TRUE(internal->IsInternal());
    EXPECT_NE(internal->GetData(), kSource);
    ASSERT_EQ(internal->GetSize(), sizeof kSource);
    EXPECT_TRUE(std::equal(kSource, kSource + sizeof kSource, internal->GetData()));
}

TEST(MemBufTest, InternalCopyOutlivesItsSource) {
    std::vector<uint8_t> source(kSource, kSource + sizeof kSource);
    const auto internal = MemBuf::Create(source.data(), static_cast<uint32_t>(source.size()), true);
    // Overwriting before releasing the storage means a buffer that still pointed at the source
    // would not see the old values.
    source.assign(source.size(), 0xEE);
    source.clear();
    source.shrink_to_fit();
    EXPECT_EQ(internal->GetData()[0], 0x47);
    EXPECT_EQ(internal->GetData()[3], 0x10);
}

TEST(MemBufTest, EmptyInternalBufferHoldsNothing) {
    // A size of 0 leaves the data pointer null even though the source pointer is valid.
    const auto internal = MemBuf::Create(kSource, 0, true);
    EXPECT_TRUE(internal->IsInternal());
    EXPECT_EQ(internal->GetData(), nullptr);
    EXPECT_EQ(internal->GetSize(), 0u);
}

TEST(MemBufTest, PlainBufferHasNoStrategy) {
    MemBuf plain;
    const auto external = MemBuf::Create(kSource, sizeof kSource, false);
    EXPECT_FALSE(plain.IsInternal());
    // A plain MemBuf takes nothing when assigned to, and gives nothing when assigned from: the
    // external buffer below keeps its reference.
    plain.Assign(*external);
    EXPECT_EQ(plain.GetData(), nullptr);
    external->Assign(plain);
    EXPECT_EQ(external->GetData(), kSource);
}

// Assign by pair of kinds: an external source lends its reference, an
// internal source gives copies only to internal targets.
TEST(MemBufTest, AssignByPairOfKinds) {
    struct Case {
        bool targetInternal;
        bool sourceInternal;
        bool expectReferenceToSource;  // target points at the source's own bytes
        bool expectSourceBytes;        // target's content equals the source's
    };
    // In the second row a reference would point into the internal source's copy and dangle once
    // that source is destroyed, so the external target keeps its old bytes and size. An internal
    // target copies from either kind.
    const Case cases[] = {
        {false, false, true, true},
        {false, true, false, false},  // the external target is left unchanged
        {true, false, false, true},
        {true, true, false, true},
    };
    for (const Case& c : cases) {
        const auto target = MemBuf::Create(kOther, sizeof kOther, c.targetInternal);
        const auto source = MemBuf::Create(kSource, sizeof kSource, c.sourceInternal);
        // Kept so that the unchanged row can show the very same pointer, not just equal bytes.
        const uint8_t* targetBefore = target->GetData();
        target->Assign(*source);
        SCOPED_TRACE(testing::Message() << "target internal " << c.targetInternal << ", source internal "
                                        << c.sourceInternal);
        EXPECT_EQ(target->IsInternal(), c.targetInternal);
        EXPECT_EQ(target->GetData() == source->GetData(), c.expectReferenceToSource);
        if (c.expectSourceBytes) {
            ASSERT_EQ(target->GetSize(), sizeof kSource);
            EXPECT_TRUE(std::equal(kSource, kSource + sizeof kSource, target->GetData()));
        } else {
            EXPECT_EQ(target->GetData(), targetBefore);
            EXPECT_EQ(target->GetSize(), sizeof kOther);
        }
    }
}

TEST(MemBufTest, InternalCopyTakenByAssignSurvivesTheSource) {
    // An internal buffer may start out empty from a null pointer and be filled later by Assign.
    const auto target = MemBuf::Create(nullptr, 0, true);
    {
        const auto source = MemBuf::Create(kSource, sizeof kSource, true);
        // The source is destroyed at the end of this scope, so the checks behind it pass only on a
        // separate copy.
        target->Assign(*source);
    }
    ASSERT_EQ(target->GetSize(), sizeof kSource);
    EXPECT_TRUE(std::equal(kSource, kSource + sizeof kSource, target->GetData()));
}

TEST(MemBufTest, AssignToItselfChangesNothing) {
    for (bool internal : {false, true}) {
        const auto buffer = MemBuf::Create(kSource, sizeof kSource, internal);
        const uint8_t* before = buffer->GetData();
        buffer->Assign(*buffer);
        // Even the internal buffer keeps its old storage. Releasing it before copying would
        // destroy the bytes about to be copied.
        EXPECT_EQ(buffer->GetData(), before);
        ASSERT_EQ(buffer->GetSize(), sizeof kSource);
        EXPECT_TRUE(std::equal(kSource, kSource + sizeof kSource, buffer->GetData()));
    }
}

TEST(MemBufTest, CopyingADescriptorKeepsTheSourceKind) {
    for (bool internal : {false, true}) {
        const auto source = MemBuf::Create(kSource, sizeof kSource, internal);
        // Passing the source's own kind makes both sides of the Assign match, so the pair that
        // leaves the target unchanged cannot occur. An external copy then shares the source's
        // pointer, while an internal one has its own.
        const auto copy = MemBuf::Create(source->GetData(), source->GetSize(), source->IsInternal());
        copy->Assign(*source);
        EXPECT_EQ(copy->IsInternal(), internal);
        EXPECT_EQ(copy->GetData() == source->GetData(), !internal);
        EXPECT_TRUE(std::equal(kSource, kSource + sizeof kSource, copy->GetData()));
    }
}

TEST(MemBufTest, InternalSetDataReplacesTheCopy) {
    IntMemBuf buffer(kSource, sizeof kSource);
    buffer.SetData(kOther, sizeof kOther);
    ASSERT_EQ(buffer.GetSize(), sizeof kOther);
    EXPECT_TRUE(std::equal(kOther, kOther + sizeof kOther, buffer.GetData()));
    // A source inside the current copy is still readable while it is copied.
    buffer.SetData(buffer.GetData() + 2, 3);
    ASSERT_EQ(buffer.GetSize(), 3u);
    // The range began at offset 2 of the previous contents, where kOther holds 0x65.
    EXPECT_EQ(buffer.GetData()[0], 0x65);
    // Null with size 0 empties the buffer again, leaving a null data pointer.
    buffer.SetData(nullptr, 0);
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetSize(), 0u);
}

TEST(MemBufTest, DestroyingAnExternalBufferLeavesItsBytes) {
    // The buffer lives only inside the braces below, so its destructor has run before the bytes
    // are compared.
    std::vector<uint8_t> bytes(kSource, kSource + sizeof kSource);
    { ExtMemBuf external(bytes.data(), static_cast<uint32_t>(bytes.size())); }
    EXPECT_EQ(bytes, std::vector<uint8_t>(kSource, kSource + sizeof kSource));
}

}  // namespace
