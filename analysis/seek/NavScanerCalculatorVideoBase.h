#pragma once
// The seek calculator of a video stream, over the group-of-pictures kind G of
// its codec (NavGopMpeg, NavGopH264, NavGopMPEG4, NavGopVC1, NavGopH263,
// NavGopAVS).
//
// A seek runs in two stages: a search finds the recorded unit nearest the
// target (by timestamps, bisecting the timed units, or by byte position),
// asking for byte ranges where the recording has gaps; an assembly then
// builds the group of pictures around that unit, moves to a neighbouring
// group while the target lies outside, picks the target picture and writes
// the owner's seek result and seek list (decode order, times relative to the
// target picture). In reverse play (group start known and next-group
// stepping on) the calculator steps back one group per call instead, on a
// running step clock.
//
// A codec class derives from this template and supplies CheckDiscontinuity,
// BuildGop and IsRandomAccessGop; the template defaults answer E_NOTIMPL,
// E_NOTIMPL and true. Internally every step answers S_OK (found or written),
// S_FALSE (scan range set) or a failure; CalculateScanRange turns that into
// the calculator contract (S_OK: scan [start, end) and call again; S_FALSE:
// done).

#include "analysis/NavGopBase.h"
#include "analysis/seek/NavGapWindow.h"
#include "analysis/seek/NavScanerCalculator.h"
#include "navigation/Naw_SEEK_POSITION.h"
#include "navigation/SRStream.h"
#include "navigation/TimeLine.h"
#include "platform/DShow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

namespace DMX {

// Whether later, a picture unit after the picture unit earlier, belongs to
// earlier's picture: the second field of an MPEG-1/2 frame (one temporal
// reference) or a further slice of an H.264 picture.
bool NavContinuesPicture(const NavCollectionUnit& earlier, const NavCollectionUnit& later);

template <class G>
class NavScanerCalculatorVideoBase : public NavScanerCalculator {
public:
    using It = NavCollection::iterator;

    // Bytes before a target position in a gap that a search asks for.
    static constexpr int64_t kGapBack = 131070;
    // Windows around a unit next to a gap.
    static constexpr int64_t kNearBack = 5000;
    static constexpr int64_t kNearAhead = 100;
    // The rate window reaches at least this far, so that a window at bit
    // rate 0 still moves a search on.
    static constexpr int64_t kMinRateWindow = 5000;
    // A fast reverse step covers at least this much playing time (1/60 s).
    static constexpr double kFastStepTime = 166666.0;

    NavScanerCalculatorVideoBase(NavCollection* units, SRStream* owner) : NavScanerCalculator(owner, units) {}

    // Copies the target; its time form goes on the program's time line (the
    // program start added; unknown stays unknown).
    void SetSeekPosition(const NavSeekPosition& target) override {
        target_ = target;
        const int64_t start = ProgramStartTime();
        if (start != kNone) {
            target_.time = TimeLine::Add(target.time, start);
        }
    }

    // Before a reverse play from the last seek: the step clocks restart and
    // the next step plays the group the seek found, not the one before it.
    void Reset() override {
        stepClock_ = kNone;
        previousStepClock_ = kNone;
        stepAtSought_ = true;
    }

    HRESULT CalculateScanRange(int64_t* start, int64_t* end) override {
        if (Result().groupStartPosition != kNone && Settings().nextGroupStepping != 0) {
            return Finish(StepToNextGop(), start, end);
        }
        It unit;
        HRESULT r = ByPosition() ? SearchByPosition(unit) : SearchByTime(unit);
        if (r != S_OK) {
            return Finish(r, start, end);
        }
        return Finish(ByPosition() ? AssembleGopByPosition(unit) : AssembleGopByTime(unit), start, end);
    }

    // Follows the leader's byte position; a leader that wrote none leaves
    // the target of SetSeekPosition in place.
    HRESULT CalculateScanRangeAt(int64_t* start, int64_t* end, int64_t position, int64_t /*time*/) override {
        if (position != kNone) {
            target_.unit = NavTimeUnit_Byte;
            target_.bytePosition = position;
        }
        return CalculateScanRange(start, end);
    }

    // Slot 5: 1 when the timestamps between the two units cannot be trusted.
    virtual HRESULT CheckDiscontinuity(const It& /*earlier*/, const It& /*later*/) { return E_NOTIMPL; }
    // Slot 6: fills gop with the group that holds from; previous designates a
    // unit of the group before (the first unit when none), next one of the
    // group after (end() when none). S_OK built, S_FALSE scan range set.
    virtual HRESULT BuildGop(const It& /*from*/, G& /*gop*/, It& /*previous*/, It& /*next*/) { return E_NOTIMPL; }
    // Slot 7: decoding can start at the group's first picture.
    virtual bool IsRandomAccessGop(const G& /*gop*/) { return true; }

