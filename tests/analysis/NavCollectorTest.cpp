// The header collectors over hand-built unit collections: start positions,
// durations, keys and times of the pictures they make.

#include "analysis/NavCollectionUnitKind.h"
#include "analysis/NavCollectionUnitTemplate.h"
#include "analysis/NavCollectorAVS.h"
#include "analysis/NavCollectorH263.h"
#include "analysis/NavCollectorH264.h"
#include "analysis/NavCollectorMPEG4.h"
#include "analysis/NavCollectorMpeg.h"
#include "analysis/NavCollectorVC1.h"
#include "parser/elementary/avs/AVSHdrSlice.h"
#include "parser/elementary/h264/H264HdrAccessUD.h"
#include "parser/elementary/ves/VESGop.h"
#include "parser/elementary/ves/VESPictureCodingExt.h"
#include "parser/elementary/ves/VESSeqExt.h"
#include "parser/elementary/ves/VESSeqHdr.h"
#include "parser/elementary/vc1/VC1HdrEntryPoint.h"
#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace DMX;
// Stands for "no time" both as the default timestamp in Add and in the expectations. Zero could
// not do that job, because 0 is a real time here: the first H.264 picture of the several-packets
// test is expected to have time 0.
constexpr int64_t kNone = TimeLine::kNone;

// Owns the units of a hand-built collection.
struct Units : NavCollection {
    // Add allocates units with new and no test deletes them, so their release rests on this call
    // to Clear.
    ~Units() override { Clear(); }

    // position is where the header itself lies and packet is where the packet carrying it begins.
    // The tests keep the two apart: a picture's headerPosition comes from the first, its
    // startPosition from the second. H is deduced from the argument, so the static type passed in
    // must be the header type that belongs to kind.
    template <class H>
    void Add(int64_t position, int64_t packet, uint32_t kind, const H& header, int64_t timestamp = kNone) {
        Insert(position, new NavCollectionUnitTemplate<H>(packet, kind, header, timestamp), 1);
    }
};

// Index i runs in decode order, so comparing the result with a literal list shows how decode order
// maps to display order. A list such as 0, 3, 1, 2 means the second decoded picture is shown
// fourth.
std::vector<int32_t> KeysInDecodeOrder(const NavGopBase& gop) {
    std::vector<int32_t> keys;
    for (int32_t i = 0; i < gop.GetPictureCount(); ++i) keys.push_back(gop.GetPicture(i)->GetKey());
    return keys;
}

// ---- MPEG-1/2 video ----

SPL_VES::VESSeqHdr SeqHdr(int64_t framePeriod) {
    SPL_VES::VESSeqHdr h;
    h.framePeriod = framePeriod;
    return h;
}

// The time code carries seconds alone, the other fields keeping their defaults. At a period of
// 400000 there are 25 frames a second, so Gop(1) gives 25 * 400000 = 10,000,000 in units of 100
// ns.
SPL_VES::VESGop Gop(uint8_t seconds, uint8_t closed = 1) {
    SPL_VES::VESGop g;
    g.time_code_seconds = seconds;
    g.closed_gop = closed;
    return g;
}

// The type is the MPEG-2 picture_coding_type: 1 for I, 2 for P, 3 for B. The temporal reference is
// the display number within the group and is what the tests expect back as the key.
SPL_VES::VESPictureHdr Picture(uint16_t temporalReference, uint8_t type) {
    SPL_VES::VESPictureHdr p;
    p.temporal_reference = temporalReference;
    p.picture_coding_type = type;
    return p;
}

// The three flags are neighbouring arguments of one type, so a swapped pair compiles without
// complaint. The order is progressive, repeat, top first. The structure defaults to a whole frame;
// the field-pair test passes a top or bottom field instead.
SPL_VES::VESPictureCodingExt CodingExt(uint8_t progressiveFrame, uint8_t repeatFirstField, uint8_t topFieldFirst,
                                       uint8_t structure = SPL_VES::VESPictureCodingExt::kFramePicture) {
    SPL_VES::VESPictureCodingExt e;
    e.progressive_frame = progressiveFrame;
    e.repeat_first_field = repeatFirstField;
    e.top_field_first = topFieldFirst;
    e.picture_structure = structure;
    return e;
}

