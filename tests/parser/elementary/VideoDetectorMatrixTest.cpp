// Every test stream goes through both video detectors of this folder, whole
// and piece by piece as the detection set feeds them; each must accept the
// streams of its own format and refuse all others.
#include "parser/elementary/mpeg4/MPEG4StreamDescriptor.h"
#include "parser/elementary/ves/VESStreamDetector.h"
#include "tests/parser/elementary/support/DetectorMatrix.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using DetectorMatrix::AllStreams;
using DetectorMatrix::DetectPieceByPiece;

bool Carries(const std::string& name, const std::set<std::string>& codecs) {
    for (const TestData::OracleStream& s : TestData::ReadStreamsOracle(name)) {
        if (codecs.count(s.codecName) != 0) return true;
    }
    return false;
}

bool IsBare(const std::string& name) {
    const std::string ext = std::filesystem::path(name).extension().string();
    return ext == ".m1v" || ext == ".m2v" || ext == ".m4v";
}

// A detector for bare streams also finds its format in a container whose
// packets hold the headers and the first picture one after the other; that
// is how a container that carries the format is told from one that does not.
// The exception: an MP4 file keeps the MPEG-4 layer in its index, after the
// pictures.
struct Expected {
    bool mpegVideo;
    bool mpeg4;
};

Expected ExpectedFor(const std::string& name) {
    return {Carries(name, {"mpeg1video", "mpeg2video"}),
            Carries(name, {"mpeg4"}) && name != "foreign/clip.mp4"};
}

bool DetectMpegVideo(const std::vector<uint8_t>& bytes, bool strict) {
    SPL_VES::VESStreamDetector detector;
    return detector.Detect(bytes.data(), static_cast<int32_t>(bytes.size()), strict);
}

bool DetectMpeg4(const std::vector<uint8_t>& bytes) {
    SPL_MPEG4::MPEG4StreamDescriptor detector;
    return detector.Detect(bytes.data(), static_cast<int32_t>(bytes.size()));
}

TEST(VideoDetectorMatrixTest, OnlyTheRightDetectorAccepts) {
    const std::vector<std::string> names = AllStreams();
    ASSERT_GE(names.size(), 60u);
    size_t bareVideo = 0;
    for (const std::string& name : names) {
        const std::vector<uint8_t> bytes = TestData::ReadFile(name);
        const Expected expected = ExpectedFor(name);
        if (IsBare(name)) {
            ++bareVideo;
            EXPECT_NE(expected.mpegVideo, expected.mpeg4) << name;
        }
        EXPECT_EQ(DetectMpegVideo(bytes, true), expected.mpegVideo) << name << " (strict)";
        EXPECT_EQ(DetectMpegVideo(bytes, false), expected.mpegVideo) << name << " (lenient)";
        EXPECT_EQ(DetectMpeg4(bytes), expected.mpeg4) << name;
    }
    EXPECT_GE(bareVideo, 8u);
}

TEST(VideoDetectorMatrixTest, PieceByPieceFromTheResumePosition) {
    for (const std::string& name : AllStreams()) {
        const std::vector<uint8_t> bytes = TestData::ReadFile(name);
        const Expected expected = ExpectedFor(name);
        for (size_t piece : {188u, 2048u}) {
            const bool mpegVideo = DetectPieceByPiece(bytes, piece, [](const auto& w, const uint8_t** resume) {
                SPL_VES::VESStreamDetector d;
                const bool found = d.Detect(w.data(), static_cast<int32_t>(w.size()), false);
                *resume = d.GetResumePosition();
                return found;
            });
            const bool mpeg4 = DetectPieceByPiece(bytes, piece, [](const auto& w, const uint8_t** resume) {
                SPL_MPEG4::MPEG4StreamDescriptor d;
                const bool found = d.Detect(w.data(), static_cast<int32_t>(w.size()));
                *resume = d.GetResumePosition();
                return found;
            });
            // A container's packet headers may fall between the headers a
            // piece-wise detection needs, so only refusals are exact there.
            if (IsBare(name) || !expected.mpegVideo) {
                EXPECT_EQ(mpegVideo, expected.mpegVideo) << name << " " << piece;
            }
            if (IsBare(name) || !expected.mpeg4) {
                EXPECT_EQ(mpeg4, expected.mpeg4) << name << " " << piece;
            }
        }
    }
}

}  // namespace