    int64_t GetStepClock() const { return stepClock_; }

protected:
    HRESULT SearchByTime(It& out);
    HRESULT SearchByPosition(It& out);
    HRESULT AssembleGopByTime(It& x);
    HRESULT AssembleGopByPosition(It& x);
    HRESULT BuildSeekList(G& g, const NavPictureBase& p);
    HRESULT BuildSeekListWithPrevious(G& g, G& gp, const NavPictureBase& p);

    HRESULT StepToNextGop();
    // The group before the one starting at position (its first unit at
    // unit, when known), and that group itself.
    HRESULT BuildGopBefore(int64_t position, int64_t unit, G& gop, It& previous, It& next);
    HRESULT BuildGopAt(int64_t position, int64_t unit, G& gop, It& previous, It& next);
    HRESULT BuildStepList(G& g);
    HRESULT BuildStepListSingle(G& g, const NavPictureBase& p);
    HRESULT BuildStepListWithNext(G& g, G& gn);

    // BuildGop through the slot, with previous and next preset to the ends.
    HRESULT Build(It from, G& gop, It& previous, It& next) {
        previous = units_->begin();
        next = units_->end();
        return BuildGop(from, gop, previous, next);
    }
    // The first and last picture shown; when every key lies beyond the
    // group's display bounds, the pictures with the smallest and largest key.
    static NavPictureBase* FirstDisplayed(const G& g) {
        NavPictureBase* p = g.GetFirstDisplayed();
        return p != nullptr ? p : g.FindByKey(g.GetMinKey());
    }
    static NavPictureBase* LastDisplayed(const G& g) {
        NavPictureBase* p = g.GetLastDisplayed();
        return p != nullptr ? p : g.FindByKey(g.GetMaxKey());
    }

    bool ByPosition() {
        return Settings().seekMethod == NavSeekMethod_Position || target_.unit == NavTimeUnit_Byte ||
               target_.time == kNone;
    }
    int64_t RateWindow() { return std::max<int64_t>(Settings().bitRate / 8 / 25, kMinRateWindow); }
    HRESULT Ask(int64_t start, int64_t end) {
        SetScanRange(start, end);
        return S_FALSE;
    }
    // [position - back, end of data).
    HRESULT AskFrom(int64_t position, int64_t back) { return Ask(TimeLine::Subtract(position, back), kNone); }
    // [position - back, position + 100).
    HRESULT AskAround(int64_t position, int64_t back) {
        return Ask(TimeLine::Subtract(position, back), TimeLine::Add(position, kNearAhead));
    }
    HRESULT Finish(HRESULT r, int64_t* start, int64_t* end) const {
        if (FAILED(r)) {
            return r;
        }
        if (r == S_FALSE) {
            CopyScanRange(start, end);
            return S_OK;
        }
        return S_FALSE;
    }
    // A walk's bound: every round of a search or an assembly moves by at
    // least one unit, unless the units contradict themselves.
    size_t MaxRounds() const { return units_->size() + 2; }

    static int64_t PesOf(It unit) { return unit->second->packetPosition; }
    // previous (BuildGop's) is a unit of a group before g: in an earlier
    // packet, or in g's start packet before g's first unit (a program
    // stream's pack can end one group and begin the next).
    bool HasGroupBefore(const G& g, It previous) const {
        if (g.GetStartPosition() == kNone) {
            return false;
        }
        const int64_t first = g.GetStartUnitPosition();
        if (previous == units_->begin()) {
            // The recording's first group can share g's start packet.
            It picture;
            return first != kNone && previous->first < first &&
                   units_->FindNext(previous, picture, NavUnit_AnyPicture, false) == 0 && picture->first < first;
        }
        return PesOf(previous) < g.GetStartPosition() || (first != kNone && previous->first < first);
    }

