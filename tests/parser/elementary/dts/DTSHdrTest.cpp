/*
 * These tests check the DTS core header and the DTS-HD extension substream header against frames
 * built in memory. A test changes a few fields of a fixture struct, the fixture packs them into
 * bytes, and Parse reads them back for the getters to be compared with known values. The core
 * tests mostly go through ParseCore, which expects success; tests of refused or cut headers call
 * Parse themselves. The extension tests also cover the header CRC and the values one header object
 * keeps from one Parse to the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "parser/elementary/dts/DTSHDHdr.h"
#include "parser/elementary/dts/DTSHdr.h"
#include "tests/parser/elementary/support/AudioFixtures.h"

namespace {

using AudioFixtures::DtsCore;
using AudioFixtures::DtsCoreFrame;
using AudioFixtures::DtsHd;
using AudioFixtures::DtsHdSubstream;

// A failed parse is recorded but does not stop the test, so callers still get a header to check.
// The byte vector is gone on return, so the getters must work from values held in the header.
SPL_DTS::DTSHdr ParseCore(const DtsCore& f) {
    const std::vector<uint8_t> bytes = DtsCoreFrame(f);
    SPL_DTS::DTSHdr h;
    EXPECT_TRUE(h.Parse(bytes.data(), static_cast<int32_t>(bytes.size())));
    return h;
}

TEST(DTSHdrTest, CoreFrameAt48kAnd1536k) {
    const SPL_DTS::DTSHdr h = ParseCore(DtsCore{});
    EXPECT_EQ(h.GetSamplingFrequency(), 48000);
    EXPECT_EQ(h.GetBitrate(), 1536000u);
    EXPECT_EQ(h.GetChannelCount(), 5u);
    // Durations are in units of 100 ns: 512 samples at 48000 Hz are 512 * 10000000 / 48000 =
    // 106666.7, rounded to 106667.
    EXPECT_EQ(h.GetFrameDuration(), 106667u);
    // The size field holds the frame length less one, hence 2012 here and 2013 bytes below.
    EXPECT_EQ(h.GetFsize(), 2012);
    EXPECT_EQ(h.GetFrameBytes(), 2013u);
    EXPECT_EQ(h.GetAmode(), 9);
    EXPECT_FALSE(h.Is14Bit());
}

TEST(DTSHdrTest, VariableRateIsThatOfTheFrame) {
    DtsCore f;
    f.rate = 30;
    // The expected value follows from the frame size and the rounded duration: 2013 * 8 * 10000000
    // / 106667 = 1509745. With the unrounded duration it would be 1509750.
    EXPECT_EQ(ParseCore(f).GetBitrate(), 1509745u);
}

TEST(DTSHdrTest, RateTable) {
    // Entries are tenths of a kbit/s so that 1411.2 fits an integer: 14112 * 100 = 1411200 bit/s.
    const uint32_t kbps10[29] = {320,   560,   640,   960,   1120,  1280,  1920,  2240,  2560,  3200,
                                 3840,  4480,  5120,  5760,  6400,  7680,  9600,  10240, 11520, 12800,
                                 13440, 14080, 14112, 14720, 15360, 19200, 20480, 30720, 38400};
    for (uint32_t code = 0; code < 29; ++code) {
        DtsCore f;
        f.rate = code;
        EXPECT_EQ(ParseCore(f).GetBitrate(), kbps10[code] * 100) << code;
    }
}

TEST(DTSHdrTest, SamplingFrequencyCodes) {
    // A 0 marks a code without a frequency, for which Parse itself must fail; the same table
    // therefore drives both checks below.
    const uint16_t expected[16] = {0, 8000, 16000, 32000, 0, 0, 11025, 22050, 44100, 0, 0, 12000, 24000, 48000, 0, 0};
    for (uint32_t code = 0; code < 16; ++code) {
        DtsCore f;
        f.sfreq = code;
        const std::vector<uint8_t> bytes = DtsCoreFrame(f);
        SPL_DTS::DTSHdr h;
        EXPECT_EQ(h.Parse(bytes.data(), static_cast<int32_t>(bytes.size())), expected[code] != 0) << code;
        if (expected[code] != 0) {
            EXPECT_EQ(h.GetSamplingFrequency(), expected[code]);
        }
    }
}

TEST(DTSHdrTest, ChannelCountsByArrangement) {
    // Arrangements 16 and 17 still parse and count as one channel.
    const uint32_t expected[] = {1, 2, 2, 2, 2, 3, 3, 4, 4, 5, 6, 6, 6, 7, 8, 8, 1, 1};
    for (uint32_t amode = 0; amode < 18; ++amode) {
        DtsCore f;
        f.amode = amode;
        EXPECT_EQ(ParseCore(f).GetChannelCount(), expected[amode]) << amode;
    }
}

TEST(DTSHdrTest, RefusedHeaders) {
    struct Case {
        const char* name;
        DtsCore fields;
    };
    std::vector<Case> cases;
    // The struct is reset before each change, so every case has a single fault and a refusal can
    // be traced to it.
    DtsCore f;
    f.nblks = 4;
    cases.push_back({"nblks 4", f});
    f = DtsCore{};
    f.fsize = 94;
    cases.push_back({"fsize 94", f});
    f = DtsCore{};
    f.fixedBit = 1;
    cases.push_back({"fixed bit", f});
    f = DtsCore{};
    f.shortCount = 30;
    cases.push_back({"normal frame with short count 30", f});
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = DtsCoreFrame(c.fields);
        SPL_DTS::DTSHdr h;
        EXPECT_FALSE(h.Parse(bytes.data(), static_cast<int32_t>(bytes.size()))) << c.name;
        EXPECT_FALSE(h.IsValid()) << c.name;
    }
    // With ftype 0 a short count of 3 is accepted, while a normal frame is refused even at 30.
    f = DtsCore{};
    f.ftype = 0;
    f.shortCount = 3;
    ParseCore(f);  // termination frames may be short
}

TEST(DTSHdrTest, CutHeaderFails) {
    DtsCore f;
    // The header CRC pushes the later fields back by two bytes, and source resolution 5 reads as
    // 24 bits, so a field that was read can be told from one left at 0.
    f.cpf = 1;
    f.pcmr = 5;
    const std::vector<uint8_t> frame = DtsCoreFrame(f);
    // The fields up to HFLAG end in byte 11.
    for (int32_t size = 0; size < 11; ++size) {
        // The copy ends exactly at the cut, so the bytes that follow in the full frame are not
        // there to be read by mistake.
        const std::vector<uint8_t> cut(frame.begin(), frame.begin() + size);
        SPL_DTS::DTSHdr h;
        EXPECT_FALSE(h.Parse(size == 0 ? nullptr : cut.data(), size)) << size;
    }
    // The fields after it (here with the header CRC, up to byte 15) are read
    // only when all of them are there.
    for (int32_t size = 11; size <= 15; ++size) {
        const std::vector<uint8_t> cut(frame.begin(), frame.begin() + size);
        SPL_DTS::DTSHdr h;
        EXPECT_TRUE(h.Parse(cut.data(), size)) << size;
        EXPECT_EQ(h.GetBitsPerSample(), size == 15 ? 24 : 0) << size;
    }
}

TEST(DTSHdrTest, BitsPerSampleFromTheSourceResolution) {
    // Codes 4 and 7 give 0 bits, yet the header stays valid, unlike a frequency code without a
    // value.
    const uint8_t expected[8] = {16, 16, 20, 20, 0, 24, 24, 0};
    for (uint32_t pcmr = 0; pcmr < 8; ++pcmr) {
        DtsCore f;
        f.pcmr = pcmr;
        EXPECT_EQ(ParseCore(f).GetBitsPerSample(), expected[pcmr]) << pcmr;
    }
    EXPECT_EQ(SPL_DTS::DTSHdr{}.GetBitsPerSample(), 0);
}

TEST(DTSHdrTest, DiffersFromComparesFrequencyAndSize) {
    const SPL_DTS::DTSHdr a = ParseCore(DtsCore{});
    DtsCore f;
    // Another arrangement and bit rate leave frequency and frame size alone, so the headers still
    // count as agreeing.
    f.amode = 2;
    f.rate = 15;
    EXPECT_FALSE(a.DiffersFrom(ParseCore(f)));
    f = DtsCore{};
    f.fsize = 1000;
    EXPECT_TRUE(a.DiffersFrom(ParseCore(f)));
    f = DtsCore{};
    f.sfreq = 8;
    EXPECT_TRUE(a.DiffersFrom(ParseCore(f)));
    EXPECT_TRUE(a.DiffersFrom(SPL_DTS::DTSHdr{}));
}

TEST(DTSHDHdrTest, Crc16MatchesTheBitwiseReference) {
    std::vector<uint8_t> bytes(64);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // As 37 is odd, the 64 bytes all differ, so a swapped or skipped byte changes the input of
        // the CRC.
        bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    for (size_t n = 0; n <= bytes.size(); ++n) {
        EXPECT_EQ(SPL_DTS::DTSHDHdr::Crc16(0xFFFF, bytes.data(), static_cast<int32_t>(n)),
                  AudioFixtures::DtsHdCrc(bytes.data(), n))
            << n;
    }
    // No input leaves the start value as it is, even with a null pointer.
    EXPECT_EQ(SPL_DTS::DTSHDHdr::Crc16(0xFFFF, nullptr, 0), 0xFFFF);
}

TEST(DTSHDHdrTest, SubstreamWithStaticFields) {
    const std::vector<uint8_t> bytes = DtsHdSubstream(DtsHd{});
    SPL_DTS::DTSHDHdr h;
    ASSERT_TRUE(h.Parse(bytes.data(), static_cast<int32_t>(bytes.size())));
    EXPECT_EQ(h.GetHeaderSize(), 16);
    EXPECT_EQ(h.GetExtSSFsize(), 2048u);
    EXPECT_EQ(h.GetFrameBytes(), 2048u);
    EXPECT_EQ(h.GetReferenceClock(), 48000);
    // 2048 samples at 48000 Hz last 426666.7 units of 100 ns, rounded up.
    EXPECT_EQ(h.GetFrameDuration(), 426667u);
    EXPECT_EQ(h.GetPresentationCount(), 1);
    EXPECT_EQ(h.GetAssetCount(), 1);
    EXPECT_EQ(h.GetRate(), 1920000u);
}

TEST(DTSHDHdrTest, DurationsAndLongSizes) {
    // The duration is (code + 1) * 512 ticks of the reference clock. Clock 0 is 32000 Hz, so code
    // 7 gives 4096 / 32000 s = 1280000 units; clock 1 is 44100 Hz, so code 1 gives 1024 / 44100 s
    // = 232200.
    const struct {
        uint32_t clock;
        uint32_t duration;
        uint32_t longSizes;
        uint32_t timeStamp;
        uint64_t expected;
    } cases[] = {
        {2, 0, 0, 0, 106667},
        {0, 7, 0, 0, 1280000},
        {1, 1, 1, 0, 232200},
        {2, 3, 1, 1, 426667},
    };
    for (const auto& c : cases) {
        DtsHd f;
        f.refClockCode = c.clock;
        f.durationCode = c.duration;
        f.longSizes = c.longSizes;
        f.timeStamp = c.timeStamp;
        f.presentations = 3;
        f.assets = 2;
        // A 300-byte header and a 70000-byte substream do not fit the short size fields of 8 and
        // 16 bits, so these cases depend on the long ones being read.
        f.headerSize = c.longSizes ? 300 : 20;
        f.substreamSize = c.longSizes ? 70000 : 1000;
        const std::vector<uint8_t> bytes = DtsHdSubstream(f);
        SPL_DTS::DTSHDHdr h;
        ASSERT_TRUE(h.Parse(bytes.data(), static_cast<int32_t>(bytes.size())));
        EXPECT_EQ(h.GetFrameDuration(), c.expected);
        EXPECT_EQ(h.GetHeaderSize(), f.headerSize);
        EXPECT_EQ(h.GetExtSSFsize(), f.substreamSize);
        EXPECT_EQ(h.GetPresentationCount(), 3);
        EXPECT_EQ(h.GetAssetCount(), 2);
    }
}

// Clock, duration and presentation count carry over inside the header object, so a caller must
// reuse one object along the stream. A fresh object has no clock to fall back on and reports a
// duration of 0.
TEST(DTSHDHdrTest, WithoutStaticFieldsTheLastClockStays) {
    SPL_DTS::DTSHDHdr h;
    const std::vector<uint8_t> withFields = DtsHdSubstream(DtsHd{});
    ASSERT_TRUE(h.Parse(withFields.data(), static_cast<int32_t>(withFields.size())));
    DtsHd bare;
    bare.staticFields = 0;
    bare.headerSize = 12;
    const std::vector<uint8_t> without = DtsHdSubstream(bare);
    ASSERT_TRUE(h.Parse(without.data(), static_cast<int32_t>(without.size())));
    EXPECT_EQ(h.GetReferenceClock(), 48000);
    EXPECT_EQ(h.GetFrameDuration(), 426667u);
    EXPECT_EQ(h.GetPresentationCount(), 1);
    SPL_DTS::DTSHDHdr fresh;
    ASSERT_TRUE(fresh.Parse(without.data(), static_cast<int32_t>(without.size())));
    EXPECT_EQ(fresh.GetFrameDuration(), 0u);
}

TEST(DTSHDHdrTest, RefusedHeaders) {
    DtsHd wrongCrc;
    wrongCrc.breakCrc = true;
    DtsHd clock3;
    clock3.refClockCode = 3;
    DtsHd tiny;
    tiny.headerSize = 4;
    // One fault each: a wrong CRC, a clock code without a clock, and a header size of only 4
    // bytes.
    for (const DtsHd& f : {wrongCrc, clock3, tiny}) {
        const std::vector<uint8_t> bytes = DtsHdSubstream(f);
        SPL_DTS::DTSHDHdr h;
        EXPECT_FALSE(h.Parse(bytes.data(), static_cast<int32_t>(bytes.size())));
        EXPECT_FALSE(h.IsValid());
    }
    // A header larger than the bytes given.
    const std::vector<uint8_t> bytes = DtsHdSubstream(DtsHd{});
    SPL_DTS::DTSHDHdr h;
    // The header takes 16 bytes, so 15 are refused and 16 are enough, though the substream itself
    // is 2048 bytes long.
    EXPECT_FALSE(h.Parse(bytes.data(), 15));
    EXPECT_TRUE(h.Parse(bytes.data(), 16));
    EXPECT_TRUE(h.DiffersFrom(SPL_DTS::DTSHDHdr{}));
    SPL_DTS::DTSHDHdr other;
    ASSERT_TRUE(other.Parse(bytes.data(), 16));
    EXPECT_FALSE(h.DiffersFrom(other));
}

}  // namespace
