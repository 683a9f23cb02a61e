/*
 * Builds four-byte AES3 headers from fixture fields and parses them with AES3Hdr, checking that
 * the codes come back as real values and that bad headers are refused. The parsed objects are then
 * compared with DiffersFrom, which looks at the format codes and ignores per-packet fields.
 */
#include <gtest/gtest.h>

#include <vector>

#include "parser/elementary/aes3/AES3Hdr.h"
#include "tests/parser/elementary/support/AudioFixtures.h"

namespace {

using AudioFixtures::Aes3;
using AudioFixtures::Aes3Header;

TEST(AES3HdrTest, ChannelsAndSampleSizes) {
    for (uint32_t channels = 0; channels < 4; ++channels) {
        for (uint32_t bits = 0; bits < 3; ++bits) {
            Aes3 f;
            f.channels = channels;
            f.bitsCode = bits;
            f.channelId = 0x5A;
            f.packetSize = 4000;
            const std::vector<uint8_t> bytes = Aes3Header(f);
            SPL_AES3::AES3Hdr h;
            ASSERT_TRUE(h.Parse(bytes.data(), 4));
            // The two-bit channel code counts pairs beyond the first, so codes 0 to 3 give 2, 4, 6
            // and 8 channels.
            EXPECT_EQ(h.GetChannelCount(), 2 + 2 * channels);
            // Codes 0, 1 and 2 give 16, 20 and 24 bits. Code 3 is left out of the loop because the
            // parser refuses it.
            EXPECT_EQ(h.GetBitsPerSample(), 16 + 4 * bits);
            EXPECT_EQ(h.GetChannelIdentification(), 0x5A);
            EXPECT_EQ(h.GetAudioPacketSize(), 4000);
        }
    }
}

TEST(AES3HdrTest, RefusedHeaders) {
    Aes3 bits3;
    bits3.bitsCode = 3;
    // Everything else keeps its default, so the nonzero alignment alone causes the refusal.
    Aes3 aligned;
    aligned.alignment = 1;
    for (const Aes3& f : {bits3, aligned}) {
        const std::vector<uint8_t> bytes = Aes3Header(f);
        SPL_AES3::AES3Hdr h;
        EXPECT_FALSE(h.Parse(bytes.data(), 4));
    }
    const std::vector<uint8_t> good = Aes3Header(Aes3{});
    for (int32_t size = 0; size < 4; ++size) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + size);
        SPL_AES3::AES3Hdr h;
        // Size 0 is paired with a null pointer, so Parse has to turn down an empty input without
        // reading it.
        EXPECT_FALSE(h.Parse(size == 0 ? nullptr : cut.data(), size));
    }
}

TEST(AES3HdrTest, DiffersFromComparesTheCodes) {
    auto parse = [](const Aes3& f) {
        const std::vector<uint8_t> bytes = Aes3Header(f);
        SPL_AES3::AES3Hdr h;
        EXPECT_TRUE(h.Parse(bytes.data(), 4));
        return h;
    };
    const SPL_AES3::AES3Hdr a = parse(Aes3{});
    Aes3 f;
    f.packetSize = 10;
    f.channelId = 3;
    // Packet size and channel identification may change from packet to packet without counting as
    // a new format.
    EXPECT_FALSE(a.DiffersFrom(parse(f)));
    f.channels = 1;
    EXPECT_TRUE(a.DiffersFrom(parse(f)));
    f = Aes3{};
    f.bitsCode = 2;
    EXPECT_TRUE(a.DiffersFrom(parse(f)));
    // A header that was never parsed differs from a parsed one, even one with default codes.
    EXPECT_TRUE(a.DiffersFrom(SPL_AES3::AES3Hdr{}));
}

}  // namespace
