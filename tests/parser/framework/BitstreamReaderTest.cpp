/*
 * Compares the bit reader with a slow bit-by-bit reference over plain, short, empty and
 * emulation-prevented buffers. A reader is given its bytes by Init and then moved by reads and
 * skips; a read that does not fit returns 1 and sets the overrun flag, which stays set until the
 * next Init. With removal on, prevention bytes vanish from the bits read and come back as zero
 * bits at the end, so the bit count still matches the bytes given. The Exp-Golomb tests build on
 * the same end-of-data rule. Input lives in exact-sized heap blocks, so that a stray read is
 * caught.
 */
#include "parser/framework/BitstreamReader.h"

#include "parser/framework/ParserHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A heap block of exactly the given bytes, so that AddressSanitizer reports
// any read one byte past the end.
struct ExactBuffer {
    explicit ExactBuffer(const std::vector<uint8_t>& bytes) : size(static_cast<int32_t>(bytes.size())) {
        // Empty input still gets a one-byte block, while size stays 0.
        data.reset(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), data.get());
    }
    std::unique_ptr<uint8_t[]> data;
    int32_t size;
};

// Reads n bits from the given bit offset, highest bit of each byte first. For A5 3C, offset 4 and
// n 8 give 0101 0011, which is 0x53. The range must lie inside bytes, as nothing is checked, and n
// above 32 would push the first bits out of the result.
uint32_t ReferenceBits(const std::vector<uint8_t>& bytes, uint32_t offset, uint32_t n) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t bit = offset + i;
        value = (value << 1) | ((bytes[bit / 8] >> (7 - bit % 8)) & 1u);
    }
    return value;
}

// "0100 1" -> bytes, padded with zero bits; spaces are ignored.
std::vector<uint8_t> BitsToBytes(const std::string& bits) {
    std::vector<uint8_t> bytes;
    int count = 0;
    for (char c : bits) {
        if (c != '0' && c != '1') {
            continue;
        }
        if (count % 8 == 0) {
            bytes.push_back(0);
        }
        if (c == '1') {
            // For "0100 1" the second bit sets 0x40 and the fifth, with count 4, sets 0x80 >> 4 =
            // 0x08, giving 0x48.
            bytes.back() |= static_cast<uint8_t>(0x80u >> (count % 8));
        }
        ++count;
    }
    return bytes;
}

// 128 bits with no simple repetition, so a read at a wrong offset is likely to differ from the
// reference.
const std::vector<uint8_t> kPattern = {0xA5, 0x3C, 0x0F, 0xF0, 0x96, 0x69, 0x12, 0x34,
                                       0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x81, 0x7E};

TEST(BitstreamReaderTest, EveryWidthAtEveryOffsetMatchesTheBits) {
    ExactBuffer buffer(kPattern);
    // The furthest read ends at bit 64 + 32 = 96, well inside the pattern, so overrun must stay
    // false throughout.
    for (uint32_t offset = 0; offset <= 64; ++offset) {
        for (uint32_t n = 1; n <= 32; ++n) {
            SPL::BitstreamReader reader;
            reader.Init(buffer.data.get(), buffer.size);
            reader.SkipBits(offset);
            // Peeking first checks that it does not move the position: the read after it must give
            // the same bits.
            ASSERT_EQ(reader.PeekBits(n), ReferenceBits(kPattern, offset, n)) << "offset " << offset << " n " << n;
            ASSERT_EQ(reader.ReadBits(n), ReferenceBits(kPattern, offset, n)) << "offset " << offset << " n " << n;
            ASSERT_EQ(reader.GetBitsLeft(), static_cast<int32_t>(128 - offset - n));
            ASSERT_FALSE(reader.IsOverrun());
        }
    }
}