    // The tail of a codec's BuildGop: collect(group) fills gop from the units
    // of [first, stop) but range markers (group borrows them); gop then
    // starts at first's packet (none when first is end()) and ends at stop's,
    // else at the last unit's.
    template <class Collect>
    void FillGroup(G& gop, It first, It stop, Collect&& collect) {
        NavCollection group;
        for (It c = first; c != stop; ++c) {
            if (c->second->kind != NavUnit_RangeMarker) {
                group.emplace(c->first, c->second);
            }
        }
        collect(static_cast<const NavCollection&>(group));
        gop.SetStartPosition(first != units_->end() ? PesOf(first) : kNone);
        gop.SetStartUnitPosition(first != units_->end() ? first->first : kNone);
        gop.SetFirstPictureUnitPosition(FirstPictureUnit(first, stop));
        gop.SetEndPosition(stop != units_->end() ? PesOf(stop) : PesOf(std::prev(units_->end())));
        gop.SetEndUnitPosition(stop != units_->end() ? stop->first : kNone);
    }
    // The group's first picture unit names it: walks from different units
    // of one group may take different headers for its first unit.
    int64_t FirstPictureUnit(It first, It stop) const {
        for (It c = first; c != stop && c != units_->end(); ++c) {
            if (IsNavPictureKind(c->second->kind)) {
                return c->first;
            }
        }
        return kNone;
    }
    // The scan range a group walk asks for at a gap before (after) g, g's
    // flag clear: see NavGapWindow, one second at the bit rate.
    void AskBackward(It g) { SetWindow(NavGapWindow::Before(g, Settings().bitRate / 8)); }
    void AskForward(It g) { SetWindow(NavGapWindow::After(g, Settings().bitRate / 8)); }
    void SetWindow(const NavGapWindow& w) { SetScanRange(w.start, w.end); }

