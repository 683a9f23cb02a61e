// The VC-1, H.263 and AVS detectors over every hand-built fixture of the
// three formats and over every test stream in tests/data: each must accept
// its own format and refuse all others. The other detectors of the library
// (the video ones are tried before them on a bare stream) must refuse the
// fixtures.
#include "parser/elementary/aac/AACStreamDescriptor.h"
#include "parser/elementary/ac3/AC3StreamDescriptor.h"
#include "parser/elementary/avs/AVSStreamDetector.h"
#include "parser/elementary/dts/DTSHDStreamDescriptor.h"
#include "parser/elementary/dts/DTSStreamDescriptor.h"
#include "parser/elementary/h263/H263StreamDescriptor.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"
#include "parser/elementary/mpeg4/MPEG4StreamDescriptor.h"
#include "parser/elementary/mpegaudio/AESStreamDescriptor.h"
#include "parser/elementary/vc1/VC1StreamDescriptor.h"
#include "parser/elementary/ves/VESStreamDetector.h"
#include "tests/parser/elementary/avs/AVSBuilder.h"
#include "tests/parser/elementary/h263/H263Builder.h"
#include "tests/parser/elementary/vc1/VC1Builder.h"
#include "tests/parser/elementary/support/DetectorMatrix.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using DetectorMatrix::AllStreams;
using DetectorMatrix::DetectPieceByPieceWithFresh;

// The expected answer for a sample. kOther marks test streams that all three detectors must
// refuse; no hand-built fixture carries it.
enum class Format { kVC1, kH263, kAVS, kOther };

// One input with the format it must be recognised as. The tests compare a detector's answer with
// `format == kX`, so a single check covers both a missed stream and a false match. The name goes
// into the failure messages.
struct Sample {
    std::string name;
    Format format;
    std::vector<uint8_t> bytes;
};

// Builds a new detector for each call, as the two helpers below do, so nothing kept from one
// sample can influence the next.
bool DetectVC1(const std::vector<uint8_t>& bytes) {
    SPL_VC1::VC1StreamDescriptor detector;
    return detector.Detect(bytes.data(), StreamFixture::Size(bytes));
}

bool DetectH263(const std::vector<uint8_t>& bytes) {
    SPL_H263::H263StreamDescriptor detector;
    return detector.Detect(bytes.data(), StreamFixture::Size(bytes), SPL_H263::H263StreamDescriptor::kModeBareStream);
}

bool DetectAVS(const std::vector<uint8_t>& bytes) {
    SPL_AVS::AVSStreamDetector detector;
    return detector.Detect(bytes.data(), StreamFixture::Size(bytes), 1);
}