TEST(BitstreamReaderTest, MixedWidthSequenceCrossesByteAndWordBoundaries) {
    ExactBuffer buffer(kPattern);
    SPL::BitstreamReader reader;
    reader.Init(buffer.data.get(), buffer.size);
    // The widths add up to 127, so the single ReadBit after the loop takes the very last bit of
    // the pattern and still must not overrun.
    const uint32_t widths[] = {3, 7, 1, 13, 32, 5, 17, 2, 31, 9, 7};
    uint32_t offset = 0;
    for (uint32_t n : widths) {
        EXPECT_EQ(reader.ReadBits(n), ReferenceBits(kPattern, offset, n)) << "at " << offset;
        offset += n;
    }
    EXPECT_EQ(reader.ReadBit(), ReferenceBits(kPattern, offset, 1));
    EXPECT_FALSE(reader.IsOverrun());
}

// The expected value works out as 0x013C0FF0 << 7 = 0x9E07F800, joined with 0x4B to 0x9E07F84B.
TEST(BitstreamReaderTest, ThirtyTwoBitsAtOffsetSevenJoinTheTwoWords) {
    ExactBuffer buffer(kPattern);
    SPL::BitstreamReader reader;
    reader.Init(buffer.data.get(), buffer.size);
    reader.SkipBits(7);
    // Last 25 bits of A5 3C 0F F0 followed by the first 7 bits of 96.
    EXPECT_EQ(reader.ReadBits(32), ((0xA53C0FF0u & 0x01FFFFFFu) << 7) | (0x96u >> 1));
}

TEST(BitstreamReaderTest, LongSkipsMoveWordByWord) {
    ExactBuffer buffer(kPattern);
    // Every skip is longer than one 32-bit word; 64 passes exactly two words and 127 leaves a
    // single bit.
    for (uint32_t skip : {33u, 40u, 64u, 100u, 127u}) {
        SPL::BitstreamReader reader;
        reader.Init(buffer.data.get(), buffer.size);
        reader.SkipBits(skip);
        EXPECT_EQ(reader.ReadBits(1), ReferenceBits(kPattern, skip, 1)) << skip;
        EXPECT_FALSE(reader.IsOverrun()) << skip;
    }
}

// Buffers shorter than the two words never read past their end: their bits
// read back exactly, the next read overruns.
TEST(BitstreamReaderTest, ShortBuffersReadOnlyTheirOwnBytes) {
    // Sizes 1 to 8 fill the two words partly or just fully; 9 needs one byte more than they hold.
    for (size_t size = 1; size <= 9; ++size) {
        const std::vector<uint8_t> bytes(kPattern.begin(), kPattern.begin() + static_cast<std::ptrdiff_t>(size));
        ExactBuffer buffer(bytes);
        SPL::BitstreamReader reader;
        reader.Init(buffer.data.get(), buffer.size);
        // The fetched size grows by 4 for each byte loaded, and Init loads at most the eight bytes
        // of two words: 12 for size 3, 32 for both 8 and 9.
        EXPECT_EQ(reader.GetFetchedSize(), 4u * std::min<size_t>(size, 8)) << size;
        for (size_t i = 0; i < size; ++i) {
            ASSERT_EQ(reader.ReadBits(8), bytes[i]) << "size " << size << " byte " << i;
        }
        EXPECT_FALSE(reader.IsOverrun()) << size;
        EXPECT_EQ(reader.GetBitsLeft(), 0);
        // Reading exactly to the end is no overrun; only this further bit is.
        EXPECT_EQ(reader.ReadBits(1), 1u) << size;
        EXPECT_TRUE(reader.IsOverrun()) << size;
    }
}

TEST(BitstreamReaderTest, ThreeByteBufferGivesTwentyFourBitsThenOverruns) {
    // Zero bytes make the 1 returned past the end distinct from real data.
    ExactBuffer buffer({0x00, 0x00, 0x00});
    SPL::BitstreamReader reader;
    reader.Init(buffer.data.get(), buffer.size);
    EXPECT_EQ(reader.ReadBits(24), 0u);
    EXPECT_FALSE(reader.IsOverrun());
    EXPECT_EQ(reader.ReadBits(1), 1u);
    EXPECT_TRUE(reader.IsOverrun());
}

