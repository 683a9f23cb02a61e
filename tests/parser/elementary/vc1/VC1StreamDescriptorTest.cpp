/*
 * Checks how VC1StreamDescriptor recognises a VC-1 stream in a plain buffer. Detect looks for a
 * sequence layer, then an entry point, then a picture, and succeeds once it has all three in that
 * order. The parsed records stay in the descriptor together with a copy of the sequence layer and
 * entry point bytes. GetResumePosition points into the caller's buffer and tells where to
 * continue, so it is meaningful only while that buffer lives.
 */
#include "parser/elementary/vc1/VC1StreamDescriptor.h"

#include "tests/parser/elementary/vc1/VC1Builder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using SPL_VC1::VC1StreamDescriptor;
using StreamFixture::Bytes;
using StreamFixture::Size;
using VC1Fixture::Sequence;

TEST(VC1StreamDescriptorTest, DetectsAnAdvancedProfileStream) {
    const Sequence s = VC1Fixture::FullSequence();
    const std::vector<uint8_t> head =
        StreamFixture::Concat({VC1Fixture::SequenceHeader(s), VC1Fixture::EntryPointHeader(VC1Fixture::EntryFor(s))});
    // The filler puts the sequence layer at offset 250, so a resume position of 250 shows that it
    // points at the header found and not at the start of the buffer.
    const std::vector<uint8_t> bytes = StreamFixture::Concat({StreamFixture::Filler(250), VC1Fixture::Stream(s)});
    VC1StreamDescriptor detector;
    ASSERT_TRUE(detector.Detect(bytes.data(), Size(bytes)));
    EXPECT_TRUE(detector.IsDetected());
    EXPECT_EQ(detector.GetSequenceLayer().GetCodedHeight(), 1080u);
    EXPECT_EQ(detector.GetSequenceLayer().GetAvgTimePerFrame(), 417083u);
    EXPECT_TRUE(detector.GetEntryPoint().IsValid());
    // The entry point carries one fullness value per leaky bucket of the sequence layer, so
    // reading index 1 depends on the two buckets parsed before it.
    EXPECT_EQ(detector.GetEntryPoint().HRD_FULL[1], 0x80);
    EXPECT_EQ(detector.GetPictureLayer().pictureType, SPL_VC1::VC1HdrPictureLayer::kPictureI);
    // The kept bytes: sequence layer and entry point.
    EXPECT_EQ(Bytes(detector), head);
    EXPECT_EQ(detector.GetResumePosition(), bytes.data() + 250);
}

TEST(VC1StreamDescriptorTest, DetectsAMainProfileStreamWithAnEntryPoint) {
    const std::vector<uint8_t> bytes = VC1Fixture::SimpleMainStream(VC1Fixture::SimpleMain());
    VC1StreamDescriptor detector;
    ASSERT_TRUE(detector.Detect(bytes.data(), Size(bytes)));
    EXPECT_EQ(detector.GetSequenceLayer().PROFILE, 1);
    EXPECT_EQ(detector.GetPictureLayer().pictureType, SPL_VC1::VC1HdrPictureLayer::kPictureI);
}

TEST(VC1StreamDescriptorTest, WhatEachIncompleteBufferGives) {
    const Sequence s;
    const std::vector<uint8_t> seq = VC1Fixture::SequenceHeader(s);
    const std::vector<uint8_t> entry = VC1Fixture::EntryPointHeader(VC1Fixture::EntryPoint());
    const std::vector<uint8_t> picture = VC1Fixture::Coded(VC1Fixture::Picture(), s);
    const std::vector<uint8_t> other = StreamFixture::StartCodeWith(0x1B, {{0x55, 8}});  // user data
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool detected;
        std::vector<uint8_t> copy;
    };
    // The copy is taken only when another start code follows the entry point, because that marks
    // where the entry point ends. It can therefore be filled although detection fails for lack of
    // a picture. An entry point or picture ahead of the sequence layer counts for nothing, and a
    // picture straight after the sequence layer does not stand in for the entry point.
    const Case cases[] = {
        {"sequence layer only", StreamFixture::Concat({seq, StreamFixture::Filler(60)}), false, {}},
        {"sequence and entry point, no start code after",
         StreamFixture::Concat({seq, entry, StreamFixture::Filler(60)}),
         false,
         {}},
        {"sequence and entry point, then other data",
         StreamFixture::Concat({seq, entry, other, StreamFixture::Filler(60)}), false,
         StreamFixture::Concat({seq, entry})},
        {"entry point and picture before the sequence",
         StreamFixture::Concat({entry, picture, seq, entry, other, picture}), true,
         StreamFixture::Concat({seq, entry})},
        {"a picture without an entry point", StreamFixture::Concat({seq, picture, picture}), false, {}},
    };
    for (const Case& c : cases) {
        // A new detector for each case keeps the records and bytes of one case out of the next.
        VC1StreamDescriptor detector;
        EXPECT_EQ(detector.Detect(c.bytes.data(), Size(c.bytes)), c.detected) << c.what;
        EXPECT_EQ(detector.IsDetected(), c.detected) << c.what;
        EXPECT_EQ(Bytes(detector), c.copy) << c.what;
    }
}

