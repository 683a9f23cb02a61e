// The H.264 seek calculator on hand-made collections: the discontinuity
// test's cases and the random-access test before and after the analyser
// saw an intra slice. The group rules run on the real stream (see the
// MPEG-1/2 and H.264 real-stream tests).

#include "analysis/seek/NavScanerCalculatorVideoH264.h"
#include "navigation/SRRoot.h"

#include <gtest/gtest.h>

namespace {

using namespace DMX;
using Calc = NavScanerCalculatorVideoH264<NavScanerCalculatorVideoBase<NavGopH264>>;
using It = NavCollection::iterator;
constexpr int64_t kNone = TimeLine::kNone;

// Ties a stream in a registry to a calculator that works directly on the stream's own units, so
// slices inserted after construction are visible to it.
struct Fixture {
    Fixture() {
        SPL::StreamIdentifier id;
        id.Set(1, 0xE0, 0, 0, 0);
        stream = new SRStreamH264(id, 0, SPL_H264::H264StreamDescriptor());
        root.AddStream(stream);
        calc = std::make_unique<Calc>(stream, &stream->units);
    }
    // The calculator holds a pointer to the units, so it goes first. Both steps run before the
    // members, the root among them, are destroyed.
    ~Fixture() {
        calc.reset();
        stream->units.Clear();
    }
    // type: 'I' (IDR when idr), 'P' or 'B'.
    void Slice(int64_t at, char type, uint32_t poc, int64_t ts, bool idr = false, uint32_t frameNum = 0) {
        SPL_H264::H264HdrSlice h;
        h.nal_unit_type = idr ? 5 : 1;
        h.slice_type = type == 'I' ? 7 : type == 'P' ? 5 : 6;
        h.pic_order_cnt_lsb = poc;
        h.frame_num = frameNum;
        h.nal_ref_idc = type == 'B' ? 0 : 1;
        stream->units.Insert(at, new NavCollectionUnitTemplate<SPL_H264::H264HdrSlice>(at, NavUnit_H264Slice, h, ts), 1);
    }
    It At(int64_t at) { return stream->units.find(at); }

    SRRoot root{nullptr};
    SRStreamH264* stream = nullptr;
    std::unique_ptr<Calc> calc;
};

TEST(NavScanerCalculatorVideoH264, DiscontinuityCases) {
    // The first pair is the time and order count of the slice at 100, the second of the one at
    // 200. A step back counts as a break if it exceeds 3 s (30,000,001 units), or if the order
    // count falls with it and the step is too long for reordering: 1 s is, 80 ms over two pictures
    // is not.
    struct Case {
        const char* what;
        int64_t ta;
        uint32_t pa;
        int64_t tb;
        uint32_t pb;
        HRESULT result;
    } cases[] = {
        {"1 s back, greater order count", 20000000, 8, 10000000, 2, S_FALSE},
        {"1 s back, smaller order count", 20000000, 2, 10000000, 8, S_OK},
        {"reordering: 2 pictures back, greater order count", 10800000, 6, 10000000, 2, S_OK},
        {"3 s back", 40000000, 2, 10000000, 8, S_OK},
        {"3 s and 1 back", 40000001, 2, 10000000, 8, S_FALSE},
        {"forward in time", 10000000, 8, 90000000, 2, S_OK},
        {"no timestamp", kNone, 8, 10000000, 2, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case, because a detected break changes the seek method in the
        // settings.
        Fixture f;
        f.Slice(100, 'P', c.pa, c.ta);
        f.Slice(200, 'P', c.pb, c.tb);
        f.root.settings.seekMethod = NavSeekMethod_Timestamps;
        EXPECT_EQ(f.calc->CheckDiscontinuity(f.At(100), f.At(200)), c.result);
        EXPECT_EQ(f.root.settings.seekMethod, c.result == S_FALSE ? NavSeekMethod_Position : NavSeekMethod_Timestamps);
        // The earlier unit after the later one: never.
        EXPECT_EQ(f.calc->CheckDiscontinuity(f.At(200), f.At(100)), S_OK);
    }
    Fixture f;
    f.Slice(100, 'P', 0, 0);
    // A parameter set has no slice header to compare, so the check fails whichever side it stands
    // on.
    f.stream->units.Insert(200, new NavCollectionUnit(200, NavUnit_H264SeqParSet, kNone), 1);
    EXPECT_EQ(f.calc->CheckDiscontinuity(f.At(100), f.At(200)), E_FAIL);
    EXPECT_EQ(f.calc->CheckDiscontinuity(f.At(200), f.At(100)), E_FAIL);
}

TEST(NavScanerCalculatorVideoH264, GroupStartSliceFollowsTheSliceTest) {
    Fixture f;
    SPL_H264::H264HdrSlice idr;
    idr.nal_unit_type = 5;
    idr.slice_type = 7;
    SPL_H264::H264HdrSlice intra;
    intra.nal_unit_type = 1;
    intra.slice_type = 2;
    SPL_H264::H264HdrSlice p;
    p.nal_unit_type = 1;
    p.slice_type = 0;
    f.root.SetH264SliceTest(true);
    EXPECT_TRUE(f.calc->IsGopStartSlice(idr));
    EXPECT_TRUE(f.calc->IsGopStartSlice(intra));
    EXPECT_FALSE(f.calc->IsGopStartSlice(p));
    f.root.SetH264SliceTest(false);
    EXPECT_TRUE(f.calc->IsGopStartSlice(idr));
    EXPECT_FALSE(f.calc->IsGopStartSlice(intra));
}

TEST(NavScanerCalculatorVideoH264, RandomAccessBeforeAndAfterTheIntraFlag) {
    NavGopH264 pGop;
    pGop.AddPicture(std::make_unique<NavPictureH264>(SPL_H264::H264HdrSlice(), 0));  // slice_type 0: P
    SPL_H264::H264HdrSlice i;
    i.slice_type = 7;
    NavGopH264 iGop;
    iGop.AddPicture(std::make_unique<NavPictureH264>(i, 0));
    Fixture f;
    // While no intra picture has been counted, even a group of P pictures is accepted, since
    // otherwise such a stream would have no entry point. Once one is counted, a group needs an
    // intra picture, and an empty group is refused.
    f.stream->intraPictures = 0;
    EXPECT_TRUE(f.calc->IsRandomAccessGop(pGop));
    EXPECT_TRUE(f.calc->IsRandomAccessGop(iGop));
    f.stream->intraPictures = 1;
    EXPECT_FALSE(f.calc->IsRandomAccessGop(pGop));
    EXPECT_TRUE(f.calc->IsRandomAccessGop(iGop));
    EXPECT_FALSE(f.calc->IsRandomAccessGop(NavGopH264()));
}

}  // namespace
