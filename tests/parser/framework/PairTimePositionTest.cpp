/*
 * Checks two small value types that other code relies on. A position and time pair uses INT64_MAX
 * to mark either member as unset and counts as set only when both hold something else, whether it
 * stands alone or in an array. The stream kind codes are pinned to their numbers, so adding or
 * moving an enumerator cannot shift them unnoticed.
 */
#include "parser/framework/PairTimePosition.h"
#include "parser/framework/StreamKind.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using SPL::PairTimePosition;

TEST(PairTimePositionTest, NewPairHasBothUnset) {
    const PairTimePosition pair;
    EXPECT_EQ(pair.position, INT64_MAX);
    EXPECT_EQ(pair.time, INT64_MAX);
    EXPECT_FALSE(pair.IsSet());
}

TEST(PairTimePositionTest, SetOnlyWhenBothMembersAre) {
    struct Case {
        int64_t position;
        int64_t time;
        bool set;
    };
    // Only the exact marker value means unset: 0, negative numbers and INT64_MAX - 1 are ordinary
    // values.
    const Case cases[] = {
        {0, 0, true},
        {1000, PairTimePosition::kUnset, false},
        {PairTimePosition::kUnset, 1000, false},
        {-5, INT64_MAX - 1, true},
    };
    for (const auto& c : cases) {
        PairTimePosition pair;
        pair.position = c.position;
        pair.time = c.time;
        EXPECT_EQ(pair.IsSet(), c.set) << c.position << " " << c.time;
        // Clear has to reset both members whatever state the pair was in, including half set.
        pair.Clear();
        EXPECT_FALSE(pair.IsSet());
        EXPECT_EQ(pair.position, PairTimePosition::kUnset);
        EXPECT_EQ(pair.time, PairTimePosition::kUnset);
    }
}

TEST(PairTimePositionTest, ArrayOfPairsStartsUnset) {
    // The record has no initialiser of its own, so the unset state must come from the pair's own
    // defaults.
    struct Record {
        PairTimePosition range[2];
    } record;
    EXPECT_FALSE(record.range[0].IsSet());
    EXPECT_FALSE(record.range[1].IsSet());
}

// The codes are not contiguous: nothing is asserted for 11, 12 and 18. Substream kinds are
// numbered separately, so the same number means different things in the two sets: AC3 is 3 as a
// stream and 1 as a substream.
TEST(StreamKindTest, CodesHaveTheirFixedValues) {
    EXPECT_EQ(SPL::StreamKind_Unknown, 0u);
    EXPECT_EQ(SPL::StreamKind_MPEGVideo, 1u);
    EXPECT_EQ(SPL::StreamKind_MPEGAudio, 2u);
    EXPECT_EQ(SPL::StreamKind_AC3, 3u);
    EXPECT_EQ(SPL::StreamKind_AACADTS, 4u);
    EXPECT_EQ(SPL::StreamKind_AACLATM, 5u);
    EXPECT_EQ(SPL::StreamKind_PrivateStream1, 6u);
    EXPECT_EQ(SPL::StreamKind_PrivateStream2, 7u);
    EXPECT_EQ(SPL::StreamKind_Padding, 8u);
    EXPECT_EQ(SPL::StreamKind_MPEG4Video, 9u);
    EXPECT_EQ(SPL::StreamKind_H264, 10u);
    EXPECT_EQ(SPL::StreamKind_AES3, 13u);
    EXPECT_EQ(SPL::StreamKind_DVBSubtitles, 14u);
    EXPECT_EQ(SPL::StreamKind_MPEG4AudioSL, 15u);
    EXPECT_EQ(SPL::StreamKind_Kind16, 16u);
    EXPECT_EQ(SPL::StreamKind_VC1, 17u);
    EXPECT_EQ(SPL::StreamKind_HDMVPresentationGraphics, 19u);
    EXPECT_EQ(SPL::StreamKind_HDMVInteractiveGraphics, 20u);
    EXPECT_EQ(SPL::StreamKind_HDMVTextSubtitles, 21u);
    EXPECT_EQ(SPL::StreamKind_BluRayLPCM, 22u);
    EXPECT_EQ(SPL::StreamKind_DTS, 23u);
    EXPECT_EQ(SPL::StreamKind_DTSHD, 24u);
    EXPECT_EQ(SPL::StreamKind_MPEG4SLSections, 25u);
    EXPECT_EQ(SPL::StreamKind_MPEG4SLPES, 26u);
    EXPECT_EQ(SPL::StreamKind_Unhandled, 27u);
    // The enum's size is pinned to four bytes as well, which matters wherever it is stored or
    // passed as a 32-bit value.
    EXPECT_EQ(sizeof(SPL::E_StreamKind), 4u);
    EXPECT_EQ(SPL::SubstreamKind_AC3, 1u);
    EXPECT_EQ(SPL::SubstreamKind_LPCM, 2u);
    EXPECT_EQ(SPL::SubstreamKind_Subpicture, 3u);
    EXPECT_EQ(SPL::SubstreamKind_DTS, 4u);
}

}  // namespace