TEST(NavCollectorMpeg, StartPositionsDurationsAndTheGroupFields) {
    Units u;
    // The sequence header, the group header and the first picture share packet 90 but have
    // positions of their own. The picture must start at 90 and not at its header position 140, so
    // that reading from the start meets the sequence header first.
    u.Add(100, 90, NavUnit_VESSeqHdr, SeqHdr(400000));
    u.Add(120, 90, NavUnit_VESGop, Gop(1));
    u.Add(140, 90, NavUnit_VESPictureHdr, Picture(1, 1), 10'000'000);
    u.Add(160, 90, NavUnit_VESPictureCodingExt, CodingExt(1, 0, 0));
    u.Add(2100, 2048, NavUnit_VESPictureHdr, Picture(0, 3));
    u.Add(2120, 2048, NavUnit_VESPictureCodingExt, CodingExt(1, 0, 0));
    NavGopMpeg gop;
    gop.SetStartPosition(5);  // the collector resets the group
    NavCollectorMpeg(&gop, 400000).Collect(u);

    ASSERT_EQ(gop.GetPictureCount(), 2);
    EXPECT_EQ(gop.GetStartPosition(), kNone);
    const NavPictureBase* i = gop.GetPicture(0);
    const NavPictureBase* b = gop.GetPicture(1);
    EXPECT_EQ(i->startPosition, 90);  // the sequence header's packet
    EXPECT_EQ(b->startPosition, 2048);
    EXPECT_EQ(i->headerPosition, 140);
    EXPECT_EQ(b->headerPosition, 2100);
    EXPECT_EQ(i->duration, 400000u);
    EXPECT_EQ(b->duration, 400000u);  // the last picture, closed at the end
    EXPECT_EQ(i->time, 10'000'000);
    EXPECT_EQ(b->time, kNone);
    EXPECT_EQ(gop.closedGop, 1);
    EXPECT_EQ(gop.gopTime, 10'000'000);
    // The group time 10,000,000 plus two pictures of 400000 each. The second picture has no header
    // after it, so this sum also shows that the end of the collection adds the last duration.
    EXPECT_EQ(gop.runningTime, 10'800'000);
    EXPECT_EQ(gop.GetFirstDisplayed(), b);
}

TEST(NavCollectorMpeg, Mpeg1PicturesTakeTheLatestSequenceHeadersPeriod) {
    // A picture is closed at the next picture header, so it lasts what is
    // current then.
    Units u;
    // No coding extension follows any of these pictures, so no field flags come into play and the
    // duration is the bare frame period.
    u.Add(0, 0, NavUnit_VESPictureHdr, Picture(0, 1));
    u.Add(50, 50, NavUnit_VESPictureHdr, Picture(1, 2));
    u.Add(100, 100, NavUnit_VESSeqHdr, SeqHdr(333667));
    u.Add(200, 200, NavUnit_VESPictureHdr, Picture(2, 2));
    NavGopMpeg gop;
    NavCollectorMpeg(&gop, 400000).Collect(u);
    ASSERT_EQ(gop.GetPictureCount(), 3);
    EXPECT_EQ(gop.GetPicture(0)->duration, 400000u);  // the given period before the first header
    EXPECT_EQ(gop.GetPicture(0)->startPosition, 0);
    EXPECT_EQ(gop.GetPicture(2)->duration, 333667u);
    // The sequence header at 100 comes after the second picture and before the third, so its
    // packet becomes the start of the third.
    EXPECT_EQ(gop.GetPicture(2)->startPosition, 100);
    EXPECT_EQ(gop.runningTime, kNone);  // no group header: no group time
}

