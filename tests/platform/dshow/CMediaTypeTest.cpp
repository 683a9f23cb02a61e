/*
 * Checks CMediaType and the functions that create, copy and free a plain AM_MEDIA_TYPE. The main
 * concern is ownership: a copy has its own format block and its own reference on pUnk.
 * VideoWithFormat builds fully specified types for the comparisons, Token makes the references
 * countable, and teardown compares the number of live objects with the number at the start.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/DShow.h"
#include "platform/com/CUnknown.h"

namespace {

class Token : public CUnknown {
public:
    Token() : CUnknown("Token", nullptr) {}
    ULONG Count() const { return RefCount(); }
};

// Sets major type, subtype and format type and fills the whole block with one byte value, so two
// calls with equal arguments give equal types.
CMediaType VideoWithFormat(BYTE fill, ULONG length) {
    CMediaType type(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_MPEG2_VIDEO);
    type.SetFormatType(&FORMAT_MPEG2Video);
    BYTE* block = type.AllocFormatBuffer(length);
    std::memset(block, fill, length);
    return type;
}

class CMediaTypeTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(CUnknown::LiveObjectCount(), liveAtStart_); }
    // Taken while the fixture is constructed, before the test body can create objects.
    LONG liveAtStart_ = CUnknown::LiveObjectCount();
};

TEST_F(CMediaTypeTest, DefaultsAreFixedSizeOneWithoutFormat) {
    CMediaType type;
    EXPECT_FALSE(type.IsValid());
    EXPECT_TRUE(type.IsFixedSize());
    EXPECT_EQ(type.GetSampleSize(), 1u);
    EXPECT_FALSE(type.IsTemporalCompressed());
    EXPECT_EQ(type.FormatLength(), 0u);
    EXPECT_EQ(type.Format(), nullptr);
    EXPECT_EQ(type.pUnk, nullptr);
    EXPECT_TRUE(type.IsPartiallySpecified());

    // A sample size of zero stands for variable size; other values make the type fixed again.
    type.SetSampleSize(0);
    EXPECT_FALSE(type.IsFixedSize());
    EXPECT_EQ(type.GetSampleSize(), 0u);
    type.SetSampleSize(65535);
    EXPECT_TRUE(type.IsFixedSize());
    EXPECT_EQ(type.GetSampleSize(), 65535u);
}

TEST_F(CMediaTypeTest, CopiesOwnTheirFormatBlock) {
    CMediaType original = VideoWithFormat(0x11, 136);
    CMediaType copy(original);
    EXPECT_TRUE(copy == original);
    // Equal contents at different addresses. Changing one byte of the copy then has to break the
    // equality, which a shared block would not show.
    ASSERT_NE(copy.Format(), original.Format());
    copy.Format()[0] = 0x22;
    EXPECT_TRUE(copy != original);

    CMediaType assigned;
    assigned = original;
    EXPECT_TRUE(assigned == original);
    // Goes through a reference so that both sides of the assignment are the same object.
    const CMediaType& self = assigned;
    assigned = self;  // self-assignment keeps the block
    EXPECT_TRUE(assigned == original);

    AM_MEDIA_TYPE* bare = CreateMediaType(&original);
    ASSERT_NE(bare, nullptr);
    EXPECT_NE(bare->pbFormat, original.pbFormat);
    EXPECT_EQ(bare->cbFormat, 136u);
    EXPECT_TRUE(CMediaType(*bare) == original);
    DeleteMediaType(bare);
    DeleteMediaType(nullptr);
}

TEST_F(CMediaTypeTest, EqualityComparesGuidsAndFormatBytes) {
    // Eight bytes of value 1. Index 7 in the last case is the final byte, so the comparison has to
    // run to the end of the block.
    const CMediaType a = VideoWithFormat(1, 8);
    struct Case {
        const char* what;
        void (*change)(CMediaType&);
    };
    const Case cases[] = {
        {"major type", [](CMediaType& t) { t.SetType(&MEDIATYPE_Audio); }},
        {"subtype", [](CMediaType& t) { t.SetSubtype(&MEDIASUBTYPE_MPEG1Video); }},
        {"format type", [](CMediaType& t) { t.SetFormatType(&FORMAT_VideoInfo2); }},
        {"format length", [](CMediaType& t) { t.ReallocFormatBuffer(9); }},
        {"format byte", [](CMediaType& t) { t.Format()[7] = 2; }},
    };
    for (const Case& c : cases) {
        CMediaType b = a;
        c.change(b);
        EXPECT_FALSE(a == b) << c.what;
    }
    CMediaType sameButSize = a;
    sameButSize.SetSampleSize(0);
    EXPECT_TRUE(a == sameButSize);  // sample size is not part of the identity
}

TEST_F(CMediaTypeTest, FormatBuffersReallocateKeepingTheSharedBytes) {
    CMediaType type;
    const BYTE bytes[] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(type.SetFormat(bytes, 5));
    EXPECT_EQ(type.FormatLength(), 5u);
    // Asking for the length it already has keeps the existing block.
    BYTE* same = type.AllocFormatBuffer(5);
    EXPECT_EQ(same, type.Format());
    // Growing from 5 to 8 keeps the five old bytes; the three new ones are left unchecked.
    // Shrinking to 2 keeps the first two.
    BYTE* grown = type.ReallocFormatBuffer(8);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, bytes, 5), 0);
    BYTE* shrunk = type.ReallocFormatBuffer(2);
    EXPECT_EQ(shrunk[0], 1);
    EXPECT_EQ(shrunk[1], 2);
    type.ResetFormatBuffer();
    EXPECT_EQ(type.FormatLength(), 0u);
    EXPECT_EQ(type.Format(), nullptr);
}

TEST_F(CMediaTypeTest, PartialMatchIgnoresWhatThePartialTypeLeavesOpen) {
    const CMediaType full = VideoWithFormat(3, 4);
    CMediaType partial;
    // An empty partial type leaves everything open and so matches.
    EXPECT_TRUE(full.MatchesPartial(&partial));
    partial.SetType(&MEDIATYPE_Video);
    EXPECT_TRUE(full.MatchesPartial(&partial));
    partial.SetSubtype(&MEDIASUBTYPE_MPEG1Video);
    EXPECT_FALSE(full.MatchesPartial(&partial));
    partial.SetSubtype(&MEDIASUBTYPE_MPEG2_VIDEO);
    partial.SetFormatType(&FORMAT_MPEG2Video);
    EXPECT_FALSE(full.MatchesPartial(&partial));  // the format block must then match too
    // The same four bytes of value 3 that VideoWithFormat put into full.
    const BYTE same[] = {3, 3, 3, 3};
    partial.SetFormat(same, 4);
    EXPECT_TRUE(full.MatchesPartial(&partial));
    EXPECT_FALSE(full.IsPartiallySpecified());
}

TEST_F(CMediaTypeTest, ReferenceOnPUnkFollowsTheCopies) {
    auto* token = new Token;
    token->NonDelegatingAddRef();
    {
        CMediaType type;
        type.pUnk = token->NonDelegatingUnknown();
        // Writing pUnk directly takes no reference, so it is added by hand; the destructor of type
        // gives it back.
        type.pUnk->AddRef();
        EXPECT_EQ(token->Count(), 2u);
        CMediaType copy = type;
        EXPECT_EQ(token->Count(), 3u);
        AM_MEDIA_TYPE bare{};
        ASSERT_EQ(CopyMediaType(&bare, &copy), S_OK);
        EXPECT_EQ(token->Count(), 4u);
        // Releases what the structure owns but not the structure itself, which lives on the stack.
        FreeMediaType(bare);
        EXPECT_EQ(bare.pUnk, nullptr);
        EXPECT_EQ(token->Count(), 3u);
    }
    // The destructors of type and copy dropped one reference each, from 3 to 1.
    EXPECT_EQ(token->Count(), 1u);
    token->NonDelegatingRelease();
}

}  // namespace
