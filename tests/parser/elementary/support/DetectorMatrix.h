#pragma once
// What the detector matrix tests share: the list of test streams and a feed
// that hands a detector the bytes piece by piece as the detection set does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestData.h"

namespace DetectorMatrix {

// Every stream that has an oracle, relative to tests/data.
inline std::vector<std::string> AllStreams() {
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

// As the detection set does: detect on what has arrived, drop what lies
// before the resume position, append the next piece and try again.
// detect(window, &resume) says whether it found the format and sets resume
// (null to keep the whole window).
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

// The same with a new Detector for every try: detect(detector, window) says
// whether it found the format; the resume position is the detector's.
template <typename Detector, typename Detect>
bool DetectPieceByPieceWithFresh(const std::vector<uint8_t>& bytes, size_t piece, Detect detect) {
    return DetectPieceByPiece(bytes, piece, [&detect](const std::vector<uint8_t>& window, const uint8_t** resume) {
        Detector detector;
        const bool found = detect(detector, window);
        *resume = detector.GetResumePosition();
        return found;
    });
}

}  // namespace DetectorMatrix
