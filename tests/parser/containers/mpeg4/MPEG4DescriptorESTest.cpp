// ES descriptors: optional fields, sub-descriptors, bounds and write-back.
#include "parser/containers/mpeg4/MPEG4DescriptorES.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tests/parser/containers/mpeg4/MPEG4TestBytes.h"

namespace {

using MPEG4Test::Bytes;
using SPL_MPEG4::MPEG4DescriptorES;

// Parses hand-laid ES descriptors and checks the fields, the number of bytes reported as consumed
// and the bytes written back. ParseExact is the way into the parser; Parsed wraps it for input
// that must succeed and be used up, while refusals and truncations call it directly. AACES gives
// the well-formed descriptor that several tests start from and then alter. Two lengths are kept
// apart: the size a descriptor claims, which sets consumed, and the bytes given, which bound what
// may be read.
bool ParseExact(MPEG4DescriptorES& es, const Bytes& bytes, uint32_t& consumed) {
    // The heap block is exactly as long as the input, so a read past the end leaves the allocation
    // and a memory checker can report it; a larger buffer would hide it.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return es.Parse(copy.get(), static_cast<uint32_t>(bytes.size()), consumed);
}

// A function returning a value cannot use ASSERT_*, so a failed parse is recorded and the test
// goes on with whatever was read. Input whose claimed size differs from its length fails here too.
MPEG4DescriptorES Parsed(const Bytes& bytes) {
    MPEG4DescriptorES es;
    uint32_t consumed = 0;
    EXPECT_TRUE(ParseExact(es, bytes, consumed));
    EXPECT_EQ(consumed, bytes.size());
    return es;
}

// Tests below patch or move the byte at index 1 as the whole size field, so the content has to
// stay under 128 bytes.
Bytes AACES() {
    return MPEG4Test::ES(0x0101, MPEG4Test::Join({MPEG4Test::AACDecoderConfig(), MPEG4Test::kSLConfigPredefined2}));
}

TEST(MPEG4DescriptorESTest, ReadsItsConfigurations) {
    const MPEG4DescriptorES es = Parsed(AACES());
    EXPECT_TRUE(es.IsValid());
    EXPECT_EQ(es.ES_ID, 0x0101);
    EXPECT_EQ(es.streamDependenceFlag, 0);
    EXPECT_EQ(es.URL_Flag, 0);
    EXPECT_EQ(es.OCRstreamFlag, 0);
    EXPECT_EQ(es.streamPriority, 0);
    ASSERT_TRUE(es.decoderConfig.IsValid());
    EXPECT_EQ(es.decoderConfig.streamType, 5);
    EXPECT_EQ(es.decoderConfig.decoderSpecificInfo.audio.samplingFrequency, 44100u);
    ASSERT_TRUE(es.slConfig.IsValid());
    EXPECT_EQ(es.slConfig.predefined, 2);
    // The predefined SL configuration is three bytes long: tag, size and the value 2. This flag is
    // therefore not in the input and has to be derived from that value.
    EXPECT_EQ(es.slConfig.useTimeStampsFlag, 1);
}

TEST(MPEG4DescriptorESTest, OptionalFieldsComeBeforeTheSubDescriptors) {
    // streamDependenceFlag, URL_Flag and OCRstreamFlag, priority 7.
    const Bytes content = MPEG4Test::Join({{0x00, 0x21, 0xE7, 0x00, 0x20, 0x03, 'a', '/', 'b', 0x00, 0x30},
                                           MPEG4Test::kSLConfigExplicit});
    const MPEG4DescriptorES es = Parsed(MPEG4Test::Framed(0x03, content));
    EXPECT_EQ(es.ES_ID, 0x21);
    EXPECT_EQ(es.streamDependenceFlag, 1);
    EXPECT_EQ(es.URL_Flag, 1);
    EXPECT_EQ(es.OCRstreamFlag, 1);
    EXPECT_EQ(es.streamPriority, 7);
    EXPECT_EQ(es.dependsOn_ES_ID, 0x20);
    EXPECT_EQ(es.URLstring, (Bytes{'a', '/', 'b'}));
    EXPECT_EQ(es.OCR_ES_Id, 0x30);
    ASSERT_TRUE(es.slConfig.IsValid());
    EXPECT_EQ(es.slConfig.timeStampResolution, 90000u);
    EXPECT_EQ(es.slConfig.timeStampLength, 33);

    // Without URL the sub-descriptors start at byte 9.
    const Bytes noURL = MPEG4Test::Framed(
        0x03, MPEG4Test::Join({{0x00, 0x21, 0xA0, 0x00, 0x20, 0x00, 0x30}, MPEG4Test::kSLConfigPredefined2}));
    // 0xA0 is 1010 0000: dependence and OCR are set and URL is clear, so not even a URL length
    // byte stands between the two identifiers.
    const MPEG4DescriptorES b = Parsed(noURL);
    EXPECT_EQ(b.OCR_ES_Id, 0x30);
    EXPECT_EQ(noURL[9], 0x06);
    EXPECT_TRUE(b.slConfig.IsValid());
    EXPECT_EQ(MPEG4Test::Written(b), noURL);
    EXPECT_EQ(MPEG4Test::Written(es), MPEG4Test::Framed(0x03, content));
}

TEST(MPEG4DescriptorESTest, UnknownSubDescriptorsAreSkipped) {
    // The second unknown descriptor has size 0, so the walk has to move on by its two header bytes
    // alone to reach the SL configuration.
    const Bytes es = MPEG4Test::ES(
        7, MPEG4Test::Join({{0x0A, 0x04, 'e', 'n', 'g', 0x00}, MPEG4Test::AVCDecoderConfig(), {0x0B, 0x00},
                            MPEG4Test::kSLConfigPredefined2}));
    const MPEG4DescriptorES parsed = Parsed(es);
    EXPECT_EQ(parsed.decoderConfig.objectTypeIndication, 0x21);
    EXPECT_TRUE(parsed.decoderConfig.decoderSpecificInfo.avc.IsPresent());
    EXPECT_TRUE(parsed.slConfig.IsValid());
}

TEST(MPEG4DescriptorESTest, FixedFieldsMustFit) {
    // Each flag demands bytes that are not there: 0x80 needs two for dependsOn_ES_ID and finds
    // one, and 0x40 announces a URL of five bytes and finds one.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"no flags byte", {0x03, 0x02, 0x00, 0x01}},
        {"dependsOn_ES_ID missing", {0x03, 0x04, 0x00, 0x01, 0x80, 0x00}},
        {"URL longer than the content", {0x03, 0x05, 0x00, 0x01, 0x40, 0x05, 'a'}},
        {"OCR_ES_Id missing", {0x03, 0x04, 0x00, 0x01, 0x20, 0x00}},
        // Claimed whole but the bytes given end inside the fixed fields.
        {"content cut by the bytes given", {0x03, 0x10, 0x00, 0x01}},
    };
    for (const auto& c : cases) {
        MPEG4DescriptorES es;
        uint32_t consumed = 0;
        EXPECT_FALSE(ParseExact(es, c.bytes, consumed)) << c.what;
        EXPECT_FALSE(es.IsValid()) << c.what;
        // A refused descriptor still reports its claimed length, so a caller can step over it. The
        // last case gives 2 + 16 = 18 although only four bytes were passed, so consumed may point
        // past the input.
        EXPECT_EQ(consumed, 2u + c.bytes[1]) << c.what;
    }
}

