#include "analysis/NavAnalyzeAudio.h"
#include "analysis/NavAnalyzePES.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStreamAudio.h"
#include "navigation/SRStreamPES.h"
#include "parser/elementary/mpegaudio/AESHdr.h"

#include <gtest/gtest.h>

#include <limits>

using namespace DMX;

namespace {
constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
}

TEST(NavAnalyzePESTest, FirstTimeFromTheFirstTimedPacketAndALastTimeThatOnlyGrows) {
    SRRoot root(nullptr);
    auto* record = new SRStreamPES(SPL::StreamIdentifier{}, 0);
    root.AddStream(record);
    auto* a = static_cast<NavAnalyzePES*>(record->GetAnalyzer());
    a->Reset();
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
        SPL_AES::AESHdr frame;
        if (c.knownDuration) {
            ASSERT_TRUE(frame.Parse(bytes, 4));
            ASSERT_EQ(frame.GetFrameDuration(), 240000);
        }
        for (int i = 0; i < c.frames; ++i) {
            a->OnAESHdr(i * 1000 + 4, i * 1000, &frame, 1234);
        }
        EXPECT_EQ(a->AnalyzeHead(c.endOfData), c.satisfied) << c.name;
        EXPECT_EQ(record->measuredBitRate, c.rate) << c.name;
        EXPECT_TRUE(a->AnalyzeSample()) << c.name;
        EXPECT_TRUE(a->AnalyzeTail()) << c.name;
        record->units.Clear();
    }
}