TEST(NavCollectorMpeg, DisplayDurationFollowsTheFieldFlags) {
    struct Row {
        uint8_t progressiveSequence, progressiveFrame, repeatFirstField, topFieldFirst;
        uint32_t expected;
    };
    // A frame that is not progressive lasts one period whatever its repeat flag says. A
    // progressive frame with the flag set lasts one and a half periods in an interlaced sequence,
    // and in a progressive sequence two, or three with the top field first. Without the repeat
    // flag, the top-field flag changes nothing.
    const Row rows[] = {
        {0, 0, 1, 1, 400000}, {1, 0, 1, 1, 400000}, {0, 1, 0, 0, 400000}, {0, 1, 1, 0, 600000},
        {0, 1, 1, 1, 600000}, {1, 1, 0, 1, 400000}, {1, 1, 1, 0, 800000}, {1, 1, 1, 1, 1200000},
    };
    for (const Row& r : rows) {
        // The casts to int in the failure message make the flags print as digits; a uint8_t would
        // be streamed as a raw character.
        EXPECT_EQ(NavCollectorMpeg::DisplayDuration(400000, CodingExt(r.progressiveFrame, r.repeatFirstField, r.topFieldFirst),
                                                    r.progressiveSequence),
                  r.expected)
            << int(r.progressiveSequence) << int(r.progressiveFrame) << int(r.repeatFirstField) << int(r.topFieldFirst);
    }
    EXPECT_EQ(NavCollectorMpeg::DisplayDuration(333667, CodingExt(1, 1, 0), 0), 500500u);  // 1.5 truncated

    // Through the collector: the extension sets the duration of its picture.
    SPL_VES::VESSeqExt ext;
    // With this flag set, repeat and top-first together give three periods, 3 * 400000 =
    // 1,200,000. In an interlaced sequence the same picture would last 600000, so the result shows
    // that the extension reached the duration.
    ext.progressive_sequence = 1;
    Units u;
    u.Add(0, 0, NavUnit_VESSeqExt, ext);
    u.Add(10, 0, NavUnit_VESPictureHdr, Picture(0, 1));
    u.Add(20, 0, NavUnit_VESPictureCodingExt, CodingExt(1, 1, 1));
    NavGopMpeg gop;
    NavCollectorMpeg(&gop, 400000).Collect(u);
    ASSERT_EQ(gop.GetPictureCount(), 1);
    EXPECT_EQ(gop.GetPicture(0)->duration, 1200000u);
}

TEST(NavCollectorMpeg, TheSecondFieldOfAPairAddsNoTime) {
    Units u;
    u.Add(0, 0, NavUnit_VESGop, Gop(2));
    u.Add(10, 0, NavUnit_VESPictureHdr, Picture(0, 1), 20'000'000);
    u.Add(20, 0, NavUnit_VESPictureCodingExt, CodingExt(0, 0, 1, SPL_VES::VESPictureCodingExt::kTopField));
    // This header repeats temporal reference 0 and its extension names the bottom field,
    // completing the frame opened by the top field at 10. It must add neither a picture nor a
    // duration.
    u.Add(1000, 1000, NavUnit_VESPictureHdr, Picture(0, 2));
    u.Add(1010, 1000, NavUnit_VESPictureCodingExt, CodingExt(0, 0, 1, SPL_VES::VESPictureCodingExt::kBottomField));
    u.Add(2000, 2000, NavUnit_VESPictureHdr, Picture(1, 2));
    u.Add(2010, 2000, NavUnit_VESPictureCodingExt, CodingExt(0, 0, 1, SPL_VES::VESPictureCodingExt::kTopField));
    u.Add(3000, 3000, NavUnit_VESPictureHdr, Picture(1, 2));
    u.Add(3010, 3000, NavUnit_VESPictureCodingExt, CodingExt(0, 0, 1, SPL_VES::VESPictureCodingExt::kBottomField));
    NavGopMpeg gop;
    NavCollectorMpeg(&gop, 400000).Collect(u);
    EXPECT_EQ(gop.GetPictureCount(), 2);
    EXPECT_EQ(gop.GetPicture(0)->startPosition, 0);
    // The second picture starts at its own top field's packet. Packet 1000, which holds the second
    // field of the first picture, must not be left over as a start position.
    EXPECT_EQ(gop.GetPicture(1)->startPosition, 2000);
    // Four picture headers but two frames: 20,000,000 + 800,000. Counting fields as frames would
    // give 21,600,000.
    EXPECT_EQ(gop.runningTime, 20'000'000 + 2 * 400000);
}

TEST(NavCollectorMpeg, AGroupTimeOfNoneKeepsTheRunningTimeNone) {
    Units u;
    u.Add(0, 0, NavUnit_VESGop, Gop(1));
    u.Add(10, 0, NavUnit_VESPictureHdr, Picture(0, 1));
    NavGopMpeg gop;
    NavCollectorMpeg(&gop, 0).Collect(u);  // no period: the time code gives no time
    EXPECT_EQ(gop.gopTime, kNone);
    // The sentinel is not a number to add durations to: a running time without a base has to stay
    // none even though a picture was collected.
    EXPECT_EQ(gop.runningTime, kNone);
    EXPECT_EQ(gop.GetPictureCount(), 1);
}

