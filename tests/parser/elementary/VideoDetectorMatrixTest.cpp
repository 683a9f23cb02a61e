// Every test stream goes through both video detectors of this folder, whole
// and piece by piece as the detection set feeds them; each must accept the
// streams of its own format and refuse all others.
#include "parser/elementary/mpeg4/MPEG4StreamDescriptor.h"
#include "parser/elementary/ves/VESStreamDetector.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// Every stream that has an oracle, relative to tests/data.
std::vector<std::string> AllStreams() {
    namespace fs = std::filesystem;
    const fs::path root(TestData::Path(""));
    const std::string suffix = ".streams.txt";
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).generic_string();
        if (entry.is_regular_file() && relative.ends_with(suffix)) {
            names.push_back(relative.substr(0, relative.size() - suffix.size()));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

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

// As the detection set does: detect on what has arrived, drop what lies
// before the resume position, append the next piece and try again.
template <typename Detect>
bool DetectPieceByPiece(const std::vector<uint8_t>& bytes, size_t piece, Detect detect) {
    std::vector<uint8_t> window;
    for (size_t next = 0; next < bytes.size();) {
        const size_t take = std::min(piece, bytes.size() - next);
        window.insert(window.end(), bytes.begin() + static_cast<std::ptrdiff_t>(next),
                      bytes.begin() + static_cast<std::ptrdiff_t>(next + take));
        next += take;
        const uint8_t* resume = nullptr;
        if (detect(window, &resume)) return true;
        if (resume != nullptr) {
            EXPECT_GE(resume, window.data());
            EXPECT_LE(resume, window.data() + window.size());
            window.erase(window.begin(), window.begin() + (resume - window.data()));
        }
    }
    return false;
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
