// Object descriptors and the initial object descriptor of a PMT: their ES
// descriptors, identifiers, bounds, merge and write-back.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "parser/containers/mpeg4/MPEG4DescriptorIOD.h"
#include "parser/containers/mpeg4/MPEG4DescriptorOD.h"
#include "tests/parser/containers/mpeg4/MPEG4TestBytes.h"

namespace {

using MPEG4Test::Bytes;
using SPL_MPEG4::MPEG4DescriptorES;
using SPL_MPEG4::MPEG4DescriptorIOD;
using SPL_MPEG4::MPEG4DescriptorOD;

// Runs object descriptors and initial object descriptors through the same ParseExact template,
// then checks identifiers, the list of ES descriptors and the bytes written back. AACES, AVCES and
// ODStreamES build the streams, which the tests nest in an OD or IOD frame. An IOD has two frames,
// an outer one with its own length and label bytes and an inner one with its own size, and both
// bound what is read. Several tests parse into an object that was used before, so Parse has to
// replace the earlier contents.
template <typename T>
bool ParseExact(T& d, const Bytes& bytes, uint32_t& consumed) {
    // Sized to the input with no slack, so that reading one byte too many goes outside the block.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return d.Parse(copy.get(), static_cast<uint32_t>(bytes.size()), consumed);
}

// The identifier is a parameter because merging matches streams by ES_ID, and the merge test gives
// one identifier to different kinds of stream.
Bytes AACES(uint16_t id = 0x0101) {
    return MPEG4Test::ES(id, MPEG4Test::Join({MPEG4Test::AACDecoderConfig(), MPEG4Test::kSLConfigPredefined2}));
}
Bytes AVCES(uint16_t id = 0x0201) {
    return MPEG4Test::ES(id, MPEG4Test::Join({MPEG4Test::AVCDecoderConfig(), MPEG4Test::kSLConfigExplicit}));
}
// The ES descriptor of an object descriptor stream.
Bytes ODStreamES(uint16_t id = 0x0065) {
    // The empty last argument leaves the decoder configuration without decoder-specific
    // information; the stream is told apart by its type 1.
    return MPEG4Test::ES(id, MPEG4Test::Join({MPEG4Test::DecoderConfig(0x01, 1, {}), MPEG4Test::kSLConfigPredefined2}));
}

TEST(MPEG4DescriptorODTest, CollectsItsESDescriptors) {
    // The unknown descriptor stands between the two streams, so finding the second one shows that
    // it was stepped over by its size.
    const Bytes bytes = MPEG4Test::OD(0x0005, MPEG4Test::Join({AACES(), {0x0A, 0x01, 0x00}, AVCES()}));
    MPEG4DescriptorOD od;
    uint32_t consumed = 0;
    ASSERT_TRUE(ParseExact(od, bytes, consumed));
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_TRUE(od.IsValid());
    EXPECT_EQ(od.ObjectDescriptorID, 5);
    EXPECT_EQ(od.URL_Flag, 0);
    ASSERT_EQ(od.GetESDescriptorCount(), 2u);
    EXPECT_EQ(od.GetESDescriptor(0).ES_ID, 0x0101);
    EXPECT_EQ(od.GetESDescriptor(0).decoderConfig.streamType, 5);
    EXPECT_EQ(od.GetESDescriptor(1).ES_ID, 0x0201);
    EXPECT_EQ(od.GetESDescriptor(1).decoderConfig.decoderSpecificInfo.avc.GetSequenceParameterSet(0),
              MPEG4Test::kSPS);
    // The address is compared, not the contents: the lookup has to return the stored element
    // itself and not a duplicate.
    EXPECT_EQ(od.FindESDescriptor(0x0201), &od.GetESDescriptor(1));
    EXPECT_EQ(od.FindESDescriptor(0x0301), nullptr);
    // Written back: the unknown descriptor is not kept, the rest is as laid.
    EXPECT_EQ(MPEG4Test::Written(od), MPEG4Test::OD(0x0005, MPEG4Test::Join({AACES(), AVCES()})));
}

TEST(MPEG4DescriptorODTest, IdentifierIsTenBits) {
    // 0xFF 0xDF is ten one bits, a zero for URL_Flag and five more ones. Those last five belong to
    // no field checked here, yet they have to be ones again when written.
    const Bytes bytes = {0x01, 0x02, 0xFF, 0xDF};
    MPEG4DescriptorOD od;
    uint32_t consumed = 0;
    ASSERT_TRUE(ParseExact(od, bytes, consumed));
    EXPECT_EQ(od.ObjectDescriptorID, 0x3FF);
    EXPECT_EQ(od.URL_Flag, 0);
    EXPECT_EQ(MPEG4Test::Written(od), bytes);
}

TEST(MPEG4DescriptorODTest, URLIsReadAndWritten) {
    // 0x00 0x7F splits into 0000000001, 1 and 11111: identifier 1 with URL_Flag set, so the next
    // byte is the URL length.
    const Bytes bytes = {0x01, 0x06, 0x00, 0x7F, 0x03, 'x', 'y', 'z'};
    MPEG4DescriptorOD od;
    uint32_t consumed = 0;
    ASSERT_TRUE(ParseExact(od, bytes, consumed));
    EXPECT_EQ(od.ObjectDescriptorID, 1);
    EXPECT_EQ(od.URL_Flag, 1);
    EXPECT_EQ(od.URLstring, (Bytes{'x', 'y', 'z'}));
    EXPECT_EQ(MPEG4Test::Written(od), bytes);

    // The URL length says three, but the content ends after one character.
    const Bytes tooLong = {0x01, 0x04, 0x00, 0x7F, 0x03, 'x'};
    MPEG4DescriptorOD bad;
    EXPECT_FALSE(ParseExact(bad, tooLong, consumed));
    EXPECT_FALSE(bad.IsValid());
}

TEST(MPEG4DescriptorODTest, RefusedAndCut) {
    MPEG4DescriptorOD od;
    uint32_t consumed = 0;
    // In turn: the tag of an ES descriptor, a second identifier byte that was not given, and one
    // that was given but lies outside the claimed size of 1.
    EXPECT_FALSE(ParseExact(od, {0x03, 0x02, 0x00, 0x5F}, consumed));
    EXPECT_FALSE(ParseExact(od, {0x01, 0x02, 0x00}, consumed));
    EXPECT_FALSE(ParseExact(od, {0x01, 0x01, 0x00, 0x5F}, consumed));
    // The claimed length, two header bytes plus one, is reported even though the parse failed.
    EXPECT_EQ(consumed, 3u);

    // Claimed long, cut by the bytes given (the second ES descriptor's SL
    // configuration is missing): what is there is read within the bytes.
    Bytes bytes = MPEG4Test::OD(2, MPEG4Test::Join({AACES(), AVCES()}));
    const size_t cut = MPEG4Test::kSLConfigExplicit.size();
    bytes.resize(bytes.size() - cut);
    ASSERT_TRUE(ParseExact(od, bytes, consumed));
    // The vector is already shortened, so adding the cut gives back the claimed length, which
    // consumed follows.
    EXPECT_EQ(consumed, bytes.size() + cut);
    ASSERT_EQ(od.GetESDescriptorCount(), 2u);
    EXPECT_TRUE(od.GetESDescriptor(0).slConfig.IsValid());
    EXPECT_TRUE(od.GetESDescriptor(1).decoderConfig.decoderSpecificInfo.avc.IsPresent());
    // The inner ES descriptor claims more than is left as well, so the limit of the outer one has
    // to be passed down to it.
    EXPECT_FALSE(od.GetESDescriptor(1).slConfig.IsValid());
}

TEST(MPEG4DescriptorODTest, MergeReplacesKnownAndAppendsNew) {
    MPEG4DescriptorOD od, update;
    uint32_t consumed = 0;
    ASSERT_TRUE(ParseExact(od, MPEG4Test::OD(1, MPEG4Test::Join({AACES(0x10), AVCES(0x20)})), consumed));
    // 0x20 now an AAC stream, 0x30 new.
    ASSERT_TRUE(ParseExact(update, MPEG4Test::OD(1, MPEG4Test::Join({AACES(0x20), AVCES(0x30)})), consumed));
    // Streams are matched by ES_ID. 0x20 is replaced in its place, 0x30 goes to the end, and 0x10
    // stays although the update does not mention it: a merge removes nothing.
    od.MergeESDescriptors(update);
    ASSERT_EQ(od.GetESDescriptorCount(), 3u);
    EXPECT_EQ(od.GetESDescriptor(0).ES_ID, 0x10);
    EXPECT_EQ(od.GetESDescriptor(1).ES_ID, 0x20);
    EXPECT_EQ(od.GetESDescriptor(1).decoderConfig.streamType, 5);
    EXPECT_EQ(od.GetESDescriptor(2).ES_ID, 0x30);
}

TEST(MPEG4DescriptorODTest, CopyIsDeepAndResetEmpties) {
    MPEG4DescriptorOD od;
    uint32_t consumed = 0;
    ASSERT_TRUE(ParseExact(od, MPEG4Test::OD(4, MPEG4Test::Join({AACES(), AVCES()})), consumed));
    // Copy construction and assignment are separate operations, so both are made before the source
    // is reset and both are checked after it.
    MPEG4DescriptorOD copy(od);
    MPEG4DescriptorOD assigned;
    assigned = od;
    od.Reset();
    EXPECT_FALSE(od.IsValid());
    EXPECT_EQ(od.GetESDescriptorCount(), 0u);
    EXPECT_EQ(od.ObjectDescriptorID, 0);
    for (const MPEG4DescriptorOD* c : {&copy, &assigned}) {
        EXPECT_TRUE(c->IsValid());
        EXPECT_EQ(c->ObjectDescriptorID, 4);
        ASSERT_EQ(c->GetESDescriptorCount(), 2u);
        EXPECT_TRUE(c->GetESDescriptor(1).decoderConfig.decoderSpecificInfo.avc.IsPresent());
    }
}

TEST(MPEG4DescriptorIODTest, ReadsTheInitialObjectDescriptor) {
    // The object descriptor stream comes first and the AAC stream second; the index checks below
    // rely on that order.
    const Bytes bytes = MPEG4Test::IOD(MPEG4Test::Join({ODStreamES(), AACES()}));
    MPEG4DescriptorIOD iod;
    uint32_t consumed = 0;
    ASSERT_TRUE(ParseExact(iod, bytes, consumed));
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(iod.Scope_of_IOD_label, 0x10);
    EXPECT_EQ(iod.IOD_label, 0x01);
    EXPECT_EQ(iod.ObjectDescriptorID, 1);
    EXPECT_EQ(iod.URL_Flag, 0);
    EXPECT_EQ(iod.includeInlineProfileLevelFlag, 1);
    EXPECT_EQ(iod.ODProfileLevelIndication, 0xFF);
    EXPECT_EQ(iod.sceneProfileLevelIndication, 0xFF);
    EXPECT_EQ(iod.audioProfileLevelIndication, 0xFE);
    EXPECT_EQ(iod.visualProfileLevelIndication, 0xFE);
    EXPECT_EQ(iod.graphicsProfileLevelIndication, 0xFF);
    ASSERT_EQ(iod.GetESDescriptorCount(), 2u);
    const MPEG4DescriptorES* od = iod.FindESDescriptor(0x0065);
    ASSERT_NE(od, nullptr);
    EXPECT_EQ(od->decoderConfig.streamType, 1);
    EXPECT_EQ(od->slConfig.predefined, 2);
    EXPECT_EQ(iod.FindESDescriptor(0x0101), &iod.GetESDescriptor(1));
    EXPECT_EQ(iod.FindESDescriptor(0x0999), nullptr);
    EXPECT_EQ(MPEG4Test::Written(iod), bytes);
}

TEST(MPEG4DescriptorIODTest, OnlyItsOwnBytesAreWalked) {
    // The rest of the program loop behind the descriptor holds an ES
    // descriptor that is none of the IOD's.
    const Bytes iodBytes = MPEG4Test::IOD(ODStreamES());
    // Unlike the cut inputs, this one is longer than the descriptor: consumed must stop at the end
    // of the IOD, where the next descriptor of the loop begins.
    const Bytes loop = MPEG4Test::Join({iodBytes, AACES()});
    MPEG4DescriptorIOD iod;
    uint32_t consumed = 0;
    ASSERT_TRUE(ParseExact(iod, loop, consumed));
    EXPECT_EQ(consumed, iodBytes.size());
    ASSERT_EQ(iod.GetESDescriptorCount(), 1u);
    EXPECT_EQ(iod.GetESDescriptor(0).ES_ID, 0x0065);

    // The InitialObjectDescriptor's own size bounds the walk inside it.
    Bytes inner = iodBytes;
    // Index 5 is the inner size, behind the outer tag and length, two label bytes and the inner
    // tag. 7 is two bytes of identifier and flags plus five profile bytes, which leaves the ES
    // descriptor outside.
    inner[5] = 7;  // only the fixed fields and the profiles
    ASSERT_TRUE(ParseExact(iod, inner, consumed));
    // The same object held one ES descriptor from the parse above, so a count of 0 also shows that
    // Parse drops the old list.
    EXPECT_EQ(iod.GetESDescriptorCount(), 0u);
}

TEST(MPEG4DescriptorIODTest, FixedBytesMustBeThere) {
    const Bytes good = MPEG4Test::IOD({});
    // The fixed part can be cut at three levels: by the bytes given, by the outer length, or by an
    // inner size of 3 whose profile bytes are present but lie outside it. 0x5F clears URL_Flag, so
    // all five profile bytes are required; 0x7F sets it and asks for a URL length and that many
    // characters instead.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"wrong tag", {0x1E, 0x02, 0x00, 0x00}},
        {"no InitialObjectDescriptor", {0x1D, 0x02, 0x10, 0x01}},
        {"wrong inner tag", {0x1D, 0x09, 0x10, 0x01, 0x03, 0x07, 0x00, 0x5F, 0xFF, 0xFF, 0xFE}},
        {"profiles cut by the bytes given", Bytes(good.begin(), good.end() - 1)},
        {"profiles cut by the descriptor length", MPEG4Test::FramedMPEG2(0x1D, Bytes(good.begin() + 2, good.end() - 2))},
        {"inner size too small", {0x1D, 0x0B, 0x10, 0x01, 0x02, 0x03, 0x00, 0x5F, 0xFF, 0xFF, 0xFE, 0xFE, 0xFF}},
        {"URL cut", {0x1D, 0x07, 0x10, 0x01, 0x02, 0x03, 0x00, 0x7F, 0x05}},
    };
    for (const auto& c : cases) {
        MPEG4DescriptorIOD iod;
        uint32_t consumed = 0;
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size()]);
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        EXPECT_FALSE(iod.Parse(exact.get(), static_cast<uint32_t>(c.bytes.size()), consumed)) << c.what;
    }
}

