/*
 * Each test creates a stream record, adds it to a root, takes the analyser from the record and
 * resets it. It then hands the analyser header callbacks carrying a byte position, a packet
 * position and a time, as a demultiplexer would. AnalyzeHead, AnalyzeSample and AnalyzeTail say
 * whether enough has been seen, and the results are read back from the fields of the record, not
 * from the analyser. Times are in units of 100 ns and rates in bits per second.
 */
#include "analysis/NavAnalyzeAudio.h"
#include "analysis/NavAnalyzeH264.h"
#include "analysis/NavAnalyzePES.h"
#include "analysis/NavAnalyzeVC1.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStreamAudio.h"
#include "navigation/SRStreamH264.h"
#include "navigation/SRStreamPES.h"
#include "navigation/SRStreamVC1.h"
#include "parser/elementary/h264/H264HdrSlice.h"
#include "parser/elementary/vc1/VC1HdrPictureLayer.h"
#include "parser/elementary/mpegaudio/AESHdr.h"

#include <gtest/gtest.h>

#include <limits>

using namespace DMX;

namespace {
// Marks a header without a time. As the largest int64_t it can never be smaller than a real time.
constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
}

TEST(NavAnalyzePESTest, FirstTimeFromTheFirstTimedPacketAndALastTimeThatOnlyGrows) {
    SRRoot root(nullptr);
    auto* record = new SRStreamPES(SPL::StreamIdentifier{}, 0);
    root.AddStream(record);
    auto* a = static_cast<NavAnalyzePES*>(record->GetAnalyzer());
    a->Reset();
    // An untimed packet alone satisfies none of the three calls.
    a->OnPESHeader(0, kNone);
    EXPECT_FALSE(a->AnalyzeHead(false)) << "no timed packet yet";
    EXPECT_FALSE(a->AnalyzeSample());
    EXPECT_FALSE(a->AnalyzeTail());
    a->OnPESHeader(2000, kNone);
    a->OnPESHeader(4000, 7000);
    a->OnPESHeader(6000, 9000);
    EXPECT_TRUE(a->AnalyzeHead(false));
    EXPECT_EQ(record->firstTime, 7000);
    EXPECT_TRUE(a->AnalyzeSample());
    EXPECT_TRUE(a->AnalyzeTail());
    EXPECT_EQ(record->lastTime, 9000);
    // Reset empties the analyser's window but leaves the record alone: lastTime is still 9000
    // afterwards. The packet timed 8000 therefore makes the tail succeed without moving the last
    // time back.
    a->Reset();
    EXPECT_FALSE(a->AnalyzeTail()) << "a window begins with nothing seen";
    a->OnPESHeader(100000, 8000);
    EXPECT_TRUE(a->AnalyzeTail());
    EXPECT_EQ(record->lastTime, 9000);
    record->units.Clear();
}

TEST(NavAnalyzeAudioTest, RateOverTheFirstRunsFramesAndTheFallbackWithoutDurations) {
    struct Case {
        const char* name;
        int frames;
        bool knownDuration;
        bool endOfData;
        bool satisfied;
        uint32_t rate;
    };
    // The rate is the position of the last packet in bits over the duration of all frames seen.
    // Ten frames give 9000 x 8 bits in 2,400,000 units, or 300,000 bit/s; nine at the end give
    // 8000 x 8 bits in 2,160,000 units, or 296,296 after truncation.
    const Case cases[] = {
        {"ten frames of 24 ms, the last packet at 9000", 10, true, false, true,
         static_cast<uint32_t>(9000 * 8.0 * 1e7 / (10 * 240000.0))},
        {"nine frames before the end", 9, true, false, false, 0},
        {"nine frames at the end", 9, true, true, true, static_cast<uint32_t>(8000 * 8.0 * 1e7 / (9 * 240000.0))},
        {"no known duration", 10, false, false, true, NavAnalyzeAudio::kFallbackRate},
        {"nothing at the end", 0, false, true, true, NavAnalyzeAudio::kFallbackRate},
    };
    for (const Case& c : cases) {
        SRRoot root(nullptr);
        auto* record = new SRStreamAudio(SPL::StreamIdentifier{}, 0);
        root.AddStream(record);
        auto* a = static_cast<NavAnalyzeAudio*>(record->GetAnalyzer());
        a->Reset();
        // MPEG-1 layer II, 48 kHz: 1152 samples, 24 ms.
        const uint8_t bytes[4] = {0xFF, 0xFD, 0xC4, 0x00};
        // Stays default-constructed when the duration is to be unknown, which must lead to the
        // fallback rate.
        SPL_AES::AESHdr frame;
        if (c.knownDuration) {
            ASSERT_TRUE(frame.Parse(bytes, 4));
            ASSERT_EQ(frame.GetFrameDuration(), 240000);
        }
        for (int i = 0; i < c.frames; ++i) {
            // Packets start at 0, 1000, 2000 and so on, so the tenth starts at 9000. The frame
            // lies 4 bytes further on, and the expected rates use the packet position, not the
            // frame's.
            a->OnAESHdr(i * 1000 + 4, i * 1000, &frame, 1234);
        }
        EXPECT_EQ(a->AnalyzeHead(c.endOfData), c.satisfied) << c.name;
        EXPECT_EQ(record->measuredBitRate, c.rate) << c.name;
        // Holds even in the case that feeds no frame at all.
        EXPECT_TRUE(a->AnalyzeSample()) << c.name;
        EXPECT_TRUE(a->AnalyzeTail()) << c.name;
        record->units.Clear();
    }
}