    int64_t stepClock_ = kNone;
    int64_t previousStepClock_ = kNone;
    // Set by Reset: the next step plays the sought group itself.
    bool stepAtSought_ = false;
    // The first picture unit of the group the last result starts with, and that
    // result's group start: several groups can start in one packet, so a
    // step finds the group it steps from by its unit while the result is
    // still that one.
    int64_t groupUnit_ = kNone;
    int64_t groupUnitStart_ = kNone;

private:
    void NoteGroup(const G& g, int64_t start) {
        groupUnit_ = g.GetFirstPictureUnitPosition();
        groupUnitStart_ = start;
    }
    // The first unit of the group starting at start, when known.
    int64_t GroupUnitAt(int64_t start) const { return start == groupUnitStart_ ? groupUnit_ : kNone; }
    // g is the group whose first unit is unit (else which starts at start).
    static bool IsGroup(const G& g, int64_t unit, int64_t start) {
        return unit != kNone && g.GetFirstPictureUnitPosition() != kNone ? g.GetFirstPictureUnitPosition() == unit
                                                                         : g.GetStartPosition() == start;
    }
    // Appends g's pictures in decode order with their coded times, carrying
    // the last known time over a picture without one (from carry).
    void AppendPictures(const G& g, int64_t& carry, int32_t count = std::numeric_limits<int32_t>::max());
    // A hidden entry for each picture of an earlier group whose header lies
    // in g's start packet before g's first unit (a program stream's pack
    // can hold both groups): reading from that packet, the video gate
    // takes a list time for each before g's own pictures.
    void AppendShared(const G& g);
    // g's display span from its own timestamps. A group none of whose
    // packets carries one (a program stream's pack can hold a whole short
    // group) is laid out to begin at after, else to end at before, the
    // neighbouring group's bound; s and e stay none when nothing is known.
    static void TimeGroup(G& g, int64_t after, int64_t before, int64_t& s, int64_t& e);
    // Reference time and offset from the first timed reference picture.
    bool SetReference(const G& g);
    // A step reads up to the unit after its group: the packet there may
    // still hold the group's last pictures (program streams).
    static int64_t StepEnd(const G& g) {
        return g.GetEndUnitPosition() != kNone ? g.GetEndUnitPosition() : g.GetEndPosition();
    }
    static bool NeedsGroupBefore(const G& g) {
        for (int32_t i = 0; i < g.GetPictureCount(); ++i) {
            if (g.DependsOnPreviousGop(*g.GetPicture(i))) {
                return true;
            }
        }
        return false;
    }
    // A seek list: emptied, g's coded times put at p's; then the result from
    // the group the list starts with.
    void BeginSeekList(G& g, const NavPictureBase& p);
    void EndSeekList(const G& first, const NavPictureBase& p);
    // One step back to g: its pictures (only the one given, when given) on
    // the step clock, which then moves past g's last picture shown; the
    // result spans g.
    void ListStep(G& g, const NavPictureBase* only);
};

template <class G>
HRESULT NavScanerCalculatorVideoBase<G>::SearchByTime(It& out) {
    SetScanRange(kNone, kNone);
    if (units_->empty()) {
        return E_FAIL;
    }
    const int64_t target = target_.time;
    It f;
    if (units_->NextTimed(units_->begin(), f, false) != 0) {
        // Across gaps: the unit right after each gap is passed over.
        for (;;) {
            if (f == units_->end()) {
                return E_FAIL;
            }
            ++f;
            if (f == units_->end()) {
                return E_FAIL;
            }
            if (units_->NextTimed(f, f, true) == 0) {
                break;
            }
        }
    }
    const int64_t start = ProgramStartTime();
    if (target == (start != kNone ? start : 0)) {
        out = f;
        return S_OK;
    }
    It l;
    if (units_->PrevTimed(units_->end(), l, true) != 0) {
        if (l != units_->begin()) {
            return AskFrom(l->first, RateWindow());
        }
        return E_FAIL;
    }
    for (size_t round = 0; round < MaxRounds(); ++round) {
        if (f == l || l->first <= f->first) {
            out = f;
            return S_OK;
        }
        const HRESULT d = CheckDiscontinuity(f, l);
        if (FAILED(d)) {
            return d;
        }
        if (d != S_OK) {
            Settings().seekMethod = NavSeekMethod_Position;
            SetScanRange(kNone, kNone);
            return S_FALSE;
        }
        It n;
        if (units_->NextTimed(f, n, true) == 0 && n == l) {
            out = f;
            return S_OK;
        }
        const auto span = static_cast<__int128>(PesOf(l)) - f->first;
        const auto mid = static_cast<int64_t>(f->first + span / 2);
        It u;
        uint8_t contiguous = 0;
        units_->UpperBound(u, mid, contiguous);
        if (u == units_->end()) {
            return E_FAIL;
        }
        if (contiguous == 0) {
            return AskFrom(mid, kNearBack);
        }
        It x;
        if (units_->NextTimed(u, x, false) != 0) {
            if (x == units_->end()) {
                return E_FAIL;
            }
            return AskFrom(x->first, kNearBack);
        }
        if (x == l) {
            if (units_->PrevTimed(l, x, true) != 0) {
                if (x != units_->begin()) {
                    It run = x;
                    while (units_->Prev(run, run, true) == 0) {
                    }
                    return AskAround(run->first, RateWindow());
                }
                x = l;
            }
        }
        const int64_t t = x->second->timestamp;
        if (t == kNone) {
            return E_FAIL;
        }
        if (t == target) {
            out = x;
            return S_OK;
        }
        if (target < t) {
            l = x;
        } else {
            f = x;
        }
    }
    // Units whose positions contradict their order: the assembly moves on
    // from the earlier bound by groups.
    out = f;
    return S_OK;
}

template <class G>
HRESULT NavScanerCalculatorVideoBase<G>::SearchByPosition(It& out) {
    SetScanRange(kNone, kNone);
    const int64_t b = target_.bytePosition;
    if (units_->empty()) {
        return E_FAIL;
    }
    if (b == 0 && units_->FindNext(units_->begin(), out, NavUnit_AnyPicture, false) == 0) {
        return S_OK;
    }
    const auto lastPicture = [this, &out]() -> HRESULT {
        It p;
        if (units_->FindPrev(units_->end(), p, NavUnit_AnyPicture, true) == 0) {
            out = p;
            return S_OK;
        }
        if (p == units_->begin()) {
            return E_FAIL;
        }
        return AskAround(p->first, RateWindow());
    };
    It u;
    uint8_t contiguous = 0;
    units_->UpperBound(u, b, contiguous);
    if (u == units_->end()) {
        return lastPicture();
    }
    if (u == units_->begin()) {
        out = u;
        return S_OK;
    }
    if (contiguous == 0) {
        return AskFrom(b, kGapBack);
    }
    It n;
    if (units_->FindNext(u, n, NavUnit_AnyPicture, false) == 0) {
        out = n;
        return S_OK;
    }
    if (n != units_->end()) {
        return AskFrom(PesOf(n), kNearBack);
    }
    return lastPicture();
}

template <class G>
HRESULT NavScanerCalculatorVideoBase<G>::AssembleGopByTime(It& x) {
    const int64_t target = target_.time;
    G g;
    It previous;
    It next;
    HRESULT r = Build(x, g, previous, next);
    if (r != S_OK) {
        return r;
    }
    // The neighbour's bound an untimed group is laid out from: where the
    // group before it ends, or where the group after it begins.
    int64_t after = kNone;
    int64_t before = kNone;
    for (size_t round = 0;; ++round) {
        if (round > MaxRounds()) {
            return E_FAIL;
        }
        int64_t s = kNone;
        int64_t e = kNone;
        TimeGroup(g, after, before, s, e);
        if (s == kNone || e == kNone) {
            return E_FAIL;
        }
        if (s > target) {
            if (previous == units_->begin()) {
                break;
            }
            x = previous;
            if ((r = Build(x, g, previous, next)) != S_OK) {
                return r;
            }
            after = kNone;
            before = s;
            TimeGroup(g, after, before, s, e);
            if (s == kNone || e == kNone) {
                return E_FAIL;
            }
            if (e <= target) {
                break;  // the target lies between this group and the next
            }
            continue;
        }
        if (e > target || next == units_->end()) {
            // Inside g, or after the last group: its last picture is then the
            // target.
            break;
        }
        G g2;
        It p2;
        It n2;
        if ((r = Build(next, g2, p2, n2)) != S_OK) {
            return r;
        }
        int64_t s2 = kNone;
        int64_t e2 = kNone;
        TimeGroup(g2, e, kNone, s2, e2);
        if (s2 == kNone || s2 > target) {
            break;  // between g and the next group
        }
        x = next;
        if ((r = Build(x, g, previous, next)) != S_OK) {
            return r;
        }
        after = e;
        before = kNone;
    }
    const NavPictureBase* p = g.FindPictureAtTime(target);
    if (p == nullptr) {
        p = LastDisplayed(g);
    }
    if (p == nullptr) {
        return E_FAIL;
    }
    if (g.DependsOnPreviousGop(*p) && HasGroupBefore(g, previous)) {
        G gp;
        It pp;
        It pn;
        if ((r = Build(previous, gp, pp, pn)) != S_OK) {
            return r;
        }
        if (!IsRandomAccessGop(gp)) {
            const NavPictureBase* p0 = g.GetPicture(0);
            return p0 != nullptr ? BuildSeekList(g, *p0) : E_FAIL;
        }
        return BuildSeekListWithPrevious(g, gp, *p);
    }
    return BuildSeekList(g, *p);
}

template <class G>
void NavScanerCalculatorVideoBase<G>::TimeGroup(G& g, int64_t after, int64_t before, int64_t& s, int64_t& e) {
    g.ComputeTimes(kNone);
    g.GetTimes(s, e);
    if ((s != kNone && e != kNone) || g.GetPictureCount() == 0) {
        return;
    }
    if (after == kNone && before != kNone) {
        // Its length first, laid out from zero.
        g.ComputeTimes(0);
        g.GetTimes(s, e);
        if (s == kNone || e == kNone || e < s) {
            s = e = kNone;
            return;
        }
        after = TimeLine::Subtract(before, e - s);
    }
    s = e = kNone;
    if (after == kNone) {
        return;
    }
    g.ComputeTimes(after);
    g.GetTimes(s, e);
}

template <class G>
HRESULT NavScanerCalculatorVideoBase<G>::AssembleGopByPosition(It& x) {
    const int64_t b = target_.bytePosition;
    G g;
    It previous;
    It next;
    HRESULT r = Build(x, g, previous, next);
    if (r != S_OK) {
        return r;
    }
    for (size_t round = 0;; ++round) {
        if (round > MaxRounds()) {
            return E_FAIL;
        }
        const int64_t sp = g.GetStartPosition();
        const int64_t ep = g.GetEndPosition();
        if (sp == kNone || ep == kNone) {
            return E_FAIL;
        }
        if (sp > b) {
            if (previous == units_->begin()) {
                break;
            }
            const It from = previous;
            x = previous;
            if ((r = Build(x, g, previous, next)) != S_OK) {
                return r;
            }
            if (g.GetStartPosition() == kNone || g.GetEndPosition() == kNone) {
                return E_FAIL;
            }
            if (g.GetEndPosition() <= b || previous == from) {
                break;
            }
            continue;
        }
        if (ep > b || next == units_->end()) {
            break;
        }
        G g2;
        It p2;
        It n2;
        if ((r = Build(next, g2, p2, n2)) != S_OK) {
            return r;
        }
        if (g2.GetStartPosition() == kNone || g2.GetEndPosition() == kNone) {
            return E_FAIL;
        }
        if (g2.GetStartPosition() > b) {
            break;
        }
        x = next;
        if ((r = Build(x, g, previous, next)) != S_OK) {
            return r;
        }
    }
    const int64_t sp = g.GetStartPosition();
    if (sp == kNone || g.GetEndPosition() == kNone) {
        return E_FAIL;
    }
    const NavPictureBase* p = nullptr;
    if (target_.unit == NavTimeUnit_Byte) {
        for (int32_t i = 0; i < g.GetPictureCount(); ++i) {
            const NavPictureBase* q = g.GetPicture(i);
            if (q->startPosition != kNone && q->startPosition > b) {
                break;
            }
            p = q;
        }
        if (p == nullptr) {
            p = g.GetPicture(0);
        }
    } else {
        const int64_t groupFrame = target_.bytesPerFrame != 0 ? sp / target_.bytesPerFrame : 0;
        const int64_t count = g.GetPictureCount();
        int64_t k = TimeLine::Subtract(target_.frameNumber, groupFrame);
        k = std::clamp<int64_t>(k, 0, std::max<int64_t>(count - 1, 0));
        // The k-th picture shown. Keys order the display but step by one
        // only in MPEG video: H.264 counts two a frame, H.263 and MPEG-4
        // follow their clocks, so "smallest key + k" picked a picture about
        // half-way (H.264) or the group's first.
        std::vector<const NavPictureBase*> shown;
        shown.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            if (const NavPictureBase* q = g.GetPicture(i)) {
                shown.push_back(q);
            }
        }
        std::stable_sort(shown.begin(), shown.end(),
                         [](const NavPictureBase* a, const NavPictureBase* b) { return a->GetKey() < b->GetKey(); });
        if (!shown.empty()) {
            p = shown[static_cast<size_t>(std::min<int64_t>(k, static_cast<int64_t>(shown.size()) - 1))];
        }
    }
    if (p == nullptr) {
        return E_FAIL;
    }
    g.ComputeTimes(kNone);
    if (HasGroupBefore(g, previous) && g.DependsOnPreviousGop(*p)) {
        G gp;
        It pp;
        It pn;
        if ((r = Build(previous, gp, pp, pn)) != S_OK) {
            return r;
        }
        return BuildSeekListWithPrevious(g, gp, *p);
    }
    return BuildSeekList(g, *p);
}

