// The VC-1 seek calculator on hand-made collections (ffmpeg writes no VC-1):
// groups from the sequence layer or entry point before their first picture,
// the entry point the forward walk only notices after a picture, a trailing
// group, both bases alike, and the random-access test.

#include "analysis/seek/NavScanerCalculatorVideoVC1.h"
#include "navigation/SRRoot.h"

#include <gtest/gtest.h>

namespace {

using namespace DMX;
using It = NavCollection::iterator;
constexpr int64_t kNone = TimeLine::kNone;

// B is the calculator's base class, so the same ten units can be walked through either base.
template <class B>
struct Fixture {
    using Calc = NavScanerCalculatorVideoVC1<B>;
    Fixture() {
        SPL::StreamIdentifier id;
        id.Set(1, 0xE0, 0, 0, 0);
        stream = new SRStreamVC1(id, 0, 400000);
        root.AddStream(stream);
        calc = std::make_unique<Calc>(stream, &stream->units);
        // SEQ EP P P EP P P EP P P
        Header(0, NavUnit_VC1SequenceLayer);
        Header(100, NavUnit_VC1EntryPoint);
        Pic(200);
        Pic(300);
        Header(400, NavUnit_VC1EntryPoint);
        Pic(500);
        Pic(600);
        Header(700, NavUnit_VC1EntryPoint);
        Pic(800);
        Pic(900);
    }
    // The calculator was given a pointer to the units, so it goes first. Left to member
    // destruction, it would outlive the Clear call in this body.
    ~Fixture() {
        calc.reset();
        stream->units.Clear();
    }
    void Header(int64_t at, uint32_t kind) { stream->units.Insert(at, new NavCollectionUnit(at, kind, kNone), 1); }
    // The unit carries a default-built picture header, which BuildGop needs; a plain unit of the
    // same kind makes it fail.
    void Pic(int64_t at) {
        stream->units.Insert(at,
                             new NavCollectionUnitTemplate<SPL_VC1::VC1HdrPictureLayer>(
                                 at, NavUnit_VC1PictureLayer, SPL_VC1::VC1HdrPictureLayer(), kNone),
                             1);
    }
    // A negative position stands for the end iterator, which lets the case table name the end as
    // -1.
    It At(int64_t at) { return at < 0 ? stream->units.end() : stream->units.find(at); }

    SRRoot root{nullptr};
    SRStreamVC1* stream = nullptr;
    std::unique_ptr<Calc> calc;
};

template <class B>
void Walks() {
    // All numbers are unit positions in the fixture. From 200 the walk meets picture 300, then
    // notices the entry point at 400 and ends at picture 500, leaving next at 600. From 300 the
    // entry point at 400 comes directly after, so the walk runs on to the one at 700 and ends at
    // 800.
    struct Case {
        const char* what;
        int64_t from;
        int64_t start;
        int64_t end;
        int64_t previous;
        int64_t next;  // -1: the end
    } cases[] = {
        {"a picture followed by another before the entry point", 200, 0, 500, 0, 600},
        {"a picture directly followed by an entry point: not noticed", 300, 0, 800, 0, 900},
        {"the last group", 800, 700, 900, 600, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture<B> f;
        NavGopVC1 gop;
        // The last case moves previous off its initial value to 600; the first two move next to
        // 600 and 900.
        It previous = f.stream->units.begin();
        It next = f.stream->units.end();
        ASSERT_EQ(f.calc->BuildGop(f.At(c.from), gop, previous, next), S_OK);
        EXPECT_EQ(gop.GetStartPosition(), c.start);
        EXPECT_EQ(gop.GetEndPosition(), c.end);
        EXPECT_EQ(previous, f.At(c.previous));
        EXPECT_EQ(next, f.At(c.next));
        EXPECT_GT(gop.GetPictureCount(), 0);
        EXPECT_TRUE(f.calc->IsRandomAccessGop(gop));
    }
}

TEST(NavScanerCalculatorVideoVC1, WalksOverBothBases) {
    Walks<NavScanerCalculatorVideoBase<NavGopVC1>>();
    Walks<NavScanerCalculatorVideoBaseSpecial<NavGopVC1>>();
}

TEST(NavScanerCalculatorVideoVC1, RandomAccessNeedsAPictureAndPicturesNeedTheirHeader) {
    Fixture<NavScanerCalculatorVideoBase<NavGopVC1>> f;
    EXPECT_FALSE(f.calc->IsRandomAccessGop(NavGopVC1()));
    // This picture unit has no picture header. The walk must start at 300 to meet it: from 200 the
    // group already ends at 500.
    f.stream->units.Insert(550, new NavCollectionUnit(550, NavUnit_VC1PictureLayer, kNone), 1);
    NavGopVC1 gop;
    It previous = f.stream->units.begin();
    It next = f.stream->units.end();
    EXPECT_EQ(f.calc->BuildGop(f.At(300), gop, previous, next), E_FAIL);
    // Neither picture carries a time, and the check still returns S_OK.
    EXPECT_EQ(f.calc->CheckDiscontinuity(f.At(200), f.At(300)), S_OK);
}

}  // namespace
