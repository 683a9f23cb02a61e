// Proves the harness end to end: the committed streams exist, have the
// container layout their names promise, and agree with their oracles.

#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// Every stream that has an oracle, as a path relative to tests/data.
std::vector<std::string> StreamsWithOracles() {
    namespace fs = std::filesystem;
    const fs::path root(TestData::Path(""));
    const std::string suffix = ".streams.txt";
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        // The generic form uses forward slashes on every platform, so the names are the same
        // wherever the test runs.
        const std::string relative = fs::relative(entry.path(), root).generic_string();
        // The strict size comparison rejects a file named by the suffix alone, which would give an
        // empty stream name. For example, "a.m2v.streams.txt" yields "a.m2v".
        if (entry.is_regular_file() && relative.size() > suffix.size() && relative.ends_with(suffix))
            names.push_back(relative.substr(0, relative.size() - suffix.size()));
    }
    // Directory iteration has no fixed order; sorting keeps the order of failure messages stable.
    std::sort(names.begin(), names.end());
    return names;
}

// Extensions of the files that are one bare elementary stream and nothing else.
bool IsBareElementaryStream(const std::string& name) {
    static const std::set<std::string> kBare = {".m2v", ".m1v", ".m4v", ".264", ".h263", ".mp2", ".mp3",
                                                ".ac3", ".eac3", ".aac", ".dts", ".loas"};
    // Only the last extension counts, with its dot and in exact case: "a.dvd.mpg" is looked up as
    // ".mpg" and is not bare.
    return kBare.count(std::filesystem::path(name).extension().string()) != 0;
}

// A transport packet has 188 bytes. A stride of 192 puts 4 bytes in front of it, and 204 adds 16
// bytes behind it.
struct StrideCase {
    const char* file;
    size_t stride;
    size_t syncOffset;  // where the 0x47 sits inside each stride
};

class TransportStrideTest : public ::testing::TestWithParam<StrideCase> {};

TEST_P(TransportStrideTest, EveryPacketStartsWithSyncByte) {
    const StrideCase& c = GetParam();
    std::vector<uint8_t> bytes = TestData::ReadFile(c.file);
    // An empty file would pass the size check and skip the loop, so it has to be ruled out first.
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(bytes.size() % c.stride, 0u);
    // With stride 192 and offset 4 the bytes looked at are 4, 196, 388 and so on. ASSERT stops at
    // the first wrong one, since one slip would make nearly all later packets fail too.
    for (size_t pos = c.syncOffset; pos < bytes.size(); pos += c.stride) ASSERT_EQ(bytes[pos], 0x47) << "at " << pos;
}

INSTANTIATE_TEST_SUITE_P(Streams, TransportStrideTest,
                         ::testing::Values(StrideCase{"mpeg2_mp2.ts", 188, 0}, StrideCase{"mpeg2_mp2.m2ts", 192, 4},
                                           StrideCase{"mpeg2_mp2_204.ts", 204, 0}, StrideCase{"h264_ac3.m2ts", 192, 4},
                                           StrideCase{"pcm_bluray.m2ts", 192, 4}, StrideCase{"two_programs.ts", 188, 0},
                                           StrideCase{"mpeg2_mp2_nopsi.ts", 188, 0}));

TEST(TestStreamsTest, EveryOracleNamesAnExistingStream) {
    const std::vector<std::string> names = StreamsWithOracles();
    // Without a lower bound, an empty directory would let the loop below pass with nothing
    // checked.
    ASSERT_GE(names.size(), 60u) << "the test streams are missing";
    for (const std::string& name : names) {
        EXPECT_TRUE(std::filesystem::is_regular_file(TestData::Path(name))) << name;
        EXPECT_FALSE(TestData::ReadStreamsOracle(name).empty()) << name;
    }
}

TEST(TestStreamsTest, BareStreamOracleMatchesFileBytes) {
    // ffmpeg's extraction of a bare elementary stream is the file itself.
    size_t bare = 0;
    for (const std::string& name : StreamsWithOracles()) {
        if (!IsBareElementaryStream(name)) continue;
        // Counted so that the bound at the end can tell a real comparison from a run in which no
        // name matched.
        ++bare;
        std::vector<uint8_t> bytes = TestData::ReadFile(name);
        std::vector<TestData::OracleStream> oracle = TestData::ReadStreamsOracle(name);
        // Must hold before the first entry is read: a bare file is one stream, so its oracle has
        // exactly one line to compare.
        ASSERT_EQ(oracle.size(), 1u) << name;
        EXPECT_EQ(oracle[0].bytes, bytes.size()) << name;
        EXPECT_EQ(oracle[0].sha256, TestData::Sha256Hex(bytes)) << name;
    }
    EXPECT_GE(bare, 30u);
}

TEST(TestStreamsTest, Sha256KnownAnswers) {
    // A null pointer is allowed when the length is zero.
    EXPECT_EQ(TestData::Sha256Hex(nullptr, 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const std::string abc = "abc";
    EXPECT_EQ(TestData::Sha256Hex(reinterpret_cast<const uint8_t*>(abc.data()), abc.size()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes need at least 9 more for padding and length, 65 in all, so the hash runs over
    // two 64-byte blocks. The three bytes of "abc" fit in one.
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(TestData::Sha256Hex(reinterpret_cast<const uint8_t*>(two.data()), two.size()),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(TestStreamsTest, ProgramStreamStartsWithPackHeader) {
    for (const char* name : {"mpeg2_ac3_lpcm.vob", "mpeg1_mp2.mpg", "dvd_ac3_lpcm_mp2.vob", "dvd_ac3_lpcm_mp2.dvd.mpg",
                             "dvd_dts.vob", "h264_ac3.vob", "mpeg4_mp2.vob", "mpeg1_2mp2.mpg", "mpeg1_vcd.mpg"}) {
        std::vector<uint8_t> bytes = TestData::ReadFile(name);
        // Guards the four reads below, which look for the pack start code 00 00 01 BA at the very
        // start of the file.
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(bytes[0], 0x00);
        EXPECT_EQ(bytes[1], 0x00);
        EXPECT_EQ(bytes[2], 0x01);
        EXPECT_EQ(bytes[3], 0xBA) << name;
    }
}

}  // namespace