template <class G>
void NavScanerCalculatorVideoBase<G>::AppendPictures(const G& g, int64_t& carry, int32_t count) {
    auto& list = Result().seekPositions;
    for (int32_t i = 0; i < std::min(count, g.GetPictureCount()); ++i) {
        const NavPictureBase* q = g.GetPicture(i);
        if (q->codedTime != kNone) {
            carry = q->codedTime;
        }
        list.emplace_back(q->startPosition, carry);
    }
}

template <class G>
void NavScanerCalculatorVideoBase<G>::AppendShared(const G& g) {
    const int64_t packet = g.GetStartPosition();
    const int64_t first = g.GetStartUnitPosition();
    if (packet == kNone || first == kNone) {
        return;
    }
    auto& list = Result().seekPositions;
    const NavCollectionUnit* last = nullptr;
    for (It c = units_->lower_bound(packet); c != units_->end() && c->first < first; ++c) {
        const NavCollectionUnit& unit = *c->second;
        if (unit.packetPosition != packet || !IsNavPictureKind(unit.kind)) {
            continue;
        }
        if (last == nullptr || !NavContinuesPicture(*last, unit)) {
            list.emplace_back(packet, Naw_SEEK_POSITION::kHidden);
        }
        last = &unit;
    }
}

template <class G>
bool NavScanerCalculatorVideoBase<G>::SetReference(const G& g) {
    for (int32_t i = 0; i < g.GetPictureCount(); ++i) {
        const NavPictureBase* q = g.GetPicture(i);
        if (q->time != kNone && q->noReference == 0) {
            Result().referenceTime = q->time;
            Result().referenceOffset = q->codedTime;
            return true;
        }
    }
    return false;
}

