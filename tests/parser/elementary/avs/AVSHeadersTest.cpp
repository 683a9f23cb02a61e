/*
 * Checks the AVS sequence header and picture start parsers field by field, using headers built by
 * AVSFixture. A sequence header must be complete and within the known limits, and a refused one
 * leaves the object with its starting values. A picture start is only a start code, so its
 * validity depends on the sequence header handed in with it.
 */
#include "parser/elementary/avs/AVSHdrSlice.h"
#include "parser/elementary/avs/AVSSeqHdr.h"

#include "tests/parser/elementary/avs/AVSBuilder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using AVSFixture::Sequence;
using SPL_AVS::AVSHdrSlice;
using SPL_AVS::AVSSeqHdr;
using StreamFixture::Size;

// Every parse through this helper also checks that the return value and IsValid agree, for refused
// headers as well as accepted ones.
bool Parse(AVSSeqHdr& header, const Sequence& s) {
    const std::vector<uint8_t> bytes = AVSFixture::SequenceHeader(s);
    const bool ok = header.Parse(bytes.data(), Size(bytes));
    EXPECT_EQ(ok, header.IsValid());
    return ok;
}

TEST(AVSHeadersTest, FullHdSequence) {
    const std::vector<uint8_t> bytes = AVSFixture::SequenceHeader(Sequence());
    // The fields after the 4-byte start code add up to 112 bits, which is 14 bytes, giving 18 in
    // total.
    ASSERT_EQ(bytes.size(), 18u);
    EXPECT_EQ(StreamFixture::Prefix(bytes, 6), (std::vector<uint8_t>{0x00, 0x00, 0x01, 0xB0, 0x20, 0x40}));
    AVSSeqHdr h;
    ASSERT_TRUE(h.Parse(bytes.data(), Size(bytes)));
    // The header length covers the start code alone, not the 18 bytes that were parsed.
    EXPECT_EQ(h.header_length, 4);
    EXPECT_EQ(h.profile_id, 0x20);
    EXPECT_EQ(h.level_id, 0x40);
    EXPECT_EQ(h.progressive_sequence, 1);
    EXPECT_EQ(h.horizontal_size, 1920);
    EXPECT_EQ(h.vertical_size, 1080);
    EXPECT_EQ(h.chroma_format, 1);
    EXPECT_EQ(h.sample_precision, 1);
    EXPECT_EQ(h.aspect_ratio, 3);
    EXPECT_EQ(h.aspect_width, 16);
    EXPECT_EQ(h.aspect_height, 9);
    EXPECT_EQ(h.frame_rate_code, 3);
    EXPECT_EQ(h.frame_rate, 25.0);
    // Frame time is in units of 100 ns: 10000000 / 25 = 400000.
    EXPECT_EQ(h.GetAvgTimePerFrame(), 400000u);
    EXPECT_EQ(h.bit_rate_lower, 0x2710u);
    EXPECT_EQ(h.bit_rate_upper, 1);
    EXPECT_EQ(h.low_delay, 0);
    EXPECT_EQ(h.bbv_buffer_size, 0x1234u);
}

TEST(AVSHeadersTest, EveryFrameRateCode) {
    // The nearest single-precision values, as the media types keep them.
    const double expected[16] = {0.0, double(23.976f), 24.0, 25.0, double(29.97f), 30.0, 50.0, double(59.94f), 60.0};
    // Fractions are cut off, not rounded: 10000000 / 24 is 416666.67 and gives 416666. Entries 9
    // to 15 are not listed and so are 0 in both tables.
    const uint32_t durations[16] = {0, 417083, 416666, 400000, 333667, 333333, 200000, 166833, 166666};
    for (uint8_t code = 0; code < 16; ++code) {
        Sequence s;
        s.frameRateCode = code;
        AVSSeqHdr h;
        // An unknown rate code does not make the header invalid; only the rate is left at 0.
        ASSERT_TRUE(Parse(h, s)) << int(code);
        EXPECT_EQ(h.frame_rate, expected[code]) << int(code);
        if (code == 4) {
            // Spells out the widened float, so that a change to a double 29.97 or to 30000/1001 is
            // noticed. The exact fraction would also shift the duration, from 333667 to 333666.
            EXPECT_EQ(h.frame_rate, 29.969999313354492);
        }
        EXPECT_EQ(h.HasFrameRate(), expected[code] > 0.0) << int(code);
        // An unknown rate is no divisor: its duration is 0, "unknown".
        EXPECT_EQ(h.GetAvgTimePerFrame(), durations[code]) << int(code);
    }
}

TEST(AVSHeadersTest, AspectRatios) {
    struct Case {
        uint8_t code;
        uint8_t width;
        uint8_t height;
    };
    // Codes without a known ratio, here 0, 5 and 15, fall back to 1:1 and the header stays valid.
    const Case cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 4, 3}, {3, 16, 9}, {4, 2, 1}, {5, 1, 1}, {15, 1, 1}};
    for (const Case& c : cases) {
        Sequence s;
        s.aspect = c.code;
        AVSSeqHdr h;
        ASSERT_TRUE(Parse(h, s));
        EXPECT_EQ(h.aspect_width, c.width) << int(c.code);
        EXPECT_EQ(h.aspect_height, c.height) << int(c.code);
    }
}