TEST(NavCollectorMpeg, UnitsOfOtherCodecsAreIgnored) {
    Units u;
    u.Add(0, 0, NavUnit_H263Picture, SPL_H263::H263HdrPicture());
    // A plain unit with no typed header, next to a header of another codec: the collector has to
    // pass over both and still take the MPEG picture after them.
    u.Insert(5, new NavCollectionUnit(5, NavUnit_PESPacket, 7), 1);
    u.Add(10, 0, NavUnit_VESPictureHdr, Picture(3, 1));
    NavGopMpeg gop;
    NavCollectorMpeg(&gop, 400000).Collect(u);
    ASSERT_EQ(gop.GetPictureCount(), 1);
    EXPECT_EQ(gop.GetPicture(0)->GetKey(), 3);
}

// ---- H.264 ----

struct TestSps : SPL_H264::H264HdrSeqParSet {
    // The defaults give a tick of 1/50 second. A frame lasts two ticks, so the frame duration is 2
    // * 200,000 = 400,000. Picture order count type 2 makes output order equal decode order, so
    // keys must rise with frame_num. The collector ignores slices while its parameter set is not
    // valid, hence SetValid.
    explicit TestSps(uint32_t timeScale = 50, uint32_t unitsInTick = 1) {
        SetValid(true);
        pic_order_cnt_type = 2;
        frame_mbs_only_flag = 1;
        vui_parameters_present_flag = 1;
        timing_info_present_flag = 1;
        num_units_in_tick = unitsInTick;
        time_scale = timeScale;
    }
};

struct TestSlice : SPL_H264::H264HdrSlice {
    TestSlice(uint32_t frameNum, bool idr, uint8_t sliceType, uint32_t firstMb = 0) {
        SetValid(true);
        frame_num = frameNum;
        nal_unit_type = idr ? 5 : 1;
        nal_ref_idc = 1;
        slice_type = sliceType;
        first_mb_in_slice = firstMb;
    }
};

// The header types themselves, so that the units visit their typed slots.
SPL_H264::H264HdrSlice Slice(uint32_t frameNum, bool idr, uint8_t sliceType, uint32_t firstMb = 0) {
    return TestSlice(frameNum, idr, sliceType, firstMb);
}
SPL_H264::H264HdrSeqParSet Sps() {
    return TestSps();
}

// Payload type 1 is picture timing and 0 is the buffering period. Both the payload list and the
// matching valid flag are filled, as a parsed message would have them. The clock count and the
// duration factor come from the parser's own functions, so they cannot disagree with pic_struct.
SPL_H264::H264HdrSEI PictureTiming(uint32_t picStruct, uint32_t cpbRemovalDelay, uint32_t dpbOutputDelay,
                                   bool bufferingPeriod) {
    SPL_H264::H264HdrSEI sei;
    sei.payloadTypes.push_back(1);
    sei.pictureTiming.valid = 1;
    sei.pictureTiming.pic_struct = picStruct;
    sei.pictureTiming.NumClockTS = SPL_H264::H264HdrSEI::NumClockTSOf(picStruct);
    sei.pictureTiming.durationFactor = SPL_H264::H264HdrSEI::DurationFactorOf(picStruct);
    sei.pictureTiming.cpb_removal_delay = cpbRemovalDelay;
    sei.pictureTiming.dpb_output_delay = dpbOutputDelay;
    if (bufferingPeriod) {
        sei.payloadTypes.push_back(0);
        sei.bufferingPeriod.valid = 1;
    }
    return sei;
}

// Lies outside the defined pic_struct values 0 to 8. Tests about coded times pass it so that the
// message carries delays without changing how long a frame lasts.
constexpr uint32_t kNoPicStruct = 0xFFFFFFFFu;

TEST(NavCollectorH264, PicStructSevenDoublesOnePicture) {
    const TestSps sps;
    ASSERT_EQ(sps.GetAvgTimePerFrame(), 400000u);
    Units u;
    u.Add(0, 0, NavUnit_H264SEI, PictureTiming(7, 0, 0, false));
    u.Add(10, 0, NavUnit_H264Slice, Slice(0, true, 7), 0);
    // No SEI precedes this slice, so the doubling must end with the first picture and this one
    // goes back to 400000. Its timestamp of 800000 is the point where the doubled picture ends.
    u.Add(2000, 2000, NavUnit_H264Slice, Slice(1, false, 5), 800000);
    NavGopH264 gop;
    NavCollectorH264(&gop, sps, SPL_H264::H264HdrPictParSet()).Collect(u);
    ASSERT_EQ(gop.GetPictureCount(), 2);
    EXPECT_EQ(gop.GetPicture(0)->duration, 800000u);
    EXPECT_EQ(gop.GetPicture(1)->duration, 400000u);
    EXPECT_EQ(gop.GetPicture(0)->startPosition, 0);  // the SEI's packet
    EXPECT_EQ(gop.GetPicture(1)->startPosition, 2000);
    EXPECT_EQ(gop.GetPicture(1)->time, 800000);
    EXPECT_LT(gop.GetPicture(0)->GetKey(), gop.GetPicture(1)->GetKey());
}