template <class G>
void NavScanerCalculatorVideoBase<G>::BeginSeekList(G& g, const NavPictureBase& p) {
    SRSeekResult& result = Result();
    result.seekPositions.clear();
    result.referenceTime = kNone;
    result.referenceOffset = kNone;
    g.SetCodedTimes(p.GetKey(), 0);
}

template <class G>
void NavScanerCalculatorVideoBase<G>::EndSeekList(const G& first, const NavPictureBase& p) {
    SRSeekResult& result = Result();
    result.startPosition = first.GetStartPosition();
    result.groupStartPosition = first.GetStartPosition();
    NoteGroup(first, result.groupStartPosition);
    result.targetPosition = p.startPosition;
    result.targetTime = p.time;
    SetReference(first);
    if (result.referenceOffset == kNone && first.GetPicture(0) != nullptr) {
        result.referenceTime = 0;
        result.referenceOffset = first.GetPicture(0)->codedTime;
    }
}

template <class G>
HRESULT NavScanerCalculatorVideoBase<G>::BuildSeekList(G& g, const NavPictureBase& p) {
    BeginSeekList(g, p);
    int64_t carry = 0;
    AppendShared(g);
    AppendPictures(g, carry);
    EndSeekList(g, p);
    return S_OK;
}

template <class G>
HRESULT NavScanerCalculatorVideoBase<G>::BuildSeekListWithPrevious(G& g, G& gp, const NavPictureBase& p) {
    BeginSeekList(g, p);
    int64_t carry = 0;
    // gp's last picture shown ends where g's first one begins.
    const NavPictureBase* q = LastDisplayed(gp);
    const NavPictureBase* first = FirstDisplayed(g);
    if (q != nullptr && first != nullptr) {
        gp.SetCodedTimes(q->GetKey(), TimeLine::Subtract(first->codedTime, q->duration));
        AppendShared(gp);
        AppendPictures(gp, carry);
    }
    AppendPictures(g, carry);
    EndSeekList(gp, p);
    return S_OK;
}