TEST(AVSHeadersTest, RefusedSequenceHeaders) {
    struct Case {
        const char* what;
        Sequence s;
    };
    std::vector<Case> cases;
    // Each case starts from a good default sequence and changes one field, so a refusal can be
    // traced to that field.
    auto add = [&](const char* what, auto change) {
        Sequence s;
        change(s);
        cases.push_back({what, s});
    };
    // One above the largest accepted width of 1920; the height below is likewise one above 1152.
    add("width 1921", [](Sequence& s) { s.width = 1921; });
    add("height 1153", [](Sequence& s) { s.height = 1153; });
    add("profile 0x48", [](Sequence& s) { s.profile = 0x48; });
    add("level 0x12", [](Sequence& s) { s.level = 0x12; });
    add("level 0", [](Sequence& s) { s.level = 0; });
    for (const Case& c : cases) {
        AVSSeqHdr h;
        EXPECT_FALSE(Parse(h, c.s)) << c.what;
    }
    // The limits themselves and every known level pass.
    for (uint8_t level : {0x10, 0x11, 0x20, 0x22, 0x40, 0x41, 0x42}) {
        Sequence s;
        s.level = level;
        s.width = 1920;
        s.height = 1152;
        AVSSeqHdr h;
        EXPECT_TRUE(Parse(h, s)) << int(level);
    }
}

TEST(AVSHeadersTest, TruncatedAndForeignBytesFail) {
    const std::vector<uint8_t> bytes = AVSFixture::SequenceHeader(Sequence());
    AVSSeqHdr h;
    // Even 17 of the 18 bytes are refused, so having the start code and the size fields is not
    // enough.
    for (size_t n = 0; n < bytes.size(); ++n) {
        EXPECT_FALSE(h.Parse(bytes.data(), static_cast<int32_t>(n))) << n;
    }
    EXPECT_FALSE(h.Parse(nullptr, 18));
    std::vector<uint8_t> other = bytes;
    other[3] = 0xB3;
    EXPECT_FALSE(h.Parse(other.data(), Size(other)));
    // Restores the start code value so that the broken prefix alone is tested.
    other[3] = 0xB0;
    other[2] = 0x02;
    EXPECT_FALSE(h.Parse(other.data(), Size(other)));
}

TEST(AVSHeadersTest, StartingValuesAndWhatAFailureLeaves) {
    // An unparsed header already reports 25 frames per second and a 1:1 aspect, so callers have to
    // check IsValid before relying on these values.
    const AVSSeqHdr fresh;
    EXPECT_FALSE(fresh.IsValid());
    EXPECT_EQ(fresh.frame_rate, 25.0);
    EXPECT_EQ(fresh.aspect_width, 1);
    EXPECT_EQ(fresh.aspect_height, 1);
    EXPECT_EQ(fresh.horizontal_size, 0);
    EXPECT_EQ(fresh.bit_rate_lower, 0u);
    AVSSeqHdr h;
    Sequence s;
    // A rate of 0 differs from the starting value of 25, which makes the reset below visible.
    s.frameRateCode = 0;
    ASSERT_TRUE(Parse(h, s));
    EXPECT_EQ(h.frame_rate, 0.0);
    // A later parse starts again from the starting values.
    s.width = 2000;
    EXPECT_FALSE(Parse(h, s));
    EXPECT_EQ(h.frame_rate, 25.0);
    // The good parse had set this to 16 from the default 16:9 code, so 1 shows that nothing from
    // it survives.
    EXPECT_EQ(h.aspect_width, 1);
}

TEST(AVSHeadersTest, PictureStartNeedsAValidSequenceHeader) {
    AVSSeqHdr sequence;
    ASSERT_TRUE(Parse(sequence, Sequence()));
    const AVSSeqHdr none;
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t size;
        const AVSSeqHdr* sequence;
        bool valid;
        uint8_t length;
    };
    const std::vector<uint8_t> intra = {0x00, 0x00, 0x01, 0xB3};
    const std::vector<uint8_t> inter = {0x00, 0x00, 0x01, 0xB6};
    const std::vector<uint8_t> user = {0x00, 0x00, 0x01, 0xB2};
    // The length shows how far a refused case got. With an unusable sequence header the start code
    // is still recognised and the length is 4; with a wrong code or only three bytes it is 0.
    const Case cases[] = {
        {intra, 4, &sequence, true, 4}, {inter, 4, &sequence, true, 4},  {user, 4, &sequence, false, 0},
        {intra, 4, &none, false, 4},    {intra, 3, &sequence, false, 0},
    };
    for (const Case& c : cases) {
        AVSHdrSlice slice;
        EXPECT_EQ(slice.ParseWithSequenceHeader(c.bytes.data(), c.size, *c.sequence), c.valid);
        EXPECT_EQ(slice.IsValid(), c.valid);
        EXPECT_EQ(slice.header_length, c.length);
    }
    AVSHdrSlice slice;
    // Parse has no sequence header to check against, so even a good picture start is refused.
    EXPECT_FALSE(slice.Parse(intra.data(), 4));
    EXPECT_FALSE(slice.IsValid());
    // IsStartCode also writes the header length: 4 on a match, and back to 0 when the next code
    // does not match.
    EXPECT_TRUE(slice.IsStartCode(inter.data()));
    EXPECT_EQ(slice.header_length, 4);
    EXPECT_FALSE(slice.IsStartCode(user.data()));
    EXPECT_EQ(slice.header_length, 0);
}

}  // namespace
