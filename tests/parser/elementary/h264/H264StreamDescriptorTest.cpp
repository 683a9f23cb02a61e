/*
 * Checks how H264StreamDescriptor recognises H.264 in a byte buffer and what it keeps of it.
 * Detect needs a sequence parameter set, then a picture parameter set, then a further unit, which
 * in strict mode has to lead to a slice. On success it holds the parsed headers and its own copy
 * of the header bytes, while the resume position points into the caller's buffer. The tests
 * assemble buffers from sample units, compute the expected ranges from unit sizes, and finish with
 * files of real streams in H.264 and other formats.
 */
#include "parser/elementary/h264/H264StreamDescriptor.h"

#include "tests/parser/elementary/h264/H264Fixtures.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SPL_H264;
using namespace H264Fixtures;

namespace {

// Strict is the default here, so a call without the argument demands a slice.
bool Detect(H264StreamDescriptor& d, const std::vector<uint8_t>& bytes, bool strict = true) {
    return d.Detect(bytes.data(), static_cast<int32_t>(bytes.size()), strict);
}

// Offset of the start code of unit index in a Join of units.
size_t OffsetOf(const std::vector<std::vector<uint8_t>>& units, size_t index) {
    // Join puts a 4-byte start code before a unit, hence 4 + size for a unit passed over. Index 0
    // gives 0, and index units.size() would give the total length.
    size_t offset = 0;
    for (size_t i = 0; i < index; ++i) offset += 4 + units[i].size();
    return offset;
}

}  // namespace

TEST(H264StreamDescriptorTest, DetectsParameterSetsAndASlice) {
    const SampleUnits u = MakeSampleUnits();
    const std::vector<std::vector<uint8_t>> units = {u.aud, u.sps, u.pps, u.sei, u.idr, u.p};
    const auto bytes = Join(units);
    H264StreamDescriptor d;
    ASSERT_TRUE(Detect(d, bytes));
    EXPECT_TRUE(d.IsDetected());
    EXPECT_TRUE(d.GetSeqParSet().IsValid());
    EXPECT_TRUE(d.GetPictParSet().IsValid());
    EXPECT_TRUE(d.GetSlice().IsValid());
    EXPECT_TRUE(d.GetSlice().IsIdr());
    // Kept: from the SPS up to the unit after the PPS.
    const size_t from = OffsetOf(units, 1);
    const size_t to = OffsetOf(units, 3);
    ASSERT_EQ(d.GetDataSize(), to - from);
    EXPECT_EQ(std::vector<uint8_t>(d.GetData(), d.GetData() + d.GetDataSize()),
              std::vector<uint8_t>(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to)));
    // A later attempt starts again at the SPS.
    EXPECT_EQ(d.GetResumePosition(), bytes.data() + from);
    EXPECT_EQ(d.GetNalLengthSize(), 0u);
}

