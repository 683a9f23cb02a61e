// The H.263 and MPEG-4 seek calculators on hand-made collections: groups cut
// at intra pictures (with range markers where earlier scans ended), the
// windows at gaps at 8 Mbit/s, and MPEG-4's random-access test.

#include "analysis/seek/NavScanerCalculatorVideoH263.h"
#include "analysis/seek/NavScanerCalculatorVideoMPEG4.h"
#include "navigation/SRRoot.h"

#include <gtest/gtest.h>

namespace {

using namespace DMX;
using It = NavCollection::iterator;
constexpr int64_t kNone = TimeLine::kNone;

template <class C>
struct Open : C {
    using C::C;
    using C::scanStart_;
    using C::scanEnd_;
};

SPL::StreamIdentifier VideoId() {
    SPL::StreamIdentifier id;
    id.Set(1, 0xE0, 0, 0, 0);
    return id;
}

struct H263Fixture {
    H263Fixture() {
        stream = new SRStreamH263(VideoId(), 0, SPL_H263::H263StreamDescriptor());
        root.AddStream(stream);
        root.settings.bitRate = 8000000;
        calc = std::make_unique<Open<NavScanerCalculatorVideoH263>>(stream, &stream->units);
    }
    ~H263Fixture() {
        calc.reset();
        stream->units.Clear();
    }
    void Pic(int64_t at, char type, uint8_t contiguous = 1) {
        SPL_H263::H263HdrPicture h;
        h.pictureType = type == 'I' ? SPL_H263::H263HdrPicture::kPictureI : SPL_H263::H263HdrPicture::kPictureP;
        h.TR = static_cast<uint8_t>(at / 1000);
        auto* u = new NavCollectionUnitTemplate<SPL_H263::H263HdrPicture>(at, NavUnit_H263Picture, h, kNone);
        stream->units.Insert(at, u, 1);
        u->contiguous = contiguous;
    }
    void Marker(int64_t at) { stream->units.Insert(at, new NavCollectionUnit(at, NavUnit_RangeMarker, kNone), 1); }
    It At(int64_t at) { return stream->units.find(at); }
    HRESULT Build(int64_t from, NavGopH263& gop, It& previous, It& next) {
        previous = stream->units.begin();
        next = stream->units.end();
        return calc->BuildGop(At(from), gop, previous, next);
    }
    SRRoot root{nullptr};
    SRStreamH263* stream = nullptr;
    std::unique_ptr<Open<NavScanerCalculatorVideoH263>> calc;
};

TEST(NavScanerCalculatorVideoIntraWalk, IPPIPWithAndWithoutAMarker) {
    for (bool marker : {false, true}) {
        SCOPED_TRACE(marker ? "marker after the second I" : "no marker");
        H263Fixture f;
        f.Pic(1000, 'I');
        f.Pic(2000, 'P');
        f.Pic(3000, 'P');
        f.Pic(4000, 'I');
        if (marker) f.Marker(4500);
        f.Pic(5000, 'P');
        NavGopH263 gop;
        It previous;
        It next;
        ASSERT_EQ(f.Build(3000, gop, previous, next), S_OK);
        EXPECT_EQ(gop.GetPictureCount(), 3);
        EXPECT_EQ(previous, f.At(1000));
        EXPECT_EQ(next, f.At(5000));
        // The group never takes the next group's I picture, marker or not.
        EXPECT_EQ(gop.GetEndPosition(), 4000);
        EXPECT_EQ(gop.GetStartPosition(), 1000);
        // The second group: from the unit after the first group's last
        // picture (a marker is no unit of it), to the data's end.
        ASSERT_EQ(f.Build(5000, gop, previous, next), S_OK);
        EXPECT_EQ(gop.GetPictureCount(), 2);
        EXPECT_EQ(previous, f.At(3000));
        EXPECT_EQ(next, f.stream->units.end());
        EXPECT_EQ(gop.GetEndPosition(), 5000);
        EXPECT_TRUE(f.calc->IsRandomAccessGop(gop));
        EXPECT_TRUE(f.calc->IsRandomAccessGop(NavGopH263()));
    }
    // The data ends with a lone I picture: it starts a group of its own.
    H263Fixture f;
    f.Pic(1000, 'I');
    f.Pic(2000, 'P');
    f.Pic(3000, 'I');
    NavGopH263 gop;
    It previous;
    It next;
    ASSERT_EQ(f.Build(2000, gop, previous, next), S_OK);
    EXPECT_EQ(gop.GetPictureCount(), 2);
    EXPECT_EQ(next, f.At(3000));
    ASSERT_EQ(f.Build(3000, gop, previous, next), S_OK);
    EXPECT_EQ(gop.GetPictureCount(), 1);
    EXPECT_EQ(gop.GetStartPosition(), 3000);
}

// A unit that is no picture (a range marker here; in MPEG-4 the headers
// before each I-VOP) belongs to the group of the picture after it: walked
// from it, the group is that picture's, not the one before, and not one
// without pictures (the step back from a file's first group).
TEST(NavScanerCalculatorVideoIntraWalk, AUnitBeforeAnIPictureBuildsThatPicturesGroup) {
    struct Case {
        const char* what;
        int64_t from;
        int count;
        int64_t start;
        int64_t end;
    } cases[] = {
        {"the first unit, before the first I", 500, 3, 500, 4000},
        {"between a group's last picture and the next I", 3500, 2, 3500, 5500},
        {"after the last picture: its group", 5500, 2, 3500, 5500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        H263Fixture f;
        f.Marker(500);
        f.Pic(1000, 'I');
        f.Pic(2000, 'P');
        f.Pic(3000, 'P');
        f.Marker(3500);
        f.Pic(4000, 'I');
        f.Pic(5000, 'P');
        f.Marker(5500);
        NavGopH263 gop;
        It previous;
        It next;
        ASSERT_EQ(f.Build(c.from, gop, previous, next), S_OK);
        EXPECT_EQ(gop.GetPictureCount(), c.count);
        EXPECT_EQ(gop.GetStartPosition(), c.start);
        EXPECT_EQ(gop.GetEndPosition(), c.end);
    }
}

TEST(NavScanerCalculatorVideoIntraWalk, GapWindowsAtEightMegabits) {
    struct Case {
        const char* what;
        bool forward;
        int64_t distance;  // from the gap's predecessor to the gap unit
        int64_t start;
        int64_t end;
    } cases[] = {
        {"backward, 3,000,000 bytes", false, 3000000, 3001000 - 1000000, 3001000 + 100},
        {"backward, 500,000 bytes", false, 500000, 1000 - 100, 501000 + 100},
        {"forward, 3,000,000 bytes", true, 3000000, 2000 - 100, 2000 + 1000000},
        {"forward, 500,000 bytes", true, 500000, 2000 - 100, 502000 + 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        H263Fixture f;
        NavGopH263 gop;
        It previous;
        It next;
        if (!c.forward) {
            f.Pic(1000, 'P');
            f.Pic(1000 + c.distance, 'I', 0);
            f.Pic(2000 + c.distance, 'P');
            EXPECT_EQ(f.Build(2000 + c.distance, gop, previous, next), S_FALSE);
        } else {
            f.Pic(1000, 'I');
            f.Pic(2000, 'P');
            f.Pic(2000 + c.distance, 'P', 0);
            EXPECT_EQ(f.Build(1000, gop, previous, next), S_FALSE);
        }
        EXPECT_EQ(f.calc->scanStart_, c.start);
        EXPECT_EQ(f.calc->scanEnd_, c.end);
    }
}

TEST(NavScanerCalculatorVideoIntraWalk, Mpeg4RandomAccessAndHeaderCheck) {
    SRRoot root{nullptr};
    auto* stream = new SRStreamMPEG4(VideoId(), 0, SPL_MPEG4::MPEG4StreamDescriptor());
    root.AddStream(stream);
    NavScanerCalculatorVideoMPEG4 calc(stream, &stream->units);
    SPL_MPEG4::MPEG4HdrVidObjPlane i;
    i.vop_coding_type = SPL_MPEG4::MPEG4HdrVidObjPlane::kVopI;
    SPL_MPEG4::MPEG4HdrVidObjPlane p;
    p.vop_coding_type = SPL_MPEG4::MPEG4HdrVidObjPlane::kVopP;
    NavGopMPEG4 iGop;
    iGop.AddPicture(std::make_unique<NavPictureMPEG4>(i, 0));
    NavGopMPEG4 pGop;
    pGop.AddPicture(std::make_unique<NavPictureMPEG4>(p, 0));
    EXPECT_TRUE(calc.IsRandomAccessGop(iGop));
    EXPECT_FALSE(calc.IsRandomAccessGop(pGop));
    EXPECT_FALSE(calc.IsRandomAccessGop(NavGopMPEG4()));
    // A plane unit without a plane header copy.
    stream->units.Insert(100, new NavCollectionUnit(100, NavUnit_MPEG4VidObjPlane, kNone), 1);
    NavGopMPEG4 gop;
    It previous = stream->units.begin();
    It next = stream->units.end();
    EXPECT_EQ(calc.BuildGop(stream->units.begin(), gop, previous, next), E_FAIL);
    EXPECT_EQ(calc.CheckDiscontinuity(stream->units.begin(), stream->units.begin()), S_OK);
    stream->units.Clear();
}

}  // namespace
