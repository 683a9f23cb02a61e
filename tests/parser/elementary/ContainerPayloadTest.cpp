// The audio parse loops over payload as containers hand it: the pieces of
// PES packets of committed transport and program streams, through the
// in-place loop that joins them. The frames found equal ffprobe's.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "parser/elementary/aac/AACParser.h"
#include "parser/elementary/aac/AACParserConsumer.h"
#include "parser/elementary/aac/AACStream.h"
#include "parser/elementary/ac3/AC3Parser.h"
#include "parser/elementary/ac3/AC3ParserConsumer.h"
#include "parser/elementary/ac3/AC3Stream.h"
#include "parser/elementary/dts/DTSParser.h"
#include "parser/elementary/dts/DTSParserConsumer.h"
#include "parser/elementary/dts/DTSStream.h"
#include "parser/elementary/mpegaudio/AESParser.h"
#include "parser/elementary/mpegaudio/AESParserConsumer.h"
#include "parser/elementary/mpegaudio/AESStream.h"
#include "parser/framework/ParserProcessorInPlace.h"
#include "tests/parser/elementary/support/LoopDriver.h"
#include "tests/parser/elementary/support/PesPayloads.h"
#include "tests/parser/elementary/support/ProbeOracle.h"
#include "tests/support/TestData.h"

namespace {

// One row of the tests below. A nonzero pid makes the file a transport stream and streamId and
// substreamId go unused; pid 0 makes it a program stream read by those two.
struct Source {
    std::string file;
    int streamIndex;   // in the probe oracle
    uint32_t pid;      // transport streams
    uint8_t streamId;  // program streams
    int substreamId;
    // Counted from the start of a PES packet, so it applies once per packet, not once per piece.
    uint32_t skip;  // leading bytes of each packet that are no audio (substream header)
};

std::vector<PesPayloads::Piece> PiecesOf(const Source& s) {
    const std::vector<uint8_t> file = TestData::ReadFile(s.file);
    // PID 0 carries the program association table, never audio, so it is free to mean "not a
    // transport stream".
    if (s.pid != 0) {
        return PesPayloads::FromTransportStream(file, s.pid);
    }
    return PesPayloads::FromProgramStream(file, s.streamId, s.substreamId);
}

// P, C and S build the parse loop and Hdr is the header type the recorder keeps. Callers name
// these four, and DurationOf is deduced from the lambda.
template <typename P, typename C, typename S, typename Hdr, typename DurationOf>
void ExpectFramesOfFfprobe(const Source& s, DurationOf durationOf) {
    SPL::ParserProcessorInPlace<P, C, S> loop;
    LoopDriver::HeaderRecorder<S, Hdr> recorder;
    // The recorder has to listen before the first piece goes in, or the frames found in it would
    // be missing from the count.
    loop.GetStream().AddListener(&recorder);
    const std::vector<PesPayloads::Piece> pieces = PiecesOf(s);
    // A fatal failure returns from this helper only; a test that loops over several sources still
    // runs the next one.
    ASSERT_FALSE(pieces.empty()) << s.file;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const PesPayloads::Piece& piece = pieces[i];
        // Only a piece that starts a packet carries the substream header; continuation pieces are
        // audio from their first byte. With skip 4, a starting piece of 2000 bytes at position P
        // is fed as 1996 bytes at P + 4. The size test keeps the subtraction below from going
        // negative.
        const uint32_t skip = piece.packetStart && piece.bytes.size() > s.skip ? s.skip : 0;
        const uint8_t* data = piece.bytes.data() + skip;
        const auto size = static_cast<int32_t>(piece.bytes.size() - skip);
        // The last piece goes in through ProcessEndOfInput instead of Process, not in addition to
        // it, so each piece is fed once. The final frame has to be reported by this call at the
        // latest, since the count below includes it.
        if (i + 1 == pieces.size()) {
            loop.ProcessEndOfInput(piece.position + skip, data, size, false, piece.packetStart);
        } else {
            loop.Process(piece.position + skip, data, size, false, piece.packetStart);
        }
    }
    const ProbeOracle::Probe probe = ProbeOracle::Read(s.file);
    const std::vector<ProbeOracle::Packet> packets = probe.PacketsOf(s.streamIndex);
    // Fatal because the loop below indexes both lists with the same i.
    ASSERT_EQ(recorder.seen.size(), packets.size()) << s.file;
    // One tick of the stream's time base, plus one unit for rounding.
    const double tolerance = probe.TickOf(s.streamIndex) + 1.0;
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(recorder.seen[i].header.GetFrameBytes(), packets[i].size) << s.file << " frame " << i;
        EXPECT_LE(std::fabs(static_cast<double>(durationOf(recorder.seen[i].header)) - probe.DurationOf(packets[i])),
                  tolerance)
            << s.file << " frame " << i;
        // Strictly greater, so a frame reported twice at one position fails as well as one out of
        // order.
        if (i > 0) {
            EXPECT_GT(recorder.seen[i].position, recorder.seen[i - 1].position) << s.file;
        }
    }
    // Every frame's position maps back to a byte of the stream's payload in
    // the file, however the pieces split it.
    size_t mapped = 0;
    for (const auto& seen : recorder.seen) {
        for (const PesPayloads::Piece& piece : pieces) {
            // Half-open range: a piece of 184 bytes at 1000 holds positions 1000 to 1183. The
            // break counts a frame once at most, so mapped equals the frame count only if no frame
            // fell outside.
            if (seen.position >= piece.position && seen.position < piece.position + piece.bytes.size()) {
                mapped += 1;
                break;
            }
        }
    }
    EXPECT_EQ(mapped, recorder.seen.size()) << s.file;
}

