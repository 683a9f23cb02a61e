// The descriptor walker: which callbacks a run of descriptors raises, how it
// steps over what it does not know, and where it stops.
#include "parser/containers/mpeg4/MPEG4DescriptorParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parser/containers/mpeg4/MPEG4DescriptorDecoderConfig.h"
#include "parser/containers/mpeg4/MPEG4DescriptorHeader.h"
#include "parser/containers/mpeg4/MPEG4DescriptorES.h"
#include "parser/containers/mpeg4/MPEG4DescriptorIOD.h"
#include "parser/containers/mpeg4/MPEG4DescriptorOD.h"
#include "parser/containers/mpeg4/MPEG4DescriptorSLConfig.h"
#include "tests/parser/containers/mpeg4/MPEG4TestBytes.h"

namespace {

using MPEG4Test::Bytes;

class Recorder : public SPL_MPEG4::MPEG4DescriptorParser {
public:
    void OnIOD(const SPL_MPEG4::MPEG4DescriptorIOD& iod) override {
        seen.push_back("IOD" + std::to_string(iod.GetESDescriptorCount()));
    }
    void OnObjectDescriptor(const SPL_MPEG4::MPEG4DescriptorOD& od) override {
        seen.push_back("OD" + std::to_string(od.ObjectDescriptorID));
        ods.push_back(od);
    }
    void OnESDescriptor(const SPL_MPEG4::MPEG4DescriptorES& es) override {
        seen.push_back("ES" + std::to_string(es.ES_ID));
    }
    void OnSLConfig(const SPL_MPEG4::MPEG4DescriptorSLConfig& c) override {
        seen.push_back("SL" + std::to_string(c.predefined));
    }
    void OnDecoderConfig(const SPL_MPEG4::MPEG4DescriptorDecoderConfig& c) override {
        seen.push_back("DC" + std::to_string(c.streamType));
    }

    void Walk(const Bytes& bytes) {
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + 1]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        Parse(exact.get(), static_cast<uint32_t>(bytes.size()));
    }

    std::vector<std::string> seen;
    std::vector<SPL_MPEG4::MPEG4DescriptorOD> ods;
};

TEST(MPEG4DescriptorParserTest, EachKnownDescriptorRaisesItsCallback) {
    Recorder r;
    r.Walk(MPEG4Test::Join({MPEG4Test::IOD(MPEG4Test::ES(1, {})), MPEG4Test::OD(7, MPEG4Test::ES(2, {})),
                            MPEG4Test::ES(3, {}), {0x0A, 0x02, 'd', 'e'}, MPEG4Test::kSLConfigPredefined2,
                            MPEG4Test::AACDecoderConfig(), {0x0B}}));
    EXPECT_EQ(r.seen, (std::vector<std::string>{"IOD1", "OD7", "ES3", "SL2", "DC5"}));
}

TEST(MPEG4DescriptorParserTest, NothingToWalk) {
    Recorder r;
    r.Walk({});
    r.Walk({0x03});
    r.Parse(nullptr, 10);
    EXPECT_TRUE(r.seen.empty());
}

TEST(MPEG4DescriptorParserTest, DescriptorsThatDoNotParseAreSkippedBySize) {
    Recorder r;
    r.Walk(MPEG4Test::Join({{0x03, 0x01, 0x00},           // ES descriptor too short
                            {0x04, 0x02, 0x40, 0x15},     // decoder configuration too short
                            {0x01, 0x81, 0x00}, Bytes(128, 0x00),  // 128 bytes, long size field
                            MPEG4Test::ES(4, {})}));
    EXPECT_EQ(r.seen, (std::vector<std::string>{"OD0", "ES4"}));
}