TEST(NavAnalyzeVC1Test, TenPicturesGiveTheMeasuredRateAndAZeroFrameDurationTheFallback) {
    // One row: the frame duration given to the record, the number of pictures fed, and the
    // expected answer and rate of the head. Whole frames per second are used, so 10,000,000 /
    // 333,667 counts as 29 and 10,000,000 / 20,000,000 as 0, which means unknown.
    struct Case {
        const char* name;
        uint32_t frameDuration;
        int pictures;
        bool endOfData;
        bool satisfied;
        uint32_t rate;
    };
    // The last of ten pictures in the packet at byte 400,000: 25 x (400,000 x 8 / 10).
    const Case cases[] = {
        {"25 fps", 400000, 10, false, true, 8'000'000},
        {"nine pictures before the end", 400000, 9, false, false, 0},
        {"29.97 fps counts 29 frames a second", 333667, 10, false, true, 29 * 320'000},
        {"frame duration 0: the rate is unknown", 0, 10, false, true, NavAnalyzePictures::kFallbackRate},
        {"over a second a frame: the rate is unknown", 20'000'000, 10, false, true, NavAnalyzePictures::kFallbackRate},
    };
    for (const Case& c : cases) {
        SRRoot root(nullptr);
        auto* record = new SRStreamVC1(SPL::StreamIdentifier{}, 0, c.frameDuration);
        root.AddStream(record);
        root.Settings().timestampsUsable = 1;
        auto* a = static_cast<NavAnalyzeVC1*>(record->GetAnalyzer());
        a->Reset();
        SPL_VC1::VC1HdrPictureLayer picture;
        for (int i = 0; i < c.pictures; ++i) {
            // Spreads the packets evenly so that the last one starts at byte 400,000 for any
            // picture count: ten pictures are 40,000 bytes apart.
            const int64_t packet = int64_t{400000} * (i + 1) / c.pictures;
            // Only two pictures are timed, and the later one has the smaller time. This tells the
            // smallest time from the first one, and the latest from the largest.
            a->OnVC1PictureLayer(packet + 10, packet, &picture, i == 3 ? 5000 : (i == 5 ? 4000 : kNone));
        }
        EXPECT_EQ(a->AnalyzeHead(c.endOfData), c.satisfied) << c.name;
        EXPECT_EQ(record->measuredBitRate, c.rate) << c.name;
        EXPECT_EQ(record->bitRate, c.rate) << c.name;
        // Also expected in the nine-picture case, where the head has just answered false: the
        // first time does not wait for the rate.
        EXPECT_EQ(record->firstTime, 4000) << c.name << ": the smallest picture time";
        EXPECT_TRUE(a->AnalyzeSample()) << c.name;
        EXPECT_TRUE(a->AnalyzeTail()) << c.name;
        EXPECT_EQ(record->lastTime, 4000) << c.name << ": the latest timed picture, not the largest";
    }
}

TEST(NavAnalyzeH264Test, IntraSlicesSetTheFlagAndTheHeadWaitsForAHundredFramesInAMultiplex) {
    SRRoot root(nullptr);
    auto* record = new SRStreamH264(SPL::StreamIdentifier{}, 0, SPL_H264::H264StreamDescriptor{});
    root.AddStream(record);
    root.Settings().timestampsUsable = 1;
    auto* a = static_cast<NavAnalyzeH264*>(record->GetAnalyzer());
    a->Reset();
    EXPECT_FALSE(a->AnalyzeHead(false));
    SPL_H264::H264HdrSlice slice;
    // Slice types 5 to 9 say that all slices of the picture share one type: 5 is P and 7 is I.
    slice.slice_type = 5;
    a->OnH264Slice(100, 100, &slice, 1000);
    EXPECT_EQ(record->intraPictures, 0);
    slice.slice_type = 7;
    a->OnH264Slice(200, 200, &slice, kNone);
    EXPECT_EQ(record->intraPictures, 1);
    // Two slices are too few while more data may follow; the same state is accepted once the end
    // of the data is reported.
    EXPECT_FALSE(a->AnalyzeHead(false));
    EXPECT_TRUE(a->AnalyzeHead(true));
    // The time comes from the P slice, so the first time is not tied to an intra picture here.
    EXPECT_EQ(record->firstTime, 1000);
    EXPECT_EQ(record->bitRate, 0u) << "the H.264 analyser leaves the bit-rate field";
}