TEST(NavCollectorH264, PictureTimingAndBufferingPeriodSetTheReferenceTime) {
    // One tick is 10,000,000 / 50 = 200,000.
    Units u;
    u.Add(0, 0, NavUnit_H264SEI, PictureTiming(kNoPicStruct, 2, 3, true));  // T = 5 ticks
    u.Add(10, 0, NavUnit_H264Slice, Slice(0, true, 7));
    u.Add(2000, 2000, NavUnit_H264SEI, PictureTiming(kNoPicStruct, 2, 0, false));
    u.Add(2010, 2000, NavUnit_H264Slice, Slice(1, false, 5));
    // The delay counts from the reference time T and not from the picture before: 1,000,000 + 4 *
    // 200,000 = 1,800,000. Chained onto the second picture it would come to 2,200,000.
    u.Add(4000, 4000, NavUnit_H264SEI, PictureTiming(kNoPicStruct, 4, 0, false));
    u.Add(4010, 4000, NavUnit_H264Slice, Slice(2, false, 5));
    NavGopH264 gop;
    NavCollectorH264(&gop, TestSps(), SPL_H264::H264HdrPictParSet()).Collect(u);
    ASSERT_EQ(gop.GetPictureCount(), 3);
    EXPECT_EQ(gop.GetPicture(0)->codedTime, 1'000'000);
    EXPECT_EQ(gop.GetPicture(1)->codedTime, 1'400'000);  // T + 2 ticks
    EXPECT_EQ(gop.GetPicture(2)->codedTime, 1'800'000);
    // Durations from the coded times; the last keeps its own.
    EXPECT_EQ(gop.GetPicture(0)->duration, 400000u);
    EXPECT_EQ(gop.GetPicture(1)->duration, 400000u);
    EXPECT_EQ(gop.GetPicture(2)->duration, 400000u);
}