TEST(BitstreamReaderTest, OverrunAtAndPastTheEnd) {
    struct Case {
        uint32_t skip;
        uint32_t peek;
        bool overrun;
        // A request that does not fit gives 1 whatever its width, not the bits that remain: skip 9
        // and peek 8 need 17 bits of 16. Peeking 0 bits at the very end still fits.
        uint32_t value;
    };
    // Two bytes F0 0F: 16 bits.
    const Case cases[] = {
        {0, 16, false, 0xF00F}, {8, 8, false, 0x0F}, {15, 1, false, 1},
        {16, 0, false, 0},      {16, 1, true, 1},    {9, 8, true, 1},
        {0, 17, true, 1},       {0, 33, true, 1},
    };
    ExactBuffer buffer({0xF0, 0x0F});
    for (const Case& c : cases) {
        SPL::BitstreamReader reader;
        reader.Init(buffer.data.get(), buffer.size);
        reader.SkipBits(c.skip);
        EXPECT_EQ(reader.PeekBits(c.peek), c.value) << c.skip << "+" << c.peek;
        // Peeking alone sets the flag; no read has to follow.
        EXPECT_EQ(reader.IsOverrun(), c.overrun) << c.skip << "+" << c.peek;
    }
}

TEST(BitstreamReaderTest, SkipPastTheEndStopsAndStaysOverrun) {
    ExactBuffer buffer({0x12, 0x34});
    SPL::BitstreamReader reader;
    reader.Init(buffer.data.get(), buffer.size);
    reader.SkipBits(4);
    // Only 12 bits are left, so a skip of 13 moves to the end rather than staying at bit 4.
    reader.SkipBits(13);
    EXPECT_TRUE(reader.IsOverrun());
    EXPECT_EQ(reader.GetBitsLeft(), 0);
    EXPECT_EQ(reader.ReadBits(4), 1u);
    // The largest skip must not wrap: added to position 16 in 32 bits it would give 15, back
    // inside the data.
    reader.SkipBits(0xFFFFFFFFu);
    EXPECT_EQ(reader.GetBitsLeft(), 0);
    EXPECT_TRUE(reader.IsOverrun());
}

TEST(BitstreamReaderTest, InitWithoutDataLeavesNothingToRead) {
    ExactBuffer buffer({0xFF, 0xFF});
    SPL::BitstreamReader reader;
    // The null pointer outweighs the size of 10: the reader counts no bits at all.
    reader.Init(nullptr, 10);
    EXPECT_EQ(reader.GetBitsLeft(), 0);
    EXPECT_EQ(reader.ReadBits(1), 1u);
    EXPECT_TRUE(reader.IsOverrun());

    SPL::BitstreamReader empty;
    // The pointer is valid here, so it is the size alone that leaves nothing to read.
    empty.Init(buffer.data.get(), 0);
    EXPECT_EQ(empty.ReadBits(1), 1u);
    EXPECT_TRUE(empty.IsOverrun());
}

TEST(BitstreamReaderTest, InitResetsOverrunAndPosition) {
    ExactBuffer buffer({0xAB, 0xCD});
    SPL::BitstreamReader reader;
    reader.Init(buffer.data.get(), buffer.size);
    // Goes past the 16 bits to set the flag that the second Init has to clear.
    reader.SkipBits(20);
    ASSERT_TRUE(reader.IsOverrun());
    reader.Init(buffer.data.get(), buffer.size);
    EXPECT_FALSE(reader.IsOverrun());
    EXPECT_EQ(reader.ReadBits(16), 0xABCDu);
}

struct EmulationCase {
    // Becomes part of the generated test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    bool removeEmulation;
    std::vector<uint8_t> input;
    // Shorter than input when bytes are removed; the zero fill behind it is not read by this
    // suite.
    std::vector<uint8_t> expected;
};

class BitstreamReaderEmulationTest : public ::testing::TestWithParam<EmulationCase> {};