TEST(VC1StreamDescriptorTest, ARefusedSequenceLayerIsPassedOver) {
    Sequence bad;
    bad.colordiff = 2;
    const std::vector<uint8_t> first = VC1Fixture::Stream(bad);
    // The first stream also has an entry point and pictures, but with its sequence layer refused
    // they must not complete a detection. The resume position then belongs to the second stream.
    const std::vector<uint8_t> bytes = StreamFixture::Concat({first, VC1Fixture::Stream(Sequence())});
    VC1StreamDescriptor detector;
    ASSERT_TRUE(detector.Detect(bytes.data(), Size(bytes)));
    EXPECT_EQ(detector.GetSequenceLayer().COLORDIFF_FORMAT, 1);
    EXPECT_EQ(detector.GetResumePosition(), bytes.data() + first.size());
}

TEST(VC1StreamDescriptorTest, ResumePositionWithoutASequenceLayer) {
    const std::vector<uint8_t> small = StreamFixture::Filler(100);
    const std::vector<uint8_t> large = StreamFixture::Filler(4000);
    VC1StreamDescriptor detector;
    EXPECT_FALSE(detector.Detect(small.data(), Size(small)));
    // With no sequence layer found, the last 100 bytes are to be looked at again: 4000 - 100 =
    // 3900 below, and here the whole buffer, as it is just 100 bytes long.
    EXPECT_EQ(detector.GetResumePosition(), small.data());
    EXPECT_FALSE(detector.Detect(large.data(), Size(large)));
    EXPECT_EQ(detector.GetResumePosition(), large.data() + 3900);
    EXPECT_FALSE(detector.Detect(large.data(), 0));
    EXPECT_FALSE(detector.Detect(nullptr, 4000));
    // A null buffer also replaces the position left by the earlier calls, so nothing points into
    // large any more.
    EXPECT_EQ(detector.GetResumePosition(), nullptr);
}

TEST(VC1StreamDescriptorTest, CopiesTakeDataAndRecordsButNoResumePosition) {
    const std::vector<uint8_t> bytes = VC1Fixture::Stream(VC1Fixture::FullSequence());
    VC1StreamDescriptor detector;
    ASSERT_TRUE(detector.Detect(bytes.data(), Size(bytes)));
    const VC1StreamDescriptor copy(detector);
    EXPECT_TRUE(copy.IsDetected());
    EXPECT_EQ(Bytes(copy), Bytes(detector));
    EXPECT_EQ(copy.GetSequenceLayer().HRD_RATE[1], 0x3E80);
    EXPECT_TRUE(copy.GetEntryPoint().IsValid());
    EXPECT_TRUE(copy.GetPictureLayer().IsValid());
    // The position refers to the buffer given to the original's Detect, so neither the copy
    // constructor nor the assignment hands it on.
    EXPECT_EQ(copy.GetResumePosition(), nullptr);
    VC1StreamDescriptor assigned;
    assigned = detector;
    EXPECT_TRUE(assigned.IsDetected());
    EXPECT_EQ(assigned.GetSequenceLayer().GetAvgTimePerFrame(), 417083u);
    EXPECT_EQ(assigned.GetResumePosition(), nullptr);
}

}  // namespace