template <class G>
HRESULT NavScanerCalculatorVideoBase<G>::BuildGopBefore(int64_t position, int64_t unit, G& gop, It& previous,
                                                        It& next) {
    // Back by one group from the group at position, whatever its length and
    // however much of the stream is recorded: from the last picture before
    // the group's first one (a packet holding pictures of both groups must
    // not move the walk past the group before); with none before it, the
    // group itself again. A gap on the way is asked for first.
    const HRESULT r = BuildGopAt(position, unit, gop, previous, next);
    if (r != S_OK) {
        return r;
    }
    if (gop.GetFirstPictureUnitPosition() == kNone && gop.GetStartPosition() == kNone) {
        return E_FAIL;
    }
    const It first = gop.GetFirstPictureUnitPosition() != kNone ? units_->find(gop.GetFirstPictureUnitPosition())
                                                                : units_->lower_bound(gop.GetStartPosition());
    It from = units_->end();
    for (It c = first; c != units_->end() && c != units_->begin();) {
        if (c->second->contiguous == 0) {
            AskBackward(c);
            return S_FALSE;
        }
        --c;
        if (IsNavPictureKind(c->second->kind)) {
            from = c;
            break;
        }
    }
    if (from == units_->end()) {
        return S_OK;
    }
    gop.Reset();
    return Build(from, gop, previous, next);
}

template <class G>
HRESULT NavScanerCalculatorVideoBase<G>::BuildGopAt(int64_t position, int64_t unit, G& gop, It& previous,
                                                    It& next) {
    It from = units_->lower_bound(unit != kNone ? unit : position);
    if (from == units_->end()) {
        return E_FAIL;
    }
    // From a picture: a header unit alone may be taken for the group before.
    It p;
    if (units_->FindNext(from, p, NavUnit_AnyPicture, false) == 0) {
        from = p;
    }
    for (size_t round = 0; round < MaxRounds(); ++round) {
        const HRESULT r = Build(from, gop, previous, next);
        if (r != S_OK) {
            return r;
        }
        // A packet that also holds the end of the group before (program
        // streams) gave that group: the one wanted follows it.
        if (unit != kNone || gop.GetStartPosition() == kNone || gop.GetStartPosition() >= position ||
            next == units_->end()) {
            return S_OK;
        }
        from = next;
        gop.Reset();
    }
    return E_FAIL;
}

template <class G>
HRESULT NavScanerCalculatorVideoBase<G>::StepToNextGop() {
    SetScanRange(kNone, kNone);
    SRSeekResult& result = Result();
    const int64_t p0 = result.groupStartPosition;
    const int64_t u0 = GroupUnitAt(p0);
    // The first step of a reverse play plays the group the seek starts
    // with; every later one the group before the last played.
    const bool atSought = stepAtSought_;
    G g;
    It previous;
    It next;
    HRESULT r = atSought ? BuildGopAt(p0, u0, g, previous, next) : BuildGopBefore(p0, u0, g, previous, next);
    if (r != S_OK) {
        return r;
    }
    if (g.GetStartPosition() == kNone || g.GetEndPosition() == kNone) {
        return E_FAIL;
    }
    const NavPictureBase* p = g.FindByKey(g.GetMinKey());
    if (p == nullptr) {
        return E_FAIL;
    }
    const SRRootSettings& settings = Settings();
    if (settings.fastPlay == 0) {
        // The group played in the step before is read again where its
        // pictures need this one (an open group's leading pictures), whether
        // or not this group itself is open.
        G gn;
        bool withNext = false;
        if (stepClock_ != kNone && next != units_->end()) {
            It np;
            It nn;
            if ((r = Build(next, gn, np, nn)) != S_OK) {
                return r;
            }
            withNext = NeedsGroupBefore(gn);
        }
        r = withNext ? BuildStepListWithNext(g, gn) : BuildStepList(g);
    } else {
        // A pass that needs a scan first leaves result and clocks as they
        // were, so that the call after the scan makes the same step again
        // rather than starting a new one from the group reached so far.
        const SRSeekResult saved = result;
        const int64_t savedClock = stepClock_;
        const int64_t savedPreviousClock = previousStepClock_;
        const int64_t savedUnit = groupUnit_;
        const int64_t savedUnitStart = groupUnitStart_;
        const int64_t t0 = stepClock_ != kNone ? stepClock_ : 0;
        r = BuildStepListSingle(g, *p);
        for (size_t round = 0; SUCCEEDED(r) && round < MaxRounds(); ++round) {
            const double d = (static_cast<double>(stepClock_) - static_cast<double>(t0)) / settings.playbackRate;
            if (std::fabs(d) > kFastStepTime) {
                break;
            }
            // At the first group BuildGop(previous) gives it again: the step
            // cannot grow any further (zero durations, a rate that is no
            // number).
            const int64_t here = g.GetStartPosition();
            const int64_t hereUnit = g.GetFirstPictureUnitPosition();
            g.Reset();
            const It from = previous;
            if ((r = Build(from, g, previous, next)) != S_OK) {
                result = saved;
                stepClock_ = savedClock;
                previousStepClock_ = savedPreviousClock;
                groupUnit_ = savedUnit;
                groupUnitStart_ = savedUnitStart;
                return r;
            }
            p = g.FindByKey(g.GetMinKey());
            if (p == nullptr) {
                return E_FAIL;
            }
            if (IsGroup(g, hereUnit, here)) {
                break;
            }
            r = BuildStepListSingle(g, *p);
        }
    }
    if (FAILED(r)) {
        return r;
    }
    if (atSought) {
        stepAtSought_ = false;
        return S_OK;
    }
    if (IsGroup(g, u0, p0)) {
        if (result.stepping != 0) {
            return VFW_E_NOT_FOUND;
        }
        result.stepping = 1;
    }
    return S_OK;
}

