/*
 * Runs LPCM packets from a real Blu-ray transport stream through the header parser and checks
 * sizes, format and duration against recorded probe data. A second test shows that a stream
 * descriptor needs no run of headers: being constructed from one valid header makes it detected.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "parser/elementary/avchdlpcm/AVCHDLPCMHdr.h"
#include "parser/elementary/avchdlpcm/AVCHDLPCMStreamDescriptor.h"
#include "tests/parser/elementary/support/PesPayloads.h"
#include "tests/parser/elementary/support/ProbeOracle.h"
#include "tests/support/TestData.h"

namespace {

TEST(AVCHDLPCMRealStreamTest, EveryPacketOfABluRayTransportStream) {
    const std::string name = "pcm_bluray.m2ts";
    // Pieces of one packet are joined first, because the payload size can only be compared with
    // the packet length when the whole packet is present.
    const std::vector<PesPayloads::Piece> packets =
        PesPayloads::JoinPackets(PesPayloads::FromTransportStream(TestData::ReadFile(name), 0x1100));
    const ProbeOracle::Probe probe = ProbeOracle::Read(name);
    const std::vector<ProbeOracle::Packet> oracle = probe.PacketsOf(0);
    const ProbeOracle::Stream* stream = probe.FindStream(0);
    // The loop reads the rate and channel count through this pointer, so the test has to stop here
    // if the probe has no such stream.
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(packets.size(), oracle.size());
    for (size_t i = 0; i < packets.size(); ++i) {
        const std::vector<uint8_t>& p = packets[i].bytes;
        ASSERT_EQ(p.size(), oracle[i].size) << i;
        SPL_AVCHDLPCM::AVCHDLPCMHdr h;
        ASSERT_TRUE(h.Parse(p.data(), static_cast<int32_t>(p.size()))) << i;
        // The payload size leaves out the four header bytes.
        EXPECT_EQ(h.GetPayloadSize(), p.size() - 4) << i;
        EXPECT_EQ(h.GetSamplingFrequency(), stream->sampleRate);
        EXPECT_EQ(h.GetChannelCount(), stream->channels);
        EXPECT_EQ(h.GetBitsPerSample(), 16);
        EXPECT_EQ(h.GetChannelMask(), 0x3);
        // The two durations may differ by one unit, which leaves room for rounding in the probe's
        // time base.
        EXPECT_LE(std::fabs(h.GetPacketDuration() - probe.DurationOf(oracle[i])), 1.0) << i;
    }
}

TEST(AVCHDLPCMStreamDescriptorTest, DetectedWithAValidReference) {
    SPL_AVCHDLPCM::AVCHDLPCMStreamDescriptor d;
    EXPECT_FALSE(d.IsDetected());
    const std::vector<PesPayloads::Piece> pieces =
        PesPayloads::FromTransportStream(TestData::ReadFile("pcm_bluray.m2ts"), 0x1100);
    ASSERT_FALSE(pieces.empty());
    SPL_AVCHDLPCM::AVCHDLPCMHdr h;
    // The first piece is enough here, since parsing needs the header but not the rest of the
    // payload.
    ASSERT_TRUE(h.Parse(pieces[0].bytes.data(), static_cast<int32_t>(pieces[0].bytes.size())));
    SPL_AVCHDLPCM::AVCHDLPCMStreamDescriptor fromHeader(h);
    EXPECT_TRUE(fromHeader.IsDetected());
    // Assignment carries over both the detected state and the reference header, replacing the
    // empty state checked at the start.
    d = fromHeader;
    EXPECT_TRUE(d.IsDetected());
    EXPECT_EQ(d.GetReferenceHeader().GetChannelMask(), 0x3);
}

}  // namespace