// Returns 25 streams: five VC-1, three H.263 and seventeen AVS. A fixture added here is picked up
// by both the whole-stream and the piecewise test, and its label must be one of the three formats.
std::vector<Sample> Fixtures() {
    std::vector<Sample> fixtures;
    fixtures.push_back({"vc1 advanced", Format::kVC1, VC1Fixture::Stream(VC1Fixture::Sequence())});
    fixtures.push_back(
        {"vc1 advanced, display extension and HRD", Format::kVC1, VC1Fixture::Stream(VC1Fixture::FullSequence())});
    // Starts from the full sequence, so the interlace, pulldown and tfcntrflag bits are tested
    // together with the display extension and HRD rather than on their own.
    VC1Fixture::Sequence interlaced = VC1Fixture::FullSequence();
    interlaced.interlace = 1;
    interlaced.pulldown = 1;
    interlaced.tfcntrflag = 1;
    fixtures.push_back({"vc1 interlaced with pulldown", Format::kVC1, VC1Fixture::Stream(interlaced)});
    fixtures.push_back({"vc1 main profile", Format::kVC1, VC1Fixture::SimpleMainStream(VC1Fixture::SimpleMain())});
    // Simple profile has no B frames, so maxbframes goes to 0 along with the profile number.
    VC1Fixture::SimpleMain simple;
    simple.profile = 0;
    simple.maxbframes = 0;
    fixtures.push_back({"vc1 simple profile", Format::kVC1, VC1Fixture::SimpleMainStream(simple)});
    fixtures.push_back({"h263 cif", Format::kH263, H263Fixture::Stream(H263Fixture::Cif(0, 0), 4)});
    // Source format 2 is QCIF in the H.263 picture header; everything else stays as in the CIF
    // picture.
    H263Fixture::Picture qcif = H263Fixture::Cif(0, 0);
    qcif.format = 2;
    fixtures.push_back({"h263 qcif", Format::kH263, H263Fixture::Stream(qcif, 4)});
    fixtures.push_back(
        {"h263+ custom 640x480", Format::kH263, H263Fixture::Stream(H263Fixture::Custom640x480(0, 0), 4)});
    // Runs through all sixteen values from 0 to 15, so acceptance must not depend on the code
    // standing for a defined frame rate.
    for (uint8_t code = 0; code < 16; ++code) {
        AVSFixture::Sequence s;
        s.frameRateCode = code;
        fixtures.push_back({"avs frame_rate_code " + std::to_string(code), Format::kAVS, AVSFixture::Stream(s, 3)});
    }
    // The interlaced counterpart of the sequences above: progressive is 0, and size, level and
    // aspect change with it.
    AVSFixture::Sequence small;
    small.width = 720;
    small.height = 576;
    small.progressive = 0;
    small.level = 0x20;
    small.aspect = 2;
    fixtures.push_back({"avs 720x576 interlaced", Format::kAVS, AVSFixture::Stream(small, 3)});
    return fixtures;
}

// Looks at the last extension only, dot included and case-sensitive: "a.h263" counts, "a.h263.mp4"
// does not.
bool IsBareH263(const std::string& name) { return std::filesystem::path(name).extension() == ".h263"; }

TEST(VC1H263AVSDetectorMatrixTest, FixturesAreDetectedByTheirOwnDetectorOnly) {
    for (const Sample& f : Fixtures()) {
        EXPECT_EQ(DetectVC1(f.bytes), f.format == Format::kVC1) << f.name;
        EXPECT_EQ(DetectH263(f.bytes), f.format == Format::kH263) << f.name;
        EXPECT_EQ(DetectAVS(f.bytes), f.format == Format::kAVS) << f.name;
        // One object serves both calls, strict first, so the lenient call runs on a detector that
        // has already refused the same bytes.
        SPL_VES::VESStreamDetector mpegVideo;
        EXPECT_FALSE(mpegVideo.Detect(f.bytes.data(), StreamFixture::Size(f.bytes), true)) << f.name;
        EXPECT_FALSE(mpegVideo.Detect(f.bytes.data(), StreamFixture::Size(f.bytes), false)) << f.name;
        SPL_MPEG4::MPEG4StreamDescriptor mpeg4;
        EXPECT_FALSE(mpeg4.Detect(f.bytes.data(), StreamFixture::Size(f.bytes))) << f.name;
        // These detectors are created anew for each strictness, so the lenient pass does not
        // depend on the strict one before it.
        for (bool strict : {true, false}) {
            SPL_H264::H264StreamDescriptor h264;
            EXPECT_FALSE(h264.Detect(f.bytes.data(), StreamFixture::Size(f.bytes), strict)) << f.name;
            SPL_DTS::DTSStreamDescriptor dts;
            EXPECT_FALSE(dts.Detect(f.bytes.data(), StreamFixture::Size(f.bytes), strict)) << f.name;
            SPL_DTS::DTSHDStreamDescriptor dtsHd;
            EXPECT_FALSE(dtsHd.Detect(f.bytes.data(), StreamFixture::Size(f.bytes), strict)) << f.name;
        }
        const auto length = static_cast<uint32_t>(f.bytes.size());
        SPL_AES::AESStreamDescriptor mpegAudio;
        EXPECT_FALSE(mpegAudio.Detect(f.bytes.data(), length, 1)) << f.name;
        SPL_AC3::AC3StreamDescriptor ac3;
        EXPECT_FALSE(ac3.Detect(f.bytes.data(), length, 1)) << f.name;
        // The same object is asked for both AAC framings, first ADTS and then LOAS.
        SPL_AAC::AACStreamDescriptor aac;
        EXPECT_FALSE(aac.Detect(f.bytes.data(), length, 1)) << f.name;
        EXPECT_FALSE(aac.DetectLOAS(f.bytes.data(), length)) << f.name;
    }
}