TEST(MPEG4DescriptorParserTest, ClaimPastTheEndEndsTheWalk) {
    // The unknown descriptor claims 0x30 bytes; the ES descriptor behind it
    // lies inside that claim and is not read.
    Recorder r;
    r.Walk(MPEG4Test::Join({MPEG4Test::ES(1, {}), {0x0A, 0x30}, MPEG4Test::ES(2, {})}));
    EXPECT_EQ(r.seen, (std::vector<std::string>{"ES1"}));
    // A size field running off the end ends it too.
    Recorder s;
    s.Walk(MPEG4Test::Join({MPEG4Test::ES(1, {}), {0x0A, 0x80, 0x80}}));
    EXPECT_EQ(s.seen, (std::vector<std::string>{"ES1"}));
}

TEST(MPEG4DescriptorParserTest, ESDescriptorsNeverInheritEachOthersConfigurations) {
    // The first carries an AVC record and an SL configuration, the second
    // neither a decoder-specific information nor an SL configuration.
    Recorder r;
    r.Walk(MPEG4Test::OD(1, MPEG4Test::Join({MPEG4Test::ES(0x10, MPEG4Test::Join({MPEG4Test::AVCDecoderConfig(),
                                                                                MPEG4Test::kSLConfigExplicit})),
                                             MPEG4Test::ES(0x11, MPEG4Test::DecoderConfig(0x21, 4, {}))})));
    ASSERT_EQ(r.ods.size(), 1u);
    ASSERT_EQ(r.ods[0].GetESDescriptorCount(), 2u);
    const SPL_MPEG4::MPEG4DescriptorES& first = r.ods[0].GetESDescriptor(0);
    const SPL_MPEG4::MPEG4DescriptorES& second = r.ods[0].GetESDescriptor(1);
    EXPECT_TRUE(first.decoderConfig.decoderSpecificInfo.avc.IsPresent());
    EXPECT_TRUE(first.slConfig.IsValid());
    EXPECT_TRUE(second.decoderConfig.IsValid());
    EXPECT_FALSE(second.decoderConfig.decoderSpecificInfo.IsValid());
    EXPECT_FALSE(second.decoderConfig.decoderSpecificInfo.avc.IsPresent());
    EXPECT_EQ(second.decoderConfig.decoderSpecificInfo.avc.GetSequenceParameterSetCount(), 0u);
    EXPECT_FALSE(second.slConfig.IsValid());
}

TEST(MPEG4DescriptorParserTest, SLConfigurationIsReadWithinItsOwnSize) {
    // The SL configuration claims 3 content bytes; what follows is the next
    // descriptor, not more of its fields.
    Recorder r;
    r.Walk(MPEG4Test::Join({{0x06, 0x03, 0x00, 0xE4, 0x00}, MPEG4Test::ES(5, {})}));
    EXPECT_EQ(r.seen, (std::vector<std::string>{"SL0", "ES5"}));
    // And one with a long size field is read like a short one.
    Recorder s;
    s.Walk(MPEG4Test::Join({{0x06, 0x80, 0x01, 0x02}, MPEG4Test::ES(6, {})}));
    EXPECT_EQ(s.seen, (std::vector<std::string>{"SL2", "ES6"}));
}

TEST(MPEG4DescriptorParserTest, HostileNestingStaysOffTheStack) {
    // Twenty thousand ES descriptors each inside the one before: each level
    // is bounded by the one around it, and nothing below the nesting limit
    // is read.
    Bytes nested = MPEG4Test::AACDecoderConfig();
    for (int i = 0; i < 20000; ++i) {
        Bytes content = {0x00, static_cast<uint8_t>(i), 0x00};
        content.insert(content.end(), nested.begin(), nested.end());
        nested = {0x03};
        std::vector<uint8_t> field(8);
        SPL::BitstreamWriter w(field.data(), 8);
        SPL_MPEG4::MPEG4DescriptorHeader::WriteSizeField(w, static_cast<uint32_t>(content.size()));
        nested.insert(nested.end(), field.begin(), field.begin() + w.GetPosition());
        nested.insert(nested.end(), content.begin(), content.end());
    }
    Recorder r;
    r.Walk(nested);
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0].substr(0, 2), "ES");
}

}  // namespace
