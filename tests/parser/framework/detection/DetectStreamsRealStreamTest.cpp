// The detection set over the payloads of the committed streams, as the
// containers hand them on: whole packets, and packets cut into short pieces.

#include "parser/framework/DetectStreamsSub.h"
#include "tests/parser/framework/detection/support/PesWalker.h"
#include "tests/parser/framework/detection/support/RecordingDetection.h"
#include "tests/support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using DetectionTest::RecordingDetectStreams;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAreArray;

// Zero marks a program or system stream, so a case can't name PID 0 itself. PiecesOf and
// IdentifierOf both branch on this value.
constexpr uint32_t kNoPid = 0;

// One elementary stream of a file, the kind that detection is told beforehand, and the result it
// must reach. The two kinds may differ: 0xE2 in h264_ac3.vob goes in as 1 and must come out as 10,
// because the stream id tells only that it is video. An expectedKind of 0 means nothing is known
// beforehand.
struct Case {
    const char* file;
    uint32_t pid;  // kNoPid: a program or system stream
    uint8_t streamId;
    uint32_t expectedKind;
    uint32_t detectedKind;
    std::vector<std::string> callbacks;
};

// Labels a failure with its case. The stream id is printed as a decimal number, so 0xE0 shows up
// as 224.
std::string Describe(const Case& c) {
    return std::string(c.file) + " sid " + std::to_string(c.streamId) + " pid " + std::to_string(c.pid) +
           " expected " + std::to_string(c.expectedKind);
}

std::vector<PesWalker::Piece> PiecesOf(const Case& c, size_t chunk) {
    const std::vector<uint8_t> file = TestData::ReadFile(c.file);
    if (c.pid != kNoPid) {
        // chunk plays no part here: a case with a PID gets the walker's own pieces, so both rounds
        // of the test feed it the same ones.
        return PesWalker::TransportStreamPieces(file, c.pid);
    }
    // Packets are filtered by stream id before they are cut, so the pieces of one stream follow
    // each other with no other stream in between. A chunk of 0 leaves the packets whole.
    return PesWalker::PayloadPieces(PesWalker::PacketsOf(PesWalker::ProgramStreamPackets(file), c.streamId), chunk);
}

SPL::StreamIdentifier IdentifierOf(const Case& c) {
    SPL::StreamIdentifier id;
    // The first and last arguments follow the container together: both are 0 for a case without a
    // PID and both are 1 for a case with one.
    id.Set(c.pid == kNoPid ? 0 : 1, c.streamId, 0, c.pid, c.pid == kNoPid ? 0 : 1);
    return id;
}

void FeedAll(SPL::DetectStreams& detection, const std::vector<PesWalker::Piece>& pieces) {
    for (const PesWalker::Piece& piece : pieces) {
        // The packetStart flag has to travel with its bytes, since kinds such as LPCM and AES3 are
        // decided by agreeing packet starts.
        detection.Feed(piece.bytes.data(), static_cast<uint32_t>(piece.bytes.size()), piece.packetStart);
    }
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        // DVD program streams: the container's expectation from the stream id.
        {"mpeg2_ac3_lpcm.vob", kNoPid, 0xE0, 1, 1, {"MPEGVideo"}},
        {"dvd_ac3_lpcm_mp2.vob", kNoPid, 0xE0, 1, 1, {"MPEGVideo"}},
        {"dvd_ac3_lpcm_mp2.vob", kNoPid, 0xC0, 2, 2, {"MPEGAudio"}},
        {"dvd_dts.vob", kNoPid, 0xE0, 1, 1, {"MPEGVideo"}},
        {"h264_ac3.vob", kNoPid, 0xE2, 1, 10, {"H264"}},
        {"mpeg4_mp2.vob", kNoPid, 0xE0, 1, 9, {"MPEG4Video"}},
        {"mpeg4_mp2.vob", kNoPid, 0xC0, 2, 2, {"MPEGAudio"}},
        // MPEG-1 system streams.
        {"mpeg1_mp2.mpg", kNoPid, 0xE0, 1, 1, {"MPEGVideo"}},
        {"mpeg1_mp2.mpg", kNoPid, 0xC0, 2, 2, {"MPEGAudio"}},
        {"mpeg1_2mp2.mpg", kNoPid, 0xC1, 2, 2, {"MPEGAudio"}},
        {"mpeg1_vcd.mpg", kNoPid, 0xE0, 1, 1, {"MPEGVideo"}},
        {"mpeg1_vcd.mpg", kNoPid, 0xC0, 2, 2, {"MPEGAudio"}},
        // No expectation: the stream id chooses the detectors.
        {"mpeg2_ac3_lpcm.vob", kNoPid, 0xE0, 0, 1, {"MPEGVideo"}},
        {"h264_ac3.vob", kNoPid, 0xE2, 0, 10, {"H264"}},
        {"mpeg4_mp2.vob", kNoPid, 0xE0, 0, 9, {"MPEG4Video"}},
        {"mpeg1_mp2.mpg", kNoPid, 0xC0, 0, 2, {"MPEGAudio"}},
        // Transport-stream payloads, expected from the PMT or unknown.
        {"h264_aac.ts", 257, 0xC0, 4, 4, {"AAC"}},
        {"h264_aac.ts", 257, 0xC0, 0, 4, {"AAC"}},
        {"h264_aac.ts", 256, 0xE0, 10, 10, {"H264"}},
        {"h264_latm.ts", 257, 0xC0, 5, 5, {"AAC"}},
        {"h264_ac3.m2ts", 4352, 0xFD, 3, 3, {"AC3"}},
        {"mpeg2_ac3_systemb.ts", 257, 0xBD, 3, 3, {"AC3"}},
        {"mpeg2_ac3_systemb.ts", 257, 0xBD, 0, 3, {"AC3"}},
        {"h264_ac3.m2ts", 4113, 0xE0, 0, 10, {"H264"}},
        {"s302m.ts", 256, 0xBD, 13, 13, {"AES3"}},
        {"pcm_bluray.m2ts", 4352, 0xBD, 22, 22, {"AVCHDLPCM"}},
        {"mpeg2_mp2.ts", 257, 0xC0, 2, 2, {"MPEGAudio"}},
    };
    return cases;
}