template <class G>
void NavScanerCalculatorVideoBase<G>::ListStep(G& g, const NavPictureBase* only) {
    SRSeekResult& result = Result();
    result.seekPositions.clear();
    if (stepClock_ == kNone) {
        stepClock_ = 0;
    }
    // Where this step's group starts, for a following step that lists it
    // again behind the group before it.
    previousStepClock_ = stepClock_;
    g.SetCodedTimes(g.GetMinKey(), stepClock_);
    if (only != nullptr) {
        result.seekPositions.emplace_back(only->startPosition, stepClock_);
    } else {
        int64_t carry = 0;
        AppendPictures(g, carry);
    }
    if (const NavPictureBase* last = LastDisplayed(g)) {
        stepClock_ = TimeLine::Add(last->codedTime, last->duration);
    }
    result.startPosition = g.GetStartPosition();
    result.endPosition = StepEnd(g);
    result.groupStartPosition = g.GetStartPosition();
    NoteGroup(g, result.groupStartPosition);
}

template <class G>
HRESULT NavScanerCalculatorVideoBase<G>::BuildStepList(G& g) {
    ListStep(g, nullptr);
    SetReference(g);
    return S_OK;
}

template <class G>
HRESULT NavScanerCalculatorVideoBase<G>::BuildStepListSingle(G& g, const NavPictureBase& p) {
    ListStep(g, &p);
    SRSeekResult& result = Result();
    // Only the first picture is read: up to the second one's header, or its
    // start where the codec records no header position.
    if (const NavPictureBase* second = g.GetPicture(1)) {
        result.endPosition = second->headerPosition != kNone ? second->headerPosition : second->startPosition;
    }
    result.referenceTime = kNone;
    result.referenceOffset = kNone;
    return S_OK;
}

template <class G>
HRESULT NavScanerCalculatorVideoBase<G>::BuildStepListWithNext(G& g, G& gn) {
    SRSeekResult& result = Result();
    result.seekPositions.clear();
    if (stepClock_ == kNone) {
        stepClock_ = 0;
    }
    if (previousStepClock_ == kNone) {
        previousStepClock_ = 0;
    }
    previousStepClock_ = stepClock_;
    g.SetCodedTimes(g.GetMinKey(), stepClock_);
    int64_t carry = 0;
    AppendPictures(g, carry);
    if (const NavPictureBase* last = LastDisplayed(g)) {
        stepClock_ = TimeLine::Add(last->codedTime, last->duration);
    }
    // The pictures of gn read again (those that need g, and what they
    // refer to) follow g's in display order; the times they had in the
    // step before have been played already.
    int32_t k = 0;
    for (int32_t i = 0; i < gn.GetPictureCount(); ++i) {
        if (gn.DependsOnPreviousGop(*gn.GetPicture(i))) {
            k = i;
        }
    }
    // Only those are listed: a program stream pack read for the last of
    // them may hold the pictures after it, which then pass untimed.
    gn.SetCodedTimes(gn.GetMinKey(), stepClock_);
    carry = 0;
    AppendPictures(gn, carry, k + 1);
    result.startPosition = g.GetStartPosition();
    result.groupStartPosition = g.GetStartPosition();
    NoteGroup(g, result.groupStartPosition);
    result.endPosition = StepEnd(g);
    if (const NavPictureBase* after = gn.GetPicture(k + 1)) {
        result.endPosition = after->startPosition;
    }
    return S_OK;
}

}  // namespace DMX