TEST(NavCollectorH264, CodedTimesOutOfOrderKeepTheFrameDuration) {
    Units u;
    // No message here has a buffering period, so the coded times are the bare delays: 5 ticks make
    // 1,000,000 and the next picture's single tick makes 200,000. The difference is -800,000,
    // which cannot be an unsigned duration, so the frame duration stays.
    u.Add(0, 0, NavUnit_H264SEI, PictureTiming(kNoPicStruct, 5, 0, false));
    u.Add(10, 0, NavUnit_H264Slice, Slice(0, true, 7));
    u.Add(2000, 2000, NavUnit_H264SEI, PictureTiming(kNoPicStruct, 1, 0, false));
    u.Add(2010, 2000, NavUnit_H264Slice, Slice(1, false, 5));
    NavGopH264 gop;
    NavCollectorH264(&gop, TestSps(), SPL_H264::H264HdrPictParSet()).Collect(u);
    ASSERT_EQ(gop.GetPictureCount(), 2);
    EXPECT_EQ(gop.GetPicture(0)->codedTime, 1'000'000);
    EXPECT_EQ(gop.GetPicture(1)->codedTime, 200'000);
    EXPECT_EQ(gop.GetPicture(0)->duration, 400000u);
}

TEST(NavCollectorH264, SlicesOfOnePictureOverSeveralPackets) {
    Units u;
    u.Add(0, 0, NavUnit_H264SeqParSet, Sps());
    u.Add(10, 0, NavUnit_H264PictParSet, SPL_H264::H264HdrPictParSet());
    u.Add(20, 0, NavUnit_H264Slice, Slice(0, true, 7, 0), 0);
    // A parameter set between two slices of one picture. It must not split the picture, and since
    // the slice after it still belongs to the first picture, its packet 1880 must not be kept as
    // the start of the second.
    u.Add(1900, 1880, NavUnit_H264PictParSet, SPL_H264::H264HdrPictParSet());
    u.Add(1950, 1880, NavUnit_H264Slice, Slice(0, true, 7, 50));
    u.Add(3800, 3760, NavUnit_H264Slice, Slice(1, false, 5, 0), 400000);
    u.Add(5700, 5640, NavUnit_H264Slice, Slice(1, false, 5, 50));
    NavGopH264 gop;
    NavCollectorH264(&gop, TestSps(), SPL_H264::H264HdrPictParSet()).Collect(u);
    ASSERT_EQ(gop.GetPictureCount(), 2);
    EXPECT_EQ(gop.GetPicture(0)->startPosition, 0);
    EXPECT_EQ(gop.GetPicture(1)->startPosition, 3760);  // not the parameter set's packet
    EXPECT_EQ(gop.GetPicture(0)->time, 0);
    EXPECT_EQ(gop.GetPicture(1)->time, 400000);
}

TEST(NavCollectorH264, NoSliceCountsWithoutAValidParameterSet) {
    Units u;
    u.Add(20, 0, NavUnit_H264Slice, Slice(0, true, 7));
    NavGopH264 gop;
    // Both parameter sets are default-constructed and the collection holds none, so the slice
    // cannot be interpreted and makes no picture.
    NavCollectorH264(&gop, SPL_H264::H264HdrSeqParSet(), SPL_H264::H264HdrPictParSet()).Collect(u);
    EXPECT_EQ(gop.GetPictureCount(), 0);
}

TEST(NavCollectorH264, DelayTimeHasNoZeroDivisorAndSaturates) {
    struct Row {
        uint32_t dpb, cpb, timeScale, unitsInTick;
        int64_t expected;
    };
    // The delay is (dpb + cpb) ticks, where a tick is 10,000,000 * unitsInTick / timeScale. In the
    // first row that is 5 * 200,000. The 32-bit sum is read as signed, so 0xFFFFFFFF counts as -1
    // tick and 0x80000000 as -2^31. With the largest unitsInTick the products leave the 64-bit
    // range, and the result is kNone above and INT64_MIN below.
    const Row rows[] = {
        {3, 2, 50, 1, 1'000'000},
        {3, 2, 0, 1, kNone},                                     // time_scale 0
        {0x7FFFFFFF, 0, 1, 0xFFFFFFFF, kNone},                   // beyond 64 bits
        {0xFFFFFFFF, 0, 50, 1, -200'000},                        // the sum is signed
        {0x80000000, 0, 1, 0xFFFFFFFF, INT64_MIN},               // saturates below
    };
    for (const Row& r : rows) {
        EXPECT_EQ(NavCollectorH264::DelayTime(r.dpb, r.cpb, TestSps(r.timeScale, r.unitsInTick)), r.expected)
            << r.dpb << " " << r.timeScale;
    }
    TestSps noTiming;
    // The tick fields still hold 1 and 50, so the flag by itself has to rule the timing out.
    noTiming.timing_info_present_flag = 0;
    EXPECT_EQ(NavCollectorH264::DelayTime(3, 2, noTiming), kNone);

    // Through the collector: no coded time.
    Units u;
    u.Add(0, 0, NavUnit_H264SEI, PictureTiming(kNoPicStruct, 2, 3, true));
    u.Add(10, 0, NavUnit_H264Slice, Slice(0, true, 7));
    NavGopH264 gop;
    NavCollectorH264(&gop, TestSps(0), SPL_H264::H264HdrPictParSet()).Collect(u);
    ASSERT_EQ(gop.GetPictureCount(), 1);
    EXPECT_EQ(gop.GetPicture(0)->codedTime, kNone);
}

// ---- MPEG-4 ----

struct TestLayer : SPL_MPEG4::MPEG4HdrVidObjLayer {
    // The resolution is the number of ticks in a second. With 25 and a fixed increment of one
    // tick, a plane lasts 10,000,000 / 25 = 400,000.
    explicit TestLayer(uint16_t resolution) {
        SetValid(true);
        fixed_vop_rate = 1;
        fixed_vop_time_increment = 1;
        vop_time_increment_resolution = resolution;
    }
};

SPL_MPEG4::MPEG4HdrVidObjLayer Layer(uint16_t resolution) {
    return TestLayer(resolution);
}

SPL_MPEG4::MPEG4HdrVidObjPlane Plane(uint32_t increment, uint8_t coded = 1) {
    SPL_MPEG4::MPEG4HdrVidObjPlane p;
    p.vop_time_increment = increment;
    p.vop_coded = coded;
    return p;
}

TEST(NavCollectorMPEG4, APlaneNotCodedTakesTheNextKey) {
    Units u;
    u.Add(0, 0, NavUnit_MPEG4VidObjLayer, Layer(25));
    u.Add(100, 0, NavUnit_MPEG4VidObjPlane, Plane(0), 0);
    u.Add(2000, 2000, NavUnit_MPEG4VidObjPlane, Plane(1));
    // Has the same time as the plane before it, so a key taken from the time alone would be 1
    // twice. It gets key 2 instead, while its coded time stays at 400000.
    u.Add(4000, 4000, NavUnit_MPEG4VidObjPlane, Plane(1, 0));
    u.Add(6000, 6000, NavUnit_MPEG4VidObjPlane, Plane(24));  // back over the wrap: ticks 24 - 25
    NavGopMPEG4 gop;
    NavCollectorMPEG4(&gop, TestLayer(25)).Collect(u);
    EXPECT_EQ(KeysInDecodeOrder(gop), (std::vector<int32_t>{0, 1, 2, -1}));
    EXPECT_EQ(gop.GetPicture(0)->startPosition, 0);  // the layer's packet
    EXPECT_EQ(gop.GetPicture(1)->startPosition, 2000);
    EXPECT_EQ(gop.GetPicture(1)->codedTime, 400000);
    EXPECT_EQ(gop.GetPicture(2)->codedTime, 400000);
    EXPECT_EQ(gop.GetPicture(0)->duration, 400000u);
}

// The resolution is the divisor that turns ticks into time. With zero there is no coded time, and
// the pictures last 333333, a thirtieth of a second, instead.
TEST(NavCollectorMPEG4, AResolutionOfZeroGivesNoCodedTime) {
    Units u;
    u.Add(100, 0, NavUnit_MPEG4VidObjPlane, Plane(0));
    u.Add(2000, 2000, NavUnit_MPEG4VidObjPlane, Plane(1));
    NavGopMPEG4 gop;
    NavCollectorMPEG4(&gop, TestLayer(0)).Collect(u);
    ASSERT_EQ(gop.GetPictureCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(gop.GetPicture(i)->codedTime, kNone);
        EXPECT_EQ(gop.GetPicture(i)->duration, 333333u);
    }
}

// ---- VC-1 ----

struct TestSequence : SPL_VC1::VC1HdrSequenceLayer {
    TestSequence(uint8_t pulldown, uint8_t interlace, uint8_t psf) {
        SetValid(true);
        PULLDOWN = pulldown;
        INTERLACE = interlace;
        PSF = psf;
    }
};

SPL_VC1::VC1HdrSequenceLayer Sequence(uint8_t pulldown, uint8_t interlace, uint8_t psf) {
    return TestSequence(pulldown, interlace, psf);
}

SPL_VC1::VC1HdrPictureLayer Vc1Picture(uint32_t type, uint8_t rptfrm = 0, uint8_t rff = 0) {
    SPL_VC1::VC1HdrPictureLayer p;
    p.pictureType = type;
    p.RPTFRM = rptfrm;
    p.RFF = rff;
    return p;
}

TEST(NavCollectorVC1, PulldownDurations) {
    // The frame duration is read from the header, since these tests set no frame rate. The
    // expected values are multiples of it and hold whatever the default is.
    const uint32_t d = TestSequence(1, 0, 0).GetAvgTimePerFrame();
    struct Row {
        uint8_t pulldown, interlace, psf, rptfrm, rff;
        uint32_t expected;
    };
    // Without PULLDOWN both repeat fields are ignored. RPTFRM adds whole frames, so 2 gives 3 * d,
    // but it counts only for progressive or PSF sequences: the fifth row is interlaced without PSF
    // and stays at d. RFF adds half a frame in either kind.
    const Row rows[] = {
        {0, 0, 0, 2, 1, d},         {1, 0, 0, 2, 0, 3 * d},     {1, 0, 0, 0, 1, 3 * d / 2}, {1, 1, 1, 1, 0, 2 * d},
        {1, 1, 0, 2, 0, d},         {1, 1, 0, 0, 1, 3 * d / 2},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(NavCollectorVC1::DisplayDuration(TestSequence(r.pulldown, r.interlace, r.psf),
                                                   Vc1Picture(SPL_VC1::VC1HdrPictureLayer::kPictureI, r.rptfrm, r.rff)),
                  r.expected);
    }
}

TEST(NavCollectorVC1, DisplayKeysFollowDisplayOrder) {
    using P = SPL_VC1::VC1HdrPictureLayer;
    Units u;
    u.Add(0, 0, NavUnit_VC1SequenceLayer, Sequence(1, 0, 0));
    u.Add(10, 0, NavUnit_VC1EntryPoint, SPL_VC1::VC1HdrEntryPoint());
    u.Add(20, 0, NavUnit_VC1PictureLayer, Vc1Picture(P::kPictureI, 2), 0);
    u.Add(2000, 2000, NavUnit_VC1PictureLayer, Vc1Picture(P::kPictureP));
    // The P picture before this one is a reference that is shown after the B pictures that follow
    // it. The two B pictures take keys 1 and 2, and the P picture ends up with 3 although it was
    // decoded second.
    u.Add(4000, 4000, NavUnit_VC1PictureLayer, Vc1Picture(P::kPictureB));
    u.Add(6000, 6000, NavUnit_VC1PictureLayer, Vc1Picture(P::kPictureB));
    u.Add(8000, 8000, NavUnit_VC1PictureLayer, Vc1Picture(P::kPictureP));
    NavGopVC1 gop;
    // The sequence given here has pulldown off, while the one in the collection has it on. The
    // tripled duration of the first picture therefore shows that the collected header replaces the
    // given one.
    NavCollectorVC1(&gop, TestSequence(0, 0, 0)).Collect(u);
    EXPECT_EQ(KeysInDecodeOrder(gop), (std::vector<int32_t>{0, 3, 1, 2, 4}));
    // The lookup must work with the final keys: key 1 belongs to the first B picture, third in
    // decode order.
    EXPECT_EQ(gop.FindByKey(1), gop.GetPicture(2));
    EXPECT_EQ(gop.GetPicture(0)->startPosition, 0);
    EXPECT_EQ(gop.GetPicture(0)->duration, 3 * TestSequence(1, 0, 0).GetAvgTimePerFrame());  // RPTFRM 2
    EXPECT_EQ(gop.GetPicture(1)->startPosition, 2000);
}

// ---- H.263 and AVS ----

SPL_H263::H263HdrPicture H263Picture(uint8_t tr) {
    SPL_H263::H263HdrPicture p;
    p.TR = tr;
    return p;
}

TEST(NavCollectorH263, DefaultClockOwnPacketAndTheWrapOfTheTemporalReference) {
    Units u;
    u.Add(0, 0, NavUnit_VC1SequenceLayer, Sequence(0, 0, 0));  // not a start position here
    u.Add(100, 90, NavUnit_H263Picture, H263Picture(250), 5);
    u.Add(2000, 1990, NavUnit_H263Picture, H263Picture(254));
    // TR has 8 bits, so 2 after 254 is a step of 4 over the wrap and becomes 2 + 256 = 258. The
    // next picture must keep the added 256 and give 262.
    u.Add(4000, 3990, NavUnit_H263Picture, H263Picture(2));
    u.Add(6000, 5990, NavUnit_H263Picture, H263Picture(6));
    NavGopH263 gop;
    NavCollectorH263(&gop).Collect(u);
    EXPECT_EQ(KeysInDecodeOrder(gop), (std::vector<int32_t>{250, 254, 258, 262}));
    // One frame of 1001/30000 second is 333,666.67 and is truncated. The temporal references lie 4
    // apart, yet the duration is that of a single frame.
    EXPECT_EQ(gop.GetPicture(0)->duration, 333666u);
    EXPECT_EQ(gop.GetPicture(0)->startPosition, 90);
    EXPECT_EQ(gop.GetPicture(0)->time, 5);
    // With the raw references 250, 254, 2 and 6 the third picture would come first; the unwrapped
    // keys keep display order equal to decode order.
    EXPECT_EQ(gop.GetFirstDisplayed(), gop.GetPicture(0));
    EXPECT_EQ(gop.GetLastDisplayed(), gop.GetPicture(3));
}

TEST(NavCollectorAVS, BuildsNoPictures) {
    Units u;
    // The slice even has a timestamp, and the group must still stay empty.
    u.Add(0, 0, NavUnit_AVSSlice, SPL_AVS::AVSHdrSlice(), 0);
    NavGopAVS gop;
    NavCollectorAVS(&gop).Collect(u);
    EXPECT_EQ(gop.GetPictureCount(), 0);
}

}  // namespace