TEST(MPEG4DescriptorIODTest, URLReplacesTheProfiles) {
    // With 0x7F the URL flag is set, and the ES descriptor starts right behind the two URL
    // characters. Reading profiles here would swallow its first five bytes.
    const Bytes bytes = MPEG4Test::FramedMPEG2(
        0x1D, MPEG4Test::Join({{0x10, 0x01}, MPEG4Test::Framed(0x02, MPEG4Test::Join({{0x00, 0x7F, 0x02, 'u', 'v'},
                                                                                      ODStreamES()}))}));
    MPEG4DescriptorIOD iod;
    uint32_t consumed = 0;
    ASSERT_TRUE(ParseExact(iod, bytes, consumed));
    EXPECT_EQ(iod.URL_Flag, 1);
    EXPECT_EQ(iod.URLstring, (Bytes{'u', 'v'}));
    // No profile byte was read, so the field keeps its initial 0.
    EXPECT_EQ(iod.ODProfileLevelIndication, 0);
    ASSERT_EQ(iod.GetESDescriptorCount(), 1u);
    // The writer has to make the same choice as the parser and leave the profiles out when there
    // is a URL.
    EXPECT_EQ(MPEG4Test::Written(iod), bytes);
}

TEST(MPEG4DescriptorIODTest, CopyIsDeep) {
    MPEG4DescriptorIOD iod;
    uint32_t consumed = 0;
    ASSERT_TRUE(ParseExact(iod, MPEG4Test::IOD(MPEG4Test::Join({ODStreamES(), AVCES()})), consumed));
    const MPEG4DescriptorIOD copy(iod);
    // Emptying the source list must not reach the copy, whose streams and nested AVC record are
    // checked afterwards.
    iod.ClearESDescriptors();
    EXPECT_EQ(iod.GetESDescriptorCount(), 0u);
    ASSERT_EQ(copy.GetESDescriptorCount(), 2u);
    EXPECT_TRUE(copy.GetESDescriptor(1).decoderConfig.decoderSpecificInfo.avc.IsPresent());
}

}  // namespace