TEST(MPEG4DescriptorESTest, SubDescriptorsAreWalkedWithinTheBytesGiven) {
    // The size claims 0x7F bytes; the caller holds the ES_ID, the flags, the
    // decoder configuration and the first byte of the SL configuration.
    Bytes es = AACES();
    // 0x7F is the largest size one byte can hold; with the high bit set it would announce a
    // further size byte.
    es[1] = 0x7F;
    es.resize(es.size() - 2);
    MPEG4DescriptorES parsed;
    uint32_t consumed = 0;
    ASSERT_TRUE(ParseExact(parsed, es, consumed));
    EXPECT_EQ(consumed, 0x7Fu + 2);
    EXPECT_TRUE(parsed.decoderConfig.IsValid());
    // Only the tag of the SL configuration is left, too little for a header. The walk ends there
    // without failing the descriptor around it.
    EXPECT_FALSE(parsed.slConfig.IsValid());

    // A claim shorter than the bytes given bounds the walk too.
    Bytes shorter = AACES();
    // The 3 covers the two ES_ID bytes and the flags byte, so the claim ends right behind the
    // decoder configuration.
    shorter[1] = static_cast<uint8_t>(3 + MPEG4Test::AACDecoderConfig().size());
    const MPEG4DescriptorES s = Parsed(Bytes(shorter.begin(), shorter.end() - 3));
    EXPECT_TRUE(s.decoderConfig.IsValid());
    MPEG4DescriptorES t;
    ASSERT_TRUE(ParseExact(t, shorter, consumed));
    EXPECT_EQ(consumed, shorter.size() - 3);
    EXPECT_FALSE(t.slConfig.IsValid());
}

