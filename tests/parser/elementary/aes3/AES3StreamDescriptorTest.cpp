/*
 * Feeds AES3 headers to a stream descriptor, which confirms a stream only after four headers in a
 * row agree with its reference header. The synthetic tests show what restarts that run: a
 * different layout, which also replaces the reference, or a header that does not parse, which
 * leaves the reference alone. The last test runs a real transport stream through both the header
 * parser and the descriptor and compares the result with recorded probe data.
 */
#include <gtest/gtest.h>

#include "parser/elementary/aes3/AES3StreamDescriptor.h"
#include "tests/parser/elementary/support/AudioFixtures.h"
#include "tests/parser/elementary/support/PesPayloads.h"
#include "tests/parser/elementary/support/ProbeOracle.h"
#include "tests/support/TestData.h"

namespace {

using AudioFixtures::Aes3;
using AudioFixtures::Aes3Header;

// Passes on Detect's own result, which is true once the run is complete, not when a single header
// parses.
bool Feed(SPL_AES3::AES3StreamDescriptor& d, const Aes3& f) {
    const std::vector<uint8_t> bytes = Aes3Header(f);
    return d.Detect(bytes.data(), static_cast<int32_t>(bytes.size()));
}

TEST(AES3StreamDescriptorTest, TheFourthAgreeingHeaderConfirms) {
    SPL_AES3::AES3StreamDescriptor d;
    EXPECT_FALSE(Feed(d, Aes3{}));
    EXPECT_FALSE(Feed(d, Aes3{}));
    EXPECT_FALSE(Feed(d, Aes3{}));
    EXPECT_FALSE(d.IsConfirmed());
    EXPECT_TRUE(Feed(d, Aes3{}));
    EXPECT_TRUE(d.IsConfirmed());
    // Once confirmed, a further agreeing header keeps the result true.
    EXPECT_TRUE(Feed(d, Aes3{}));
}

TEST(AES3StreamDescriptorTest, AnotherLayoutRestartsTheRunWithItAsReference) {
    SPL_AES3::AES3StreamDescriptor d;
    Feed(d, Aes3{});
    Feed(d, Aes3{});
    Feed(d, Aes3{});
    Aes3 four;
    four.channels = 1;
    // The differing header counts as the first of its own run, so three more like it are enough:
    // the fourth four-channel header confirms.
    EXPECT_FALSE(Feed(d, four));
    EXPECT_EQ(d.GetReferenceHeader().GetChannelCount(), 4);
    EXPECT_FALSE(Feed(d, four));
    EXPECT_FALSE(Feed(d, four));
    EXPECT_TRUE(Feed(d, four));
}

TEST(AES3StreamDescriptorTest, AFailedParseRestartsTheRunButKeepsTheReference) {
    SPL_AES3::AES3StreamDescriptor d;
    Feed(d, Aes3{});
    Feed(d, Aes3{});
    Feed(d, Aes3{});
    Aes3 bad;
    bad.alignment = 3;
    // The run stood at three, so a good header here would have confirmed. The refused one sets the
    // count back to zero, and four good headers are needed again.
    EXPECT_FALSE(Feed(d, bad));
    EXPECT_TRUE(d.GetReferenceHeader().IsValid());
    EXPECT_FALSE(Feed(d, Aes3{}));
    EXPECT_FALSE(Feed(d, Aes3{}));
    EXPECT_FALSE(Feed(d, Aes3{}));
    EXPECT_TRUE(Feed(d, Aes3{}));
    d.Reset();
    EXPECT_FALSE(d.IsConfirmed());
    // Reset drops the confirmation but keeps the reference header, so a valid reference does not
    // by itself mean a confirmed stream.
    EXPECT_TRUE(d.GetReferenceHeader().IsValid());
}

TEST(AES3StreamDescriptorTest, Smpte302mTransportStream) {
    const std::string name = "s302m.ts";
    const std::vector<PesPayloads::Piece> pieces = PesPayloads::FromTransportStream(TestData::ReadFile(name), 0x100);
    const std::vector<PesPayloads::Piece> packets = PesPayloads::JoinPackets(pieces);
    std::vector<const PesPayloads::Piece*> starts;
    for (const PesPayloads::Piece& piece : pieces) {
        if (piece.packetStart) {
            starts.push_back(&piece);
        }
    }
    // The loop below uses one index for both lists, so every joined packet must have exactly one
    // starting piece.
    ASSERT_EQ(starts.size(), packets.size());
    const ProbeOracle::Probe probe = ProbeOracle::Read(name);
    const std::vector<ProbeOracle::Packet> oracle = probe.PacketsOf(0);
    ASSERT_EQ(packets.size(), oracle.size());
    SPL_AES3::AES3StreamDescriptor d;
    int confirmedAt = -1;
    for (size_t i = 0; i < packets.size(); ++i) {
        const std::vector<uint8_t>& p = packets[i].bytes;
        EXPECT_EQ(p.size(), oracle[i].size);
        SPL_AES3::AES3Hdr h;
        ASSERT_TRUE(h.Parse(p.data(), static_cast<int32_t>(p.size()))) << i;
        // The size field counts the audio data without the four header bytes.
        EXPECT_EQ(h.GetAudioPacketSize(), p.size() - 4) << i;
        EXPECT_EQ(h.GetChannelCount(), probe.FindStream(0)->channels);
        EXPECT_EQ(h.GetBitsPerSample(), 16);
        // Detection sees the first piece of each packet.
        if (d.Detect(starts[i]->bytes.data(), static_cast<int32_t>(starts[i]->bytes.size())) && confirmedAt < 0) {
            confirmedAt = static_cast<int>(i);
        }
    }
    // Indexes start at 0, so 3 is the fourth packet, the same threshold as with synthetic headers.
    EXPECT_EQ(confirmedAt, 3);
}

}  // namespace