TEST_P(BitstreamReaderEmulationTest, ReadsTheExpectedBytes) {
    const EmulationCase& c = GetParam();
    ExactBuffer buffer(c.input);
    SPL::BitstreamReader reader(c.removeEmulation);
    reader.Init(buffer.data.get(), buffer.size);
    for (size_t i = 0; i < c.expected.size(); ++i) {
        // Stops after the expected bytes, so the final overrun check also holds for the cases with
        // removed bytes.
        EXPECT_EQ(reader.ReadBits(8), c.expected[i]) << "byte " << i;
    }
    EXPECT_FALSE(reader.IsOverrun());
}

// The reader holds a current word of four bytes and a look-ahead word of four, so the cases put
// the 03 in the first word, at several places in the second and in bytes loaded later. The two
// zeros before it may lie in an earlier word, so the zero count has to carry across. A dropped 03
// also restarts that count, which is why only the first of two threes goes. In RunOfPreventedZeros
// four of 14 bytes are dropped and ten remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitstreamReaderEmulationTest,
    ::testing::Values(
        EmulationCase{"RemovedAfterTwoZeros", true,
                      {0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x03, 0x01},
                      {0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x01}},
        EmulationCase{"KeptWithRemovalOff", false,
                      {0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x03, 0x01},
                      {0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x03, 0x01}},
        EmulationCase{"OnlyTheFirstOfTwoThrees", true,
                      {0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x03, 0x03},
                      {0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x03}},
        EmulationCase{"RemovedInTheFirstWordToo", true,
                      {0x00, 0x00, 0x03, 0x01, 0x55},
                      {0x00, 0x00, 0x01, 0x55}},
        EmulationCase{"ThreeOpeningLookAheadWord", true,
                      {0x11, 0x22, 0x00, 0x00, 0x03, 0x44, 0x55, 0x66},
                      {0x11, 0x22, 0x00, 0x00, 0x44, 0x55, 0x66}},
        EmulationCase{"ThreeSecondInLookAheadWord", true,
                      {0x11, 0x22, 0x33, 0x00, 0x00, 0x03, 0x44, 0x55, 0x66},
                      {0x11, 0x22, 0x33, 0x00, 0x00, 0x44, 0x55, 0x66}},
        EmulationCase{"ThreeLastInLookAheadWord", true,
                      {0x11, 0x22, 0x33, 0x44, 0x55, 0x00, 0x00, 0x03, 0x66, 0x77},
                      {0x11, 0x22, 0x33, 0x44, 0x55, 0x00, 0x00, 0x66, 0x77}},
        EmulationCase{"RemovedOnRefill", true,
                      {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x00, 0x00, 0x03, 0x01, 0x99},
                      {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x00, 0x00, 0x01, 0x99}},
        // Removing the first 03 brings the second into the look-ahead word.
        EmulationCase{"SecondThreeShiftedIntoLookAheadWord", true,
                      {0x11, 0x22, 0x00, 0x00, 0x03, 0x02, 0x00, 0x00, 0x03, 0x01, 0x55, 0x66},
                      {0x11, 0x22, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x55, 0x66}},
        EmulationCase{"RunOfPreventedZeros", true,
                      {0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x00, 0x01},
                      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}},
        EmulationCase{"ThreeAtTheVeryEnd", true,
                      {0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x03},
                      {0x11, 0x22, 0x33, 0x44, 0x00, 0x00}}),
    [](const ::testing::TestParamInfo<EmulationCase>& info) { return std::string(info.param.name); });

TEST(BitstreamReaderTest, PastThePayloadOnlyAfterItsLastBit) {
    ExactBuffer buffer({0x12, 0x34, 0x56});
    SPL::BitstreamReader reader;
    reader.Init(buffer.data.get(), buffer.size);
    // Stops one bit short of the 24, so the next ReadBit takes the last payload bit and the one
    // after it is the first beyond.
    reader.SkipBits(23);
    EXPECT_FALSE(reader.IsPastPayload());
    reader.ReadBit();
    EXPECT_FALSE(reader.IsPastPayload());
    reader.ReadBit();
    EXPECT_TRUE(reader.IsOverrun());
    EXPECT_TRUE(reader.IsPastPayload());
}

