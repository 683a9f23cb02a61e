// Proves the harness end to end: the committed streams exist, have the
// container layout their names promise, and agree with their oracles.

#include "tests/support/TestData.h"

#include <gtest/gtest.h>

namespace {

struct StrideCase {
    const char* file;
    size_t stride;
    size_t syncOffset;  // where the 0x47 sits inside each stride
};

class TransportStrideTest : public ::testing::TestWithParam<StrideCase> {};

TEST_P(TransportStrideTest, EveryPacketStartsWithSyncByte) {
    const StrideCase& c = GetParam();
    std::vector<uint8_t> bytes = TestData::ReadFile(c.file);
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(bytes.size() % c.stride, 0u);
    for (size_t pos = c.syncOffset; pos < bytes.size(); pos += c.stride) ASSERT_EQ(bytes[pos], 0x47) << "at " << pos;
}

INSTANTIATE_TEST_SUITE_P(Streams, TransportStrideTest,
                         ::testing::Values(StrideCase{"mpeg2_mp2.ts", 188, 0}, StrideCase{"mpeg2_mp2.m2ts", 192, 4}));

TEST(TestStreamsTest, BareStreamOracleMatchesFileBytes) {
    // ffmpeg's extraction of a bare elementary stream is the file itself.
    for (const char* name : {"mpeg2.m2v", "h264.264", "mpeg4.m4v", "audio.mp2", "audio.ac3", "audio.aac"}) {
        std::vector<uint8_t> bytes = TestData::ReadFile(name);
        std::vector<TestData::OracleStream> oracle = TestData::ReadStreamsOracle(name);
        ASSERT_EQ(oracle.size(), 1u) << name;
        EXPECT_EQ(oracle[0].bytes, bytes.size()) << name;
        EXPECT_EQ(oracle[0].sha256, TestData::Sha256Hex(bytes)) << name;
    }
}

TEST(TestStreamsTest, Sha256KnownAnswers) {
    EXPECT_EQ(TestData::Sha256Hex(nullptr, 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const std::string abc = "abc";
    EXPECT_EQ(TestData::Sha256Hex(reinterpret_cast<const uint8_t*>(abc.data()), abc.size()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(TestData::Sha256Hex(reinterpret_cast<const uint8_t*>(two.data()), two.size()),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(TestStreamsTest, ProgramStreamStartsWithPackHeader) {
    for (const char* name : {"mpeg2_ac3_lpcm.vob", "mpeg1_mp2.mpg"}) {
        std::vector<uint8_t> bytes = TestData::ReadFile(name);
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(bytes[0], 0x00);
        EXPECT_EQ(bytes[1], 0x00);
        EXPECT_EQ(bytes[2], 0x01);
        EXPECT_EQ(bytes[3], 0xBA) << name;
    }
}

}  // namespace