TEST(VC1H263AVSDetectorMatrixTest, TestStreamsAreRefusedUnlessBareH263) {
    const std::vector<std::string> names = AllStreams();
    // Without this lower bound an empty list would let the loop below pass without testing
    // anything.
    ASSERT_GE(names.size(), 60u);
    size_t h263 = 0;
    for (const std::string& name : names) {
        const std::vector<uint8_t> bytes = TestData::ReadFile(name);
        EXPECT_FALSE(DetectVC1(bytes)) << name;
        EXPECT_FALSE(DetectAVS(bytes)) << name;
        // The file extension alone decides what is expected, so any stream not named .h263 has to
        // be refused by the H.263 detector.
        EXPECT_EQ(DetectH263(bytes), IsBareH263(name)) << name;
        h263 += IsBareH263(name) ? 1 : 0;
    }
    // An exact count, which proves that the accepting case was exercised. It has to change
    // whenever a .h263 file is added to the test data or removed from it.
    EXPECT_EQ(h263, 4u);
}

// Repeats the checks with the input cut into pieces, where a header may be split between two of
// them. The lambdas only run Detect on the window they are given; unlike the callbacks in
// VideoDetectorMatrixTest.cpp they report no resume position and leave that to the helper.
TEST(VC1H263AVSDetectorMatrixTest, PieceByPieceFromTheResumePosition) {
    auto vc1 = [](SPL_VC1::VC1StreamDescriptor& d, const std::vector<uint8_t>& w) {
        return d.Detect(w.data(), StreamFixture::Size(w));
    };
    auto h263 = [](SPL_H263::H263StreamDescriptor& d, const std::vector<uint8_t>& w) {
        return d.Detect(w.data(), StreamFixture::Size(w), 1);
    };
    auto avs = [](SPL_AVS::AVSStreamDetector& d, const std::vector<uint8_t>& w) {
        return d.Detect(w.data(), StreamFixture::Size(w), 1);
    };
    // The fixtures are small: fed in small pieces. The test streams in the
    // pieces of transport packets and of program-stream packs.
    std::vector<std::pair<Sample, std::vector<size_t>>> samples;
    // The temporary vector lives until the loop ends, so its elements can be moved from. 61 is odd
    // and no multiple of 16, so its cuts fall on other offsets than those of the 16-byte pieces.
    for (Sample& f : Fixtures()) samples.push_back({std::move(f), {16, 61}});
    for (const std::string& name : AllStreams()) {
        samples.push_back(
            {{name, IsBareH263(name) ? Format::kH263 : Format::kOther, TestData::ReadFile(name)}, {188, 2048}});
    }
    // Expects the same answers as for the whole stream: cutting may neither lose a format nor make
    // one appear. The fixtures alone give 25 samples x 2 sizes x 3 detectors = 150 checks.
    for (const auto& [s, pieces] : samples) {
        for (size_t piece : pieces) {
            EXPECT_EQ(DetectPieceByPieceWithFresh<SPL_VC1::VC1StreamDescriptor>(s.bytes, piece, vc1),
                      s.format == Format::kVC1)
                << s.name << " " << piece;
            EXPECT_EQ(DetectPieceByPieceWithFresh<SPL_H263::H263StreamDescriptor>(s.bytes, piece, h263),
                      s.format == Format::kH263)
                << s.name << " " << piece;
            EXPECT_EQ(DetectPieceByPieceWithFresh<SPL_AVS::AVSStreamDetector>(s.bytes, piece, avs),
                      s.format == Format::kAVS)
                << s.name << " " << piece;
        }
    }
}

}  // namespace
