// The test-side PES walker takes out what ffmpeg's own extraction does.

#include "tests/parser/framework/detection/support/PesWalker.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Compares the payload bytes PesWalker extracts with the size and SHA-256 recorded for ffmpeg's
// extraction of the same stream. Each case picks a file and a stream, by PID for a transport
// stream or by stream id and optional substream id otherwise. The pieces are joined in file order
// before hashing, so a missing, extra or misplaced byte changes the result. A second test checks
// the packet counts read from the probe files.
struct Case {
    const char* file;
    uint32_t pid;  // 0: program or system stream
    uint8_t streamId;
    int substreamId;
    size_t skip;  // substream header bytes ffmpeg drops from each packet
    int oracleIndex;
};

TEST(PesWalkerTest, PayloadsMatchFfmpegsExtraction) {
    const std::vector<Case> cases = {
        {"dvd_ac3_lpcm_mp2.vob", 0, 0xE0, -1, 0, 0},
        {"dvd_ac3_lpcm_mp2.vob", 0, 0xBD, 0x80, 4, 1},
        {"dvd_ac3_lpcm_mp2.vob", 0, 0xC0, -1, 0, 3},
        {"dvd_dts.vob", 0, 0xBD, 0x88, 4, 1},
        {"h264_ac3.vob", 0, 0xE2, -1, 0, 0},
        {"mpeg1_mp2.mpg", 0, 0xE0, -1, 0, 0},
        {"mpeg1_mp2.mpg", 0, 0xC0, -1, 0, 1},
        {"mpeg1_vcd.mpg", 0, 0xC0, -1, 0, 1},
        {"h264_aac.ts", 256, 0xE0, -1, 0, 0},
        {"h264_aac.ts", 257, 0xC0, -1, 0, 1},
        {"h264_ac3.m2ts", 4352, 0xBD, -1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.oracleIndex));
        const std::vector<uint8_t> file = TestData::ReadFile(c.file);
        std::vector<PesWalker::Piece> pieces;
        if (c.pid != 0) {
            pieces = PesWalker::TransportStreamPieces(file, c.pid);
        } else {
            // No chunk size is passed, so each packet gives one piece that is marked as a packet
            // start.
            pieces = PesWalker::PayloadPieces(
                PesWalker::PacketsOf(PesWalker::ProgramStreamPackets(file), c.streamId, c.substreamId));
        }
        std::vector<uint8_t> joined;
        for (const PesWalker::Piece& piece : pieces) {
            // The substream header is repeated in every packet, so it is cut at packet starts and
            // not once per stream. The minimum keeps the cut inside a payload shorter than the
            // header.
            const size_t skip = piece.packetStart ? std::min(c.skip, piece.bytes.size()) : 0;
            joined.insert(joined.end(), piece.bytes.begin() + static_cast<ptrdiff_t>(skip), piece.bytes.end());
        }
        const std::vector<TestData::OracleStream> oracle = TestData::ReadStreamsOracle(c.file);
        // This has to be an assertion that ends the test, since the index is used on the vector
        // right after it.
        ASSERT_LT(static_cast<size_t>(c.oracleIndex), oracle.size());
        EXPECT_EQ(joined.size(), oracle[c.oracleIndex].bytes);
        EXPECT_EQ(TestData::Sha256Hex(joined), oracle[c.oracleIndex].sha256);
    }
}

TEST(PesWalkerTest, ProbeCountsAreRead) {
    // The second argument is the stream index in the probe file, not a stream id.
    EXPECT_EQ(PesWalker::ProbePacketCount("dvd_ac3_lpcm_mp2.vob", 0), 25u);
    EXPECT_EQ(PesWalker::ProbePacketCount("dvd_ac3_lpcm_mp2.vob", 2), 96u);
}

}  // namespace
