// The audio seek calculator and the calculator base: the start position is
// the target's byte form, no range is ever asked for, and a follower writes
// nothing.

#include "analysis/seek/NavScanerCalculatorAudio.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStreamAudio.h"
#include "tests/analysis/seek/PesScan.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace DMX;
constexpr int64_t kNone = PesScan::kNone;

// One audio stream under a root. Tests reach the calculator through the stream because the result
// is written to the stream's seekResult and not returned.
struct AudioStream {
    SRRoot root{nullptr};
    SRStreamAudio* stream = nullptr;

    AudioStream() {
        SPL::StreamIdentifier id;
        // 0xC0 is the first of the MPEG audio stream ids.
        id.Set(0, 0xC0, 0, 0, 0);
        stream = new SRStreamAudio(id, 0);
        root.AddStream(stream);
    }
    NavScanerCalculator& Calculator() { return *stream->GetCalculator(); }
};

// True when no field holds a value, the state expected after ResetSeekResult. It shows that a call
// has written nothing.
bool IsUnknown(const SRSeekResult& r) {
    return r.startPosition == kNone && r.targetPosition == kNone && r.endPosition == kNone &&
           r.targetTime == kNone && r.referenceTime == kNone && r.referenceOffset == kNone &&
           r.seekPositions.empty() && r.groupStartPosition == kNone;
}

TEST(NavScanerCalculatorAudio, TheStartIsTheTargetsByteFormAndNothingIsScanned) {
    AudioStream s;
    NavSeekPosition target;
    target.unit = NavTimeUnit_MediaTime;
    target.time = 5'000'000;
    // Time and byte position differ, so the result of 24,000 shows which of the two became the
    // start. They also fit each other: half a second at 384 kbit/s is 24,000 bytes.
    target.bytePosition = 24'000;
    s.Calculator().SetSeekPosition(target);
    // Values no calculation would give, so a write to either output parameter shows.
    int64_t start = -7;
    int64_t end = -9;
    // S_FALSE is a success code, so a test with SUCCEEDED could not tell it from S_OK; the exact
    // value says that there is nothing to scan.
    EXPECT_EQ(s.Calculator().CalculateScanRange(&start, &end), S_FALSE);
    EXPECT_EQ(start, -7);
    EXPECT_EQ(end, -9);
    EXPECT_EQ(s.stream->seekResult.startPosition, 24'000);
    EXPECT_EQ(s.stream->seekResult.targetPosition, kNone);

    // Without this reset the 24,000 from the first call would remain and hide whether the second
    // call writes.
    s.stream->ResetSeekResult();
    EXPECT_EQ(s.Calculator().CalculateScanRangeAt(&start, &end, 1000, 2000), S_FALSE);
    EXPECT_TRUE(IsUnknown(s.stream->seekResult));
}

TEST(NavScanerCalculatorAudio, TheBaseCalculatorNeverScansAndWritesNothing) {
    NavScanerCalculator base;
    int64_t start = 1;
    int64_t end = 2;
    base.SetSeekPosition(NavSeekPosition());
    base.Reset();
    EXPECT_EQ(base.CalculateScanRange(&start, &end), S_FALSE);
    EXPECT_EQ(base.CalculateScanRangeAt(&start, &end, 10, 20), S_FALSE);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 2);
}

// ffprobe's frames of a bare audio stream: start, size, time and duration in 100 ns.
struct Frame {
    int64_t position, size, time, duration;
};

std::vector<Frame> ProbeFrames(const std::string& name) {
    std::vector<Frame> frames;
    std::ifstream in(TestData::Path(name + ".probe.csv"));
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 looks only at the start of the line, which makes it a prefix test.
        if (line.rfind("packet,", 0) != 0) continue;
        const std::vector<std::string> f = PesScan::SplitCsv(line);
        // Field 10 is read below, so a row needs at least 11 fields. Rows without a file position
        // cannot be matched to a byte and are skipped.
        if (f.size() < 11 || f[10] == "N/A") continue;
        // Adding 0.5 before the cast rounds to the nearest unit. 0.024 s becomes 240,000 even if
        // the product comes out just below that.
        frames.push_back({std::stoll(f[10]), std::stoll(f[9]), static_cast<int64_t>(std::stod(f[4]) * 1e7 + 0.5),
                          static_cast<int64_t>(std::stod(f[8]) * 1e7 + 0.5)});
    }
    return frames;
}

class NavScanerCalculatorAudioReal : public ::testing::TestWithParam<const char*> {};

TEST_P(NavScanerCalculatorAudioReal, TheStartLiesInTheFrameOfTheTargetTime) {
    const std::string name = GetParam();
    const std::vector<Frame> frames = ProbeFrames(name);
    ASSERT_FALSE(frames.empty());
    const auto bitRate = static_cast<uint32_t>(std::stoul(PesScan::FlatValue(name, "format.bit_rate")));
    AudioStream s;
    // Steps through the stream in tenths of a second and stops before the start of the last frame.
    for (int64_t t = 0; t < frames.back().time; t += 1'000'000) {
        // The seeking object derives the byte form from the time.
        NavSeekPosition target;
        target.unit = NavTimeUnit_MediaTime;
        target.time = t;
        target.ConvertUnits(0, bitRate);
        s.stream->ResetSeekResult();
        s.Calculator().SetSeekPosition(target);
        int64_t start = kNone;
        int64_t end = 0;
        ASSERT_EQ(s.Calculator().CalculateScanRange(&start, &end), S_FALSE);
        const int64_t b = s.stream->seekResult.startPosition;
        EXPECT_EQ(b, target.bytePosition);
        // The end of each frame is exclusive, so a byte on a boundary belongs to the frame that
        // begins there.
        const auto holding = std::find_if(frames.begin(), frames.end(),
                                          [b](const Frame& f) { return f.position <= b && b < f.position + f.size; });
        ASSERT_NE(holding, frames.end()) << t;
        // Allows one frame of error, because the byte form assumes a constant rate while real
        // frames vary in size: at 44,100 Hz and 192 kbit/s an MP2 frame averages about 626.9
        // bytes, so some frames carry a padding byte.
        EXPECT_LE(std::abs(holding->time - t), holding->duration) << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, NavScanerCalculatorAudioReal,
                         ::testing::Values("mp2_48000_384k_stereo.mp2", "mp2_44100_192k_stereo.mp2",
                                           "ac3_384k_2ch.ac3", "ac3_448k_6ch.ac3"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // ac3_384k_2ch.ac3 becomes ac3_384k_2ch_ac3.
                             std::string n = info.param;
                             for (char& ch : n) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // char values.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return n;
                         });

}  // namespace