TEST(ContainerPayloadTest, Ac3InTransportAndProgramStreams) {
    auto duration = [](const SPL_AC3::AC3Hdr& h) { return h.GetFrameDuration(); };
    // The last row has pid 0 and so takes the program stream path: stream 0xBD, substream 0x80,
    // with 4 bytes skipped per packet.
    for (const Source& s :
         {Source{"h264_ac3.m2ts", 1, 0x1100, 0, -1, 0}, Source{"eac3.ts", 0, 0x100, 0, -1, 0},
          Source{"eac3_systemb.ts", 0, 0x100, 0, -1, 0}, Source{"dvd_ac3_lpcm_mp2.vob", 1, 0, 0xBD, 0x80, 4}}) {
        ExpectFramesOfFfprobe<SPL_AC3::AC3Parser, SPL_AC3::AC3ParserConsumer, SPL_AC3::AC3Stream, SPL_AC3::AC3Hdr>(
            s, duration);
    }
}

TEST(ContainerPayloadTest, AdtsInATransportStream) {
    ExpectFramesOfFfprobe<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, SPL_AAC::AACStream, SPL_AAC::AACHdr>(
        Source{"h264_aac.ts", 1, 0x101, 0, -1, 0}, [](const SPL_AAC::AACHdr& h) { return h.GetFrameDuration(); });
}

TEST(ContainerPayloadTest, MpegAudioInTransportAndProgramStreams) {
    auto duration = [](const SPL_AES::AESHdr& h) { return h.GetFrameDuration(); };
    // MPEG audio has a stream id of its own in the program stream, 0xC0, so that row needs no
    // substream and skips nothing.
    for (const Source& s :
         {Source{"mpeg2_mp2.ts", 1, 0x101, 0, -1, 0}, Source{"dvd_ac3_lpcm_mp2.vob", 3, 0, 0xC0, -1, 0}}) {
        ExpectFramesOfFfprobe<SPL_AES::AESParser, SPL_AES::AESParserConsumer, SPL_AES::AESStream, SPL_AES::AESHdr>(
            s, duration);
    }
}

TEST(ContainerPayloadTest, DtsInAProgramStream) {
    ExpectFramesOfFfprobe<SPL_DTS::DTSParser, SPL_DTS::DTSParserConsumer, SPL_DTS::DTSStream, SPL_DTS::DTSHdr>(
        Source{"dvd_dts.vob", 1, 0, 0xBD, 0x88, 4}, [](const SPL_DTS::DTSHdr& h) { return h.GetFrameDuration(); });
}

TEST(ContainerPayloadTest, PesHelperAgreesWithFfprobesExtraction) {
    // The helper's payloads of a stream are what ffmpeg extracts.
    const std::vector<TestData::OracleStream> oracle = TestData::ReadStreamsOracle("h264_ac3.m2ts");
    // Guards the oracle[1] accesses below; index 1 is the same stream as the row's streamIndex.
    ASSERT_EQ(oracle.size(), 2u);
    std::vector<uint8_t> joined;
    // PiecesOf does not apply skip, so the payload is joined whole.
    for (const auto& piece : PiecesOf(Source{"h264_ac3.m2ts", 1, 0x1100, 0, -1, 0})) {
        joined.insert(joined.end(), piece.bytes.begin(), piece.bytes.end());
    }
    // The length is checked apart from the hash to tell lost or extra bytes from altered or
    // reordered ones.
    EXPECT_EQ(joined.size(), oracle[1].bytes);
    EXPECT_EQ(TestData::Sha256Hex(joined), oracle[1].sha256);
}

}  // namespace