TEST(MPEG4DescriptorESTest, MultiByteSizeIsRead) {
    Bytes es = AACES();
    const uint8_t size = es[1];
    es.erase(es.begin() + 1);
    // Each 0x80 adds seven zero bits and says that another byte follows, so the value is unchanged
    // while the field takes its full four bytes.
    es.insert(es.begin() + 1, {0x80, 0x80, 0x80, size});
    const MPEG4DescriptorES parsed = Parsed(es);
    EXPECT_EQ(parsed.ES_ID, 0x0101);
    EXPECT_TRUE(parsed.decoderConfig.decoderSpecificInfo.audio.IsPresent());
    EXPECT_TRUE(parsed.slConfig.IsValid());
    // Written back with the shortest size field.
    EXPECT_EQ(MPEG4Test::Written(parsed), AACES());
}

TEST(MPEG4DescriptorESTest, WrittenAsLaidOutByHand) {
    for (const Bytes& bytes :
         {AACES(), MPEG4Test::ES(0x0201, MPEG4Test::Join({MPEG4Test::AVCDecoderConfig(), MPEG4Test::kSLConfigExplicit})),
          MPEG4Test::ES(3, {})}) {
        EXPECT_EQ(MPEG4Test::Written(Parsed(bytes)), bytes);
    }
}

TEST(MPEG4DescriptorESTest, LongESDescriptorRoundTrips) {
    MPEG4DescriptorES es = Parsed(MPEG4Test::ES(0x0201, MPEG4Test::Join({MPEG4Test::AVCDecoderConfig(),
                                                                       MPEG4Test::kSLConfigExplicit})));
    // 200 bytes push the descriptors around the parameter set past 127 as well, so every enclosing
    // size has to count the longer size fields inside it.
    es.decoderConfig.decoderSpecificInfo.avc.sequenceParameterSets[0] = Bytes(200, 0x42);
    const Bytes written = MPEG4Test::Written(es);
    EXPECT_EQ(written[1] & 0x80, 0x80);
    const MPEG4DescriptorES back = Parsed(written);
    EXPECT_EQ(back.decoderConfig.decoderSpecificInfo.avc.GetSequenceParameterSet(0), Bytes(200, 0x42));
    EXPECT_EQ(back.slConfig.timeStampLength, 33);
}

TEST(MPEG4DescriptorESTest, ResetAndCopy) {
    MPEG4DescriptorES es = Parsed(MPEG4Test::ES(9, MPEG4Test::Join({MPEG4Test::AVCDecoderConfig(),
                                                                  MPEG4Test::kSLConfigPredefined2})));
    // Taken before the reset, so the checks at the end show that the copy shares no state with its
    // source.
    const MPEG4DescriptorES copy(es);
    es.Reset();
    EXPECT_FALSE(es.IsValid());
    EXPECT_EQ(es.ES_ID, 0);
    EXPECT_FALSE(es.decoderConfig.IsValid());
    EXPECT_FALSE(es.decoderConfig.decoderSpecificInfo.avc.IsPresent());
    EXPECT_FALSE(es.slConfig.IsValid());
    EXPECT_EQ(copy.ES_ID, 9);
    EXPECT_TRUE(copy.decoderConfig.decoderSpecificInfo.avc.IsPresent());
    EXPECT_TRUE(copy.slConfig.IsValid());
}

}  // namespace
