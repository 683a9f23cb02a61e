/*
 * Turns a seek target into a start position by searching the recorded PES units, in two stages: a
 * search picks a unit near the target, then a refinement checks its neighbours and writes the seek
 * result. Where a stage meets a gap it sets a scan range instead, and the caller is expected to
 * scan it and call again. Each call searches the collection from scratch; only the target, the
 * seek method and the seek result carry over. SetSeekPosition therefore has to come before the
 * first calculation. Internal steps use S_OK for found and S_FALSE for a range wanted, which
 * Finish swaps for the caller.
 */
#include "analysis/seek/NavScanerCalculatorPES.h"

#include "navigation/SRStream.h"
#include "navigation/TimeLine.h"

#include <algorithm>
#include <cmath>

namespace DMX {

namespace {

// Bytes by which a requested range starts before its anchor. The backward walk of RefineByTime
// uses the largest, because the packets it lacks lie before the anchor.
constexpr int64_t kForwardBack = 5000;
constexpr int64_t kRefineForwardBack = 1000;
constexpr int64_t kRefineBackward = 65000;
constexpr int64_t kRefineLastBack = 100;
constexpr int64_t kAroundAhead = 100;

double Distance(int64_t a, int64_t b) {
    // Converting before subtracting keeps values at opposite ends of the int64 range from
    // overflowing.
    return std::fabs(static_cast<double>(a) - static_cast<double>(b));
}

}  // namespace

void NavScanerCalculatorPES::SetSeekPosition(const NavSeekPosition& target) {
    target_ = target;
    target_.time = OnProgramTimeLine(target.time);
}

HRESULT NavScanerCalculatorPES::CalculateScanRange(int64_t* start, int64_t* end) {
    It unit;
    // A search that finds the timestamps unusable switches the seek method and returns S_FALSE
    // with an unknown range, so the next call takes the position branch.
    HRESULT r = SearchesByTime() ? SearchByTime(unit) : SearchByPosition(unit);
    if (r != S_OK) {
        return r == S_FALSE ? Finish(r, start, end) : r;
    }
    // Reached only after S_OK, and the seek method changes only on an S_FALSE path, so this test
    // picks the same mode as the search did.
    r = SearchesByTime() ? RefineByTime(unit, kNone) : RefineByPosition(unit);
    return Finish(r, start, end);
}

HRESULT NavScanerCalculatorPES::CalculateScanRangeAt(int64_t* start, int64_t* end, int64_t position, int64_t time) {
    // Stored before the time is checked, so that a fallback to the position search aims at the
    // leader's position too.
    target_.bytePosition = position;
    if (time == kNone) {
        return CalculateScanRange(start, end);
    }
    target_.time = OnProgramTimeLine(time);
    It unit;
    HRESULT r = LocateUnitAfter(position, unit);
    if (r != S_OK) {
        return r == S_FALSE ? Finish(r, start, end) : r;
    }
    // For example, with position 10,000,000 and a unit at 12,500,000 the distance exceeds
    // 2,000,000, so reading starts at 10,000,000 and no scan is requested.
    if (Distance(unit->first, position) > kLocateDistance) {
        Result().startPosition = position;
        return S_FALSE;
    }
    return Finish(RefineByTime(unit, position), start, end);
}

HRESULT NavScanerCalculatorPES::LocateUnitAfter(int64_t position, It& out) {
    SetScanRange(kNone, kNone);
    if (units_->empty()) {
        return E_FAIL;
    }
    It u;
    uint8_t contiguous = 0;
    units_->UpperBound(u, position, contiguous);
    if (u != units_->end() && contiguous == 0) {
        // A target ahead of the first unit takes that unit as it is, even without a timestamp;
        // CheckDistance tolerates an unknown time.
        if (u == units_->begin()) {
            out = u;
            return S_OK;
        }
        return AskFrom(position, kForwardBack);
    }
    if (u != units_->end()) {
        It t;
        if (units_->NextTimed(u, t, false) == 0) {
            out = t;
            return S_OK;
        }
        // The walk stopped short of the end, so a gap interrupts it: the range starts 5000 bytes
        // before the packet where it stopped and is open-ended.
        if (t != units_->end()) {
            return AskFrom(PesOf(t), kForwardBack);
        }
    }
    // Nothing timed after position up to the end of what is recorded
    // (position may lie beyond every unit): the last timed packet before.
    It p;
    if (units_->PrevTimed(u, p, true) == 0) {
        out = p;
        return S_OK;
    }
    // Having reached the first unit without a timestamp, there is nothing earlier to scan for.
    if (p == units_->begin()) {
        return E_FAIL;
    }
    return AskAround(PesOf(p), LocateWindow());
}

HRESULT NavScanerCalculatorPES::SearchByTime(It& out) {
    SetScanRange(kNone, kNone);
    if (units_->empty()) {
        return E_FAIL;
    }
    It f;
    It l;
    // Bisection needs a timed packet at both ends, so this fails rather than asking for a range.
    if (units_->NextTimed(units_->begin(), f, false) != 0 || units_->PrevTimed(units_->end(), l, true) != 0) {
        return E_FAIL;
    }
    const int64_t target = target_.time;
    // Every round moves f on or l back; the bound only guards against units
    // whose packet positions run against their own.
    for (size_t round = 0; round <= units_->size(); ++round) {
        if (f == l) {
            out = f;
            return S_OK;
        }
        const int64_t ft = TimeOf(f);
        const int64_t lt = TimeOf(l);
        // Time must grow with byte position for bisection to hold. Equal times are accepted; an
        // inversion in either direction abandons the time search.
        if ((lt < ft && PesOf(f) < PesOf(l)) || (ft < lt && PesOf(l) < PesOf(f))) {
            Settings().seekMethod = NavSeekMethod_Position;
            SetScanRange(kNone, kNone);
            return S_FALSE;
        }
        It n;
        const int found = units_->NextTimed(f, n, true);
        if (n == units_->end()) {
            return E_FAIL;
        }
        // No timed packet lies between the bounds, so the earlier one is the answer and
        // RefineByTime settles the rest.
        if (found == 0 && n == l) {
            out = f;
            return S_OK;
        }
        // The 128-bit difference cannot overflow. Packets at 1000 and 9000 give a midpoint of
        // 5000.
        const auto span = static_cast<__int128>(PesOf(l)) - PesOf(f);
        const auto mid = static_cast<int64_t>(PesOf(f) + span / 2);
        It u;
        uint8_t contiguous = 0;
        units_->UpperBound(u, mid, contiguous);
        if (u == units_->end()) {
            return E_FAIL;
        }
        if (contiguous == 0) {
            return AskFrom(mid, kForwardBack);
        }
        It t;
        if (units_->NextTimed(u, t, false) != 0) {
            if (t == units_->end()) {
                return E_FAIL;
            }
            return AskFrom(t->first, kForwardBack);
        }
        // Nothing timed lies between the midpoint and l, so the probe moves to the last timed
        // packet before the midpoint; otherwise l would be chosen again and the interval would not
        // shrink.
        if (t == l && units_->PrevTimed(u, t, true) != 0) {
            return AskAround(t->first, RateWindow());
        }
        const int64_t tt = TimeOf(t);
        if (tt == target) {
            out = t;
            return S_OK;
        }
        // Keeps the target between the bounds. With times 0, 20, 50 and 100 and target 30, probing
        // 50 moves l there, probing 20 moves f there, and the two are then neighbours, so 20 is
        // returned.
        if (target < tt) {
            l = t;
        } else {
            f = t;
        }
    }
    return E_FAIL;
}

HRESULT NavScanerCalculatorPES::SearchByPosition(It& out) {
    SetScanRange(kNone, kNone);
    if (units_->empty()) {
        return E_FAIL;
    }
    const int64_t b = target_.bytePosition;
    It u;
    uint8_t contiguous = 0;
    units_->UpperBound(u, b, contiguous);
    if (u != units_->end()) {
        if (contiguous == 0) {
            return AskFrom(b, kForwardBack);
        }
        It n;
        if (units_->Next(u, n, false) == 0) {
            out = n;
            return S_OK;
        }
        if (n != units_->end()) {
            return AskFrom(n->first, kForwardBack);
        }
    }
    // No usable unit follows the target position, so the nearest one before it serves.
    It p;
    if (units_->Prev(u, p, true) == 0) {
        out = p;
        return S_OK;
    }
    if (p == units_->end() || p == units_->begin()) {
        return E_FAIL;
    }
    return AskAround(p->first, RateWindow());
}

HRESULT NavScanerCalculatorPES::RefineByTime(It x, int64_t bound) {
    const int64_t target = target_.time;
    const auto later = [target](It unit) { return TimeOf(unit) > target; };
    // Returning S_OK here ends the follower's seek, even where CheckDistance wrote no start
    // position.
    if (CheckDistance(x, bound)) {
        return S_OK;
    }
    // Forward to the first timed packet after the target time.
    It a;
    bool stop = false;
    int found = PassTarget(x, a, bound, stop);
    if (stop) {
        return S_OK;
    }
    // If a is end(), no later packet is recorded, which is no gap; the backward walk then starts
    // from the end.
    if (found != 0 && a != units_->end()) {
        return AskFrom(PesOf(a), kRefineForwardBack);
    }
    // Back to the last timed packet at or before it.
    It b;
    bool atOrBefore = false;
    found = units_->PrevTimed(a, b, true);
    while (found == 0) {
        if (CheckDistance(b, bound)) {
            return S_OK;
        }
        if (!later(b)) {
            atOrBefore = true;
            break;
        }
        found = units_->PrevTimed(b, b, true);
    }
    // Stopping at the first unit means the target may precede every packet; stopping anywhere else
    // means a gap, so earlier data is requested.
    if (found != 0 && b != units_->begin()) {
        return AskAround(PesOf(b), kRefineBackward);
    }
    // Forward again, to make sure nothing between is recorded with a gap.
    found = PassTarget(b, a, bound, stop);
    if (stop) {
        return S_OK;
    }
    if (found != 0 && a != units_->end()) {
        return AskFrom(PesOf(a), kRefineLastBack);
    }
    It r;
    bool lastOfAll = false;
    if (found != 0) {
        // Every packet from b on lies at or before the target time.
        if (b == units_->end() || !b->second->HasTimestamp()) {
            return E_FAIL;
        }
        r = b;
        lastOfAll = true;
    } else if (b == units_->begin() && !atOrBefore) {
        // The target lies before every packet: the earliest one.
        r = b->second->HasTimestamp() ? b : a;
    } else {
        // The two packets must bracket the target, otherwise the units contradict their own order.
        if (TimeOf(a) < target || TimeOf(b) > target) {
            return E_FAIL;
        }
        r = b;
    }
    if (CheckDistance(r, bound)) {
        return S_OK;
    }
    SRSeekResult& result = Result();
    result.startPosition = PesOf(r);
    result.targetPosition = PesOf(r);
    result.targetTime = TimeOf(r);
    result.referenceTime = TimeOf(r);
    // The packet's time minus the target: a packet at 700,000 for target 900,000 gives -200,000.
    // It is positive when the target lies before every packet.
    result.referenceOffset = lastOfAll ? 0 : TimeLine::Subtract(TimeOf(r), target);
    return S_OK;
}

HRESULT NavScanerCalculatorPES::RefineByPosition(It x) {
    if (x->second->kind != NavUnit_PESPacket) {
        return E_FAIL;
    }
    const int64_t b = target_.bytePosition;
    if (x->first == b) {
        Result().startPosition = PesOf(x);
        return S_OK;
    }
    It n;
    It p;
    // Whichever side x falls on, its neighbour on the other side is fetched so that n and p
    // enclose the target. At either end of the collection x itself is taken.
    if (x->first > b) {
        n = x;
        if (units_->Prev(x, p, true) != 0) {
            if (p == units_->begin()) {
                Result().startPosition = PesOf(x);
                return S_OK;
            }
            return AskAround(p->first, RateWindow());
        }
    } else {
        p = x;
        if (units_->Next(x, n, true) != 0) {
            if (n == units_->end()) {
                Result().startPosition = PesOf(x);
                return S_OK;
            }
            return AskAround(x->first, RateWindow());
        }
    }
    if (n->second->kind != NavUnit_PESPacket || p->second->kind != NavUnit_PESPacket || PesOf(n) < b ||
        PesOf(p) > b) {
        return E_FAIL;
    }
    const auto after = static_cast<__int128>(PesOf(n)) - b;
    const auto before = static_cast<__int128>(b) - PesOf(p);
    // For b = 1000, p = 900 and n = 1050, 50 is less than 100, so 1050 wins; with n = 1100 the tie
    // goes to 900.
    Result().startPosition = after >= before ? PesOf(p) : PesOf(n);
    return S_OK;
}

int NavScanerCalculatorPES::PassTarget(It from, It& a, int64_t bound, bool& stop) {
    int found = units_->NextTimed(from, a, true);
    while (found == 0) {
        // Tested before the time comparison, so a follower stops as soon as the walk strays too
        // far.
        if (CheckDistance(a, bound)) {
            stop = true;
            return found;
        }
        if (TimeOf(a) > target_.time) {
            break;
        }
        found = units_->NextTimed(a, a, true);
    }
    return found;
}

bool NavScanerCalculatorPES::CheckDistance(It unit, int64_t bound) {
    // A leader passes no bound, so its walks are never cut short here.
    if (bound == kNone) {
        return false;
    }
    if (Distance(bound, PesOf(unit)) > kRefineDistance) {
        Result().startPosition = bound;
        return true;
    }
    const int64_t time = TimeOf(unit);
    if (time == kNone) {
        return false;
    }
    // Unlike the byte limit above, exceeding the time limit writes no start position.
    return Distance(time, target_.time) > kTimeDistance;
}

bool NavScanerCalculatorPES::SearchesByTime() {
    return Settings().seekMethod != NavSeekMethod_Position && target_.time != kNone;
}

int64_t NavScanerCalculatorPES::RateWindow() {
    // Bits to bytes, then a twenty-fifth of a second: 8,000,000 bit/s gives 40,000 bytes, and
    // LocateWindow gives 320,000. Below 1,000,000 bit/s the 5000-byte floor applies here.
    return std::max<int64_t>(Settings().bitRate / 8 / 25, kMinBackWindow);
}

int64_t NavScanerCalculatorPES::LocateWindow() {
    return std::max<int64_t>(Settings().bitRate / 25, kMinBackWindow);
}

int64_t NavScanerCalculatorPES::OnProgramTimeLine(int64_t time) const {
    const int64_t start = ProgramStartTime();
    return start == kNone ? time : TimeLine::Add(time, start);
}

HRESULT NavScanerCalculatorPES::AskFrom(int64_t position, int64_t back) {
    SetScanRange(TimeLine::Subtract(position, back), kNone);
    return S_FALSE;
}

HRESULT NavScanerCalculatorPES::AskAround(int64_t position, int64_t back) {
    SetScanRange(TimeLine::Subtract(position, back), TimeLine::Add(position, kAroundAhead));
    return S_FALSE;
}

HRESULT NavScanerCalculatorPES::Finish(HRESULT r, int64_t* start, int64_t* end) const {
    if (FAILED(r)) {
        return r;
    }
    // A wanted range becomes S_OK, meaning scan and call again. A finished seek becomes S_FALSE
    // and leaves start and end untouched.
    if (r == S_FALSE) {
        CopyScanRange(start, end);
        return S_OK;
    }
    return S_FALSE;
}

}  // namespace DMX