TEST(H264StreamDescriptorTest, EdgeCases) {
    const SampleUnits u = MakeSampleUnits();
    // The low five bits of the first byte are the nal_unit_type, here 0, a type H.264 leaves
    // unspecified. In strict mode such a unit between the parameter sets and the slice makes
    // detection fail.
    const std::vector<uint8_t> type0 = {0x00, 0x80, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    struct Case {
        std::string name;
        std::vector<std::vector<uint8_t>> units;
        bool strict;
        bool detected;
    };
    // Dropping strict removes the need for a slice but not for a unit after the picture parameter
    // set: with filler there it is detected, with nothing there it is not.
    const std::vector<Case> cases = {
        {"slice before the only SPS", {u.idr, u.sps, u.pps}, true, false},
        {"no PPS", {u.sps, u.idr, u.p}, true, false},
        {"two PPS", {u.sps, u.pps, u.pps, u.idr}, true, true},
        {"no slice, strict", {u.sps, u.pps, u.filler}, true, false},
        {"no slice, not strict", {u.sps, u.pps, u.filler}, false, true},
        {"nal_unit_type 0 before the slice", {u.sps, u.pps, type0, u.idr}, true, false},
        {"delimiter and filler before the slice", {u.sps, u.pps, u.aud, u.filler, u.idr}, true, true},
        {"nothing after the PPS", {u.sps, u.pps}, false, false},
    };
    for (const Case& c : cases) {
        H264StreamDescriptor d;
        EXPECT_EQ(Detect(d, Join(c.units), c.strict), c.detected) << c.name;
        EXPECT_EQ(d.IsDetected(), c.detected) << c.name;
    }

    // Two PPS: the kept bytes run from the SPS to the slice.
    const std::vector<std::vector<uint8_t>> twoPps = {u.sps, u.pps, u.pps, u.idr};
    H264StreamDescriptor d;
    ASSERT_TRUE(Detect(d, Join(twoPps)));
    // The SPS is at offset 0, so the offset of the slice equals the kept size, and both picture
    // parameter sets are included.
    EXPECT_EQ(d.GetDataSize(), OffsetOf(twoPps, 3));
}

TEST(H264StreamDescriptorTest, AnSeiWithPayloadType24StartsTheKeptBytes) {
    const SampleUnits u = MakeSampleUnits();
    // An SEI body starts with payload type and payload size: type 24, size 2, the two bytes 0x11
    // and 0x22, then 0x80 as the trailing bits.
    const std::vector<uint8_t> sei24 = NalUnit(0, 6, {24, 2, 0x11, 0x22, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const std::vector<std::vector<uint8_t>> units = {u.aud, sei24, u.sps, u.pps, u.idr};
    const auto bytes = Join(units);
    H264StreamDescriptor d;
    ASSERT_TRUE(Detect(d, bytes));
    // The kept range begins at the SEI, index 1, instead of the SPS at index 2, and ends before
    // the slice.
    EXPECT_EQ(d.GetDataSize(), OffsetOf(units, 4) - OffsetOf(units, 1));
    // Index 4 skips the start code and reaches the NAL header byte.
    EXPECT_EQ(d.GetData()[4], sei24[0]);
}

TEST(H264StreamDescriptorTest, ResumePositionAndCopies) {
    H264StreamDescriptor d;
    const std::vector<uint8_t> noise(500, 0x42);
    EXPECT_FALSE(Detect(d, noise));
    // After a failure the last 100 bytes are to be offered again, since headers may begin there:
    // 500 - 100 = 400. A buffer of 60 bytes is shorter than that, so it is to be offered again
    // from its start.
    EXPECT_EQ(d.GetResumePosition(), noise.data() + 400);
    const std::vector<uint8_t> small(60, 0x42);
    EXPECT_FALSE(Detect(d, small));
    EXPECT_EQ(d.GetResumePosition(), small.data());
    EXPECT_FALSE(d.Detect(nullptr, 0, true));

    const SampleUnits u = MakeSampleUnits();
    const auto bytes = Join({u.sps, u.pps, u.idr});
    // The descriptor that failed three times is used again on purpose: a failed attempt must not
    // spoil a later one.
    ASSERT_TRUE(Detect(d, bytes));
    d.SetNalLengthSize(4);
    const H264StreamDescriptor copy(d);
    EXPECT_TRUE(copy.IsDetected());
    // The resume position points into the buffer given to Detect, which a copy has no tie to, so
    // copying and assignment both leave it null. The kept bytes are duplicated, as the differing
    // data pointers show.
    EXPECT_EQ(copy.GetResumePosition(), nullptr);
    EXPECT_EQ(copy.GetNalLengthSize(), 4u);
    EXPECT_TRUE(copy.GetSlice().IsValid());
    EXPECT_EQ(copy.GetDataSize(), d.GetDataSize());
    EXPECT_NE(copy.GetData(), d.GetData());
    H264StreamDescriptor assigned;
    assigned = d;
    EXPECT_TRUE(assigned.IsDetected());
    EXPECT_EQ(assigned.GetSeqParSet().level_idc, d.GetSeqParSet().level_idc);
    EXPECT_EQ(assigned.GetResumePosition(), nullptr);

    // Filled from a decoder configuration instead of Detect.
    H264StreamDescriptor configured;
    // The parameter set is parsed in place through the accessor. Detected is then set by hand,
    // with neither a picture parameter set nor a slice present.
    ASSERT_TRUE(configured.GetSeqParSet().ParseNalUnit(u.sps.data(), static_cast<int32_t>(u.sps.size())));
    configured.SetNalLengthSize(4);
    configured.SetDetected();
    EXPECT_TRUE(configured.IsDetected());
}

TEST(H264StreamDescriptorTest, DetectsEveryRealStream) {
    for (const char* name : {"h264.264", "h264_default.264", "h264_bf0.264", "h264_opengop.264", "h264_hrd_cbr.264",
                             "h264_picstruct.264", "h264_interlaced.264", "h264_ntsc.264", "h264_gray_aud.264"}) {
        const std::vector<uint8_t> bytes = TestData::ReadFile(name);
        // A fresh descriptor per file keeps the result of one stream from hiding a failure in the
        // next.
        H264StreamDescriptor d;
        EXPECT_TRUE(Detect(d, bytes)) << name;
        EXPECT_TRUE(d.GetSlice().IsIdr()) << name;
    }
    for (const char* name : {"mpeg2.m2v", "mpeg4.m4v", "audio.ac3", "mpeg2_mp2.ts"}) {
        const std::vector<uint8_t> bytes = TestData::ReadFile(name);
        H264StreamDescriptor d;
        EXPECT_FALSE(Detect(d, bytes)) << name;
    }
}