TEST(BitstreamReaderTest, RemovedBytesLeaveZeroBitsAtTheEnd) {
    ExactBuffer buffer({0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x03, 0x01});
    SPL::BitstreamReader reader(true);
    reader.Init(buffer.data.get(), buffer.size);
    // Eight bytes less the one removed leave 7 * 8 = 56 payload bits. The remaining 8 of the 64
    // read as zero without an overrun, and bit 65 is the first that fails.
    reader.SkipBits(56);
    EXPECT_EQ(reader.ReadBits(8), 0u);
    EXPECT_FALSE(reader.IsOverrun());
    EXPECT_EQ(reader.ReadBits(1), 1u);
    EXPECT_TRUE(reader.IsOverrun());
}

// What an encoder writes for a payload: 03 after every 00 00 that a byte of
// 0 to 3 follows, and after 00 00 at the very end.
std::vector<uint8_t> WithEmulationPrevention(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out;
    int zeros = 0;
    for (uint8_t b : payload) {
        if (zeros >= 2 && b <= 3) {
            out.push_back(0x03);
            // The inserted 03 breaks the run, so counting starts again with b. Payload 00 00 00 01
            // becomes 00 00 03 00 01: the third zero counts as the first of a new run, and the 01
            // needs no 03.
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    if (zeros >= 2) {
        out.push_back(0x03);
    }
    return out;
}

// Random payloads rich in zero runs and small bytes, so that prevention
// bytes fall everywhere, also close together.
std::vector<uint8_t> RandomPayload(std::mt19937& random) {
    std::uniform_int_distribution<int> length(1, 48), pick(0, 99), small(1, 3), any(0, 255);
    std::vector<uint8_t> bytes(static_cast<size_t>(length(random)));
    for (uint8_t& b : bytes) {
        const int r = pick(random);
        // About 45 in 100 bytes are zero, 25 are 1 to 3 and 30 are any value, zero included.
        b = static_cast<uint8_t>(r < 45 ? 0 : r < 70 ? small(random) : any(random));
    }
    return bytes;
}

// For random payloads with prevention bytes inserted, the reader with removal
// on gives back exactly the payload's bits: with the payload's first byte at
// every place in a word, in reads of every width. A reader over the
// de-emulated copy gives the same bits. Bits left still count the bytes
// given, so the dropped bytes come back as zero bits at the end.
TEST(BitstreamReaderTest, EmulationPreventionRemovedWhereverItFalls) {
    // The fixed seed repeats the same payloads on each run with the same standard library, so a
    // sample number in a failure can be found again.
    std::mt19937 random(20240611);
    size_t prevented = 0;
    for (int sample = 0; sample < 300; ++sample) {
        const std::vector<uint8_t> payload = RandomPayload(random);
        const std::vector<uint8_t> encoded = WithEmulationPrevention(payload);
        prevented += encoded.size() - payload.size();
        const auto payloadBits = static_cast<uint32_t>(payload.size() * 8);
        // For payload 00 00 01, encoded as 00 00 03 01, payloadBits is 24 and droppedBits is 8.
        const auto droppedBits = static_cast<uint32_t>((encoded.size() - payload.size()) * 8);

        std::vector<uint8_t> copy(encoded.size());
        // The expected return value is the encoded size, not the shortened one, so the copy is cut
        // to the payload's length by hand before comparing.
        ASSERT_EQ(SPL::CopyWithoutEmulationPrevention(encoded.data(), static_cast<int32_t>(encoded.size()), copy.data()),
                  static_cast<int32_t>(encoded.size()));
        copy.resize(payload.size());
        ASSERT_EQ(copy, payload) << "sample " << sample;
        ExactBuffer copyBuffer(copy);

        for (uint32_t lead = 0; lead < 8; ++lead) {
            // The lead bytes are not zero, so they cannot join a zero run at the start of the
            // payload and make the reader drop something else.
            std::vector<uint8_t> bytes(lead, 0xA5);
            bytes.insert(bytes.end(), encoded.begin(), encoded.end());
            ExactBuffer buffer(bytes);
            const auto totalBits = static_cast<int32_t>(bytes.size() * 8);
            for (uint32_t width = 1; width <= 32; ++width) {
                SPL::BitstreamReader reader(true);
                reader.Init(buffer.data.get(), buffer.size);
                // Leaves the reader at the payload's first bit, where the reader over the copy
                // starts without any skip.
                reader.SkipBits(8 * lead);
                SPL::BitstreamReader fromCopy(false);
                fromCopy.Init(copyBuffer.data.get(), copyBuffer.size);
                uint32_t offset = 0;
                // Takes whole widths only. With 24 payload bits and width 7 it reads at 0, 7 and
                // 14, stops at offset 21 and leaves a rest of 3 bits.
                for (; offset + width <= payloadBits; offset += width) {
                    const uint32_t expected = ReferenceBits(payload, offset, width);
                    ASSERT_EQ(reader.PeekBits(width), expected)
                        << "sample " << sample << " lead " << lead << " width " << width << " at " << offset;
                    ASSERT_EQ(reader.ReadBits(width), expected)
                        << "sample " << sample << " lead " << lead << " width " << width << " at " << offset;
                    ASSERT_EQ(fromCopy.ReadBits(width), expected)
                        << "sample " << sample << " width " << width << " at " << offset;
                    // Counted against the bytes given, prevention bytes included, so the count is
                    // not reduced when one is dropped.
                    ASSERT_EQ(reader.GetBitsLeft(), totalBits - static_cast<int32_t>(8 * lead + offset + width));
                }
                const uint32_t rest = payloadBits - offset;
                if (rest > 0) {
                    ASSERT_EQ(reader.ReadBits(rest), ReferenceBits(payload, offset, rest));
                }
                // The last payload bit has just been read, which alone does not count as past the
                // payload.
                ASSERT_FALSE(reader.IsPastPayload());
                // One zero bit for each bit dropped; the first of them already lies past the
                // payload, yet none is an overrun.
                for (uint32_t i = 0; i < droppedBits; ++i) {
                    ASSERT_EQ(reader.ReadBits(1), 0u) << "sample " << sample << " lead " << lead;
                    ASSERT_TRUE(reader.IsPastPayload());
                }
                ASSERT_FALSE(reader.IsOverrun());
                ASSERT_FALSE(fromCopy.IsOverrun());
                ASSERT_EQ(reader.GetBitsLeft(), 0);
                // A bound rather than an exact value: 4 for each byte given, prevention bytes
                // included, is the most that may be reported.
                ASSERT_LE(reader.GetFetchedSize(), 4u * bytes.size());
                ASSERT_EQ(reader.ReadBits(1), 1u);
                ASSERT_TRUE(reader.IsOverrun());
                ASSERT_TRUE(reader.IsPastPayload());
            }
        }
    }
    // Guards against an empty proof: with hardly any prevention bytes in the samples the loops
    // would pass without testing removal.
    EXPECT_GT(prevented, 300u);
}

struct GolombCase {
    const char* bits;
    // With z leading zeros, a 1 and a z-bit suffix, the value is 2^z - 1 plus the suffix: 00101
    // has z = 2 and suffix 1, so 3 + 1 = 4.
    uint32_t ue;
    // The same code read as signed: an odd value k gives (k + 1) / 2 and an even one -k / 2, so 3
    // becomes 2 and 4 becomes -2.
    int32_t se;
};

TEST(BitstreamReaderTest, ExpGolombCodes) {
    const GolombCase cases[] = {
        {"1", 0, 0},
        {"010", 1, 1},
        {"011", 2, -1},
        {"00100", 3, 2},
        {"00101", 4, -2},
        {"00110", 5, 3},
        {"00111", 6, -3},
        {"0001000", 7, 4},
        {"000010001", 16, -8},
        {"00000000 1 11111111", 510, -255},
        // 31 zeros: the widest code that fits, 2^32 - 2.
        {"0000000000000000000000000000000 1 1111111111111111111111111111111", 0xFFFFFFFEu, -0x7FFFFFFF},
    };
    for (const GolombCase& c : cases) {
        std::vector<uint8_t> bytes = BitsToBytes(c.bits);
        // Puts more data behind the code, so that reading the code alone does not reach the end of
        // the buffer.
        bytes.push_back(0xFF);
        ExactBuffer buffer(bytes);
        SPL::BitstreamReader ue;
        ue.Init(buffer.data.get(), buffer.size);
        EXPECT_EQ(ue.ReadUE(), c.ue) << c.bits;
        EXPECT_FALSE(ue.IsOverrun()) << c.bits;
        // A second reader over the same buffer, because the first has already consumed the code.
        SPL::BitstreamReader se;
        se.Init(buffer.data.get(), buffer.size);
        EXPECT_EQ(se.ReadSE(), c.se) << c.bits;
    }
}

TEST(BitstreamReaderTest, ConsecutiveGolombCodesAcrossBytes) {
    // The codes take 1 + 3 + 3 + 5 + 7 + 9 + 1 = 29 bits, so several cross a byte boundary; the
    // three padding bits are not read.
    ExactBuffer buffer(BitsToBytes("1 010 011 00100 0001000 000010001 1"));
    SPL::BitstreamReader reader;
    reader.Init(buffer.data.get(), buffer.size);
    for (uint32_t expected : {0u, 1u, 2u, 3u, 7u, 16u, 0u}) {
        EXPECT_EQ(reader.ReadUE(), expected);
    }
    EXPECT_FALSE(reader.IsOverrun());
}

// The 1 returned past the end is what stops the zero count. Eight zeros give a base of 255, and
// the 8-bit suffix, also past the end, adds 1 for 256.
TEST(BitstreamReaderTest, GolombAtTheEndOfTheDataStopsCounting) {
    ExactBuffer buffer({0x00});
    SPL::BitstreamReader reader;
    reader.Init(buffer.data.get(), buffer.size);
    // Eight zeros, then the end reads as a 1 and the suffix as 1.
    EXPECT_EQ(reader.ReadUE(), 256u);
    EXPECT_TRUE(reader.IsOverrun());
    EXPECT_EQ(reader.GetBitsLeft(), 0);
}

TEST(BitstreamReaderTest, GolombWithMoreThanThirtyOneZerosIsCapped) {
    // Four zero bytes are 32 zeros, one more than the widest code that fits; the larger sizes show
    // that the result does not depend on how many follow.
    for (size_t zeroBytes : {4u, 5u, 40u}) {
        std::vector<uint8_t> bytes(zeroBytes, 0x00);
        bytes.push_back(0xFF);
        ExactBuffer buffer(bytes);
        SPL::BitstreamReader reader;
        reader.Init(buffer.data.get(), buffer.size);
        EXPECT_EQ(reader.ReadUE(), 0xFFFFFFFFu) << zeroBytes;
        EXPECT_TRUE(reader.IsOverrun()) << zeroBytes;
        // Counting stops after 32 bits, so real data is left although the flag is set: 40 - 32 = 8
        // bits for four zero bytes, 296 for forty.
        EXPECT_EQ(reader.GetBitsLeft(), buffer.size * 8 - 32) << zeroBytes;

        SPL::BitstreamReader se;
        se.Init(buffer.data.get(), buffer.size);
        // The signed rule would turn 0xFFFFFFFF into 2^31, which does not fit in int32_t, so the
        // largest value is expected instead.
        EXPECT_EQ(se.ReadSE(), INT32_MAX) << zeroBytes;
    }
}

}  // namespace