TEST(DetectStreamsRealStreamTest, EachStreamGetsItsKindAndOneCallback) {
    for (const Case& c : Cases()) {
        // Both values are spelled as size_t so that the braced list has a single element type.
        for (const size_t chunk : {size_t{0}, size_t{500}}) {
            SCOPED_TRACE(Describe(c) + " chunk " + std::to_string(chunk));
            const std::vector<PesWalker::Piece> pieces = PiecesOf(c, chunk);
            // Stops before front() is called on an empty vector, and keeps a stream that was not
            // found in the file from passing unnoticed.
            ASSERT_FALSE(pieces.empty());
            ASSERT_EQ(pieces.front().streamId, c.streamId);
            // A new object for each chunk size, so that the second round can't profit from what
            // the first one decided.
            RecordingDetectStreams detection(IdentifierOf(c), c.expectedKind);
            FeedAll(detection, pieces);
            // The final run decides the kinds that need buffered bytes; for a kind already settled
            // within Feed it just returns true.
            EXPECT_TRUE(detection.Detect(true));
            EXPECT_EQ(detection.GetDetectedKind(), c.detectedKind);
            // Order and count must match too, so a second callback of the same name fails the
            // case.
            EXPECT_THAT(detection.Names(), ElementsAreArray(c.callbacks));
            // Asking again reports nothing more.
            EXPECT_TRUE(detection.Detect(true));
            EXPECT_EQ(detection.Callbacks().size(), c.callbacks.size());
        }
    }
}

// The two lists describe the same substreams, but they are compared separately and without regard
// to order.
struct SubstreamCase {
    const char* file;
    std::vector<std::string> callbacks;
    std::vector<int> substreamIds;
};

TEST(DetectStreamsRealStreamTest, PrivateStream1SubstreamsOfDvdStreams) {
    const std::vector<SubstreamCase> cases = {
        {"mpeg2_ac3_lpcm.vob", {"SubstreamAC3", "SubstreamLPCM"}, {0x80, 0xA0}},
        {"dvd_ac3_lpcm_mp2.vob", {"SubstreamAC3", "SubstreamLPCM"}, {0x80, 0xA0}},
        {"dvd_ac3_lpcm_mp2.dvd.mpg", {"SubstreamAC3", "SubstreamLPCM"}, {0x80, 0xA0}},
        {"dvd_dts.vob", {"SubstreamDTS"}, {0x88}},
    };
    for (const SubstreamCase& c : cases) {
        for (const size_t chunk : {size_t{0}, size_t{300}}) {
            SCOPED_TRACE(std::string(c.file) + " chunk " + std::to_string(chunk));
            // PiecesOf reads just the file, PID and stream id of this temporary case; its two
            // kinds and the empty callback list have no effect.
            const std::vector<PesWalker::Piece> pieces =
                PiecesOf({c.file, kNoPid, 0xBD, 6, 6, {}}, chunk);
            SPL::StreamIdentifier id;
            id.Set(0, 0xBD, 0, 0, 0);
            RecordingDetectStreams detection(id, SPL::StreamKind_PrivateStream1);
            FeedAll(detection, pieces);
            EXPECT_TRUE(detection.Detect(true));
            EXPECT_EQ(detection.GetDetectedKind(), SPL::StreamKind_PrivateStream1);
            // The order is left open, because a substream is reported when it is decided: LPCM can
            // be settled from packet starts while AC-3 still waits for a run over its buffer.
            EXPECT_THAT(detection.Names(), UnorderedElementsAreArray(c.callbacks));
            std::vector<int> ids;
            for (const DetectionTest::Callback& callback : detection.Callbacks()) {
                EXPECT_EQ(callback.identifier.streamId, 0xBD);
                ids.push_back(callback.identifier.substreamId);
            }
            EXPECT_THAT(ids, UnorderedElementsAreArray(c.substreamIds));
            // A surplus detector would mean that some bytes were routed under a wrong substream
            // id, for example the first byte of a continuation piece.
            ASSERT_EQ(detection.GetSubstreamDetectors().size(), c.substreamIds.size());
            for (const auto& [substreamId, substream] : detection.GetSubstreamDetectors()) {
                EXPECT_NE(substream->GetDetectedKind(), SPL::SubstreamKind_None) << substreamId;
            }
        }
    }
}

}  // namespace
