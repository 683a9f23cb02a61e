#pragma once
// The seek calculator of an MPEG-1/2 video stream, over either video
// calculator base (B: NavScanerCalculatorVideoBase<NavGopMpeg> or the
// outside-lookup variant; the lookup is never used, this class replaces
// CalculateScanRange).
//
// Groups start at the sequence header before a group-of-pictures header,
// else at that header, else at an I picture. Besides the template's searches
// by timestamps and by byte position it seeks by the groups' time codes
// (seek method NavSeekMethod_TimeCodes): a bisection of the recorded group
// headers by their time-code time against the target moved onto the clock
// of the stream's first time code. The result's times then lie on that
// clock too.

#include "analysis/NavCollectionUnitTemplate.h"
#include "analysis/NavCollectorMpeg.h"
#include "analysis/seek/NavScanerCalculatorVideoBase.h"
#include "analysis/seek/NavScanerCalculatorVideoBaseSpecial.h"
#include "navigation/SRStreamVES.h"

#include <set>

namespace DMX {

template <class B>
class NavScanerCalculatorVideoMpeg : public B {
public:
    using It = NavCollection::iterator;
    static constexpr int64_t kNone = TimeLine::kNone;
    // A step back in time larger than this (3 s) between an earlier and a
    // later unit makes the timestamps unusable.
    static constexpr int64_t kMaxBackStep = 30000000;

    NavScanerCalculatorVideoMpeg(SRStreamVES* owner, NavCollection* units) : B(units, owner), mpegOwner_(owner) {}

    void SetSeekPosition(const NavSeekPosition& target) override {
        B::SetSeekPosition(target);
        timeCodeTarget_ = target;
        const int64_t first = mpegOwner_->firstGopTime;
        timeCodeTarget_.time = first == kNone ? kNone : TimeLine::Add(first, target.time);
    }

    HRESULT CalculateScanRange(int64_t* start, int64_t* end) override {
        if (this->Result().groupStartPosition != kNone && this->Settings().nextGroupStepping != 0) {
            return this->Finish(this->StepToNextGop(), start, end);
        }
        It unit;
        HRESULT r = S_OK;
        switch (Method()) {
        case NavSeekMethod_Position: r = this->SearchByPosition(unit); break;
        case NavSeekMethod_TimeCodes: r = SeekByGopTimeCode(unit); break;
        default: r = this->SearchByTime(unit); break;
        }
        if (r != S_OK) {
            return this->Finish(r, start, end);
        }
        // A discontinuity test may have changed the method.
        switch (Method()) {
        case NavSeekMethod_Position: r = this->AssembleGopByPosition(unit); break;
        case NavSeekMethod_TimeCodes: r = BuildGopByTimeCode(unit); break;
        default: r = this->AssembleGopByTime(unit); break;
        }
        return this->Finish(r, start, end);
    }

    HRESULT CheckDiscontinuity(const It& earlier, const It& later) override {
        if (earlier->second->kind != NavUnit_VESPictureHdr || later->second->kind != NavUnit_VESPictureHdr) {
            return E_FAIL;
        }
        return CheckStep(earlier, later, earlier->second->timestamp, later->second->timestamp);
    }

    // Compares the two headers' time-code times (group headers carry no
    // timestamps of their own).
    virtual HRESULT CheckGopDiscontinuity(const It& earlier, const It& later) {
        const SPL_VES::VESGop* a = GopOf(earlier);
        const SPL_VES::VESGop* b = GopOf(later);
        if (a == nullptr || b == nullptr) {
            return E_FAIL;
        }
        return CheckStep(earlier, later, TimeCode(*a), TimeCode(*b));
    }

    HRESULT BuildGop(const It& from, NavGopMpeg& gop, It& previous, It& next) override;

    bool IsRandomAccessGop(const NavGopMpeg& gop) override {
        const auto* p = dynamic_cast<const NavPictureMpeg*>(gop.GetPicture(0));
        if (p == nullptr) {
            return false;
        }
        if (mpegOwner_->intraPictures != 0) {
            return p->picture_coding_type == kIntra;
        }
        return p->picture_coding_type == kIntra || p->picture_coding_type == kPredicted;
    }

    // S_OK: out is the group header to build from; S_FALSE: scan range set
    // (or the method dropped to positions); a failure.
    virtual HRESULT SeekByGopTimeCode(It& out);
    // From the unit the time-code search found: the group whose time codes
    // hold the target, its seek list written. it ends at the unit the last
    // group was built from.
    virtual HRESULT BuildGopByTimeCode(It& it);

    const NavSeekPosition& GetTimeCodeTarget() const { return timeCodeTarget_; }

protected:
    static constexpr uint8_t kIntra = 1;
    static constexpr uint8_t kPredicted = 2;

    // The search a seek uses now: time codes only with a time on their
    // clock, timestamps only with a known time, else byte positions.
    uint32_t Method() {
        const uint32_t method = this->Settings().seekMethod;
        if (method == NavSeekMethod_Position || this->target_.unit == NavTimeUnit_Byte) {
            return NavSeekMethod_Position;
        }
        if (method == NavSeekMethod_TimeCodes && timeCodeTarget_.time != kNone) {
            return NavSeekMethod_TimeCodes;
        }
        return this->target_.time != kNone ? NavSeekMethod_Timestamps : NavSeekMethod_Position;
    }

    HRESULT CheckStep(const It& earlier, const It& later, int64_t a, int64_t b) {
        if (earlier->first >= later->first || a == kNone || b == kNone) {
            return S_OK;
        }
        if (static_cast<__int128>(a) - b > kMaxBackStep) {
            this->Settings().seekMethod = NavSeekMethod_Position;
            return S_FALSE;
        }
        return S_OK;
    }

    static const SPL_VES::VESGop* GopOf(const It& unit) {
        if (unit->second->kind != NavUnit_VESGop) {
            return nullptr;
        }
        const auto* u = dynamic_cast<const NavCollectionUnitTemplate<SPL_VES::VESGop>*>(unit->second);
        return u != nullptr ? &u->header : nullptr;
    }
    // The time of a time code, kNone when it gives none.
    int64_t TimeCode(const SPL_VES::VESGop& gop) const {
        const int64_t t = gop.GetTimeFromTimeCode(mpegOwner_->frameDuration);
        return t == SPL_VES::VESGop::kNoTime ? kNone : t;
    }

    // Build, then the pictures' times laid out from the group's time code.
    HRESULT BuildTimed(It from, NavGopMpeg& gop, It& previous, It& next) {
        const HRESULT r = this->Build(from, gop, previous, next);
        if (r == S_OK) {
            gop.ComputeTimes(gop.gopTime);
        }
        return r;
    }

    SRStreamVES* mpegOwner_;
    NavSeekPosition timeCodeTarget_;

private:
    // -1 not a picture, 0 a picture that is not I, 1 an I picture; E_FAIL
    // in failed for a picture unit without a picture header copy.
    static int PictureKind(const It& unit, bool& failed) {
        if (unit->second->kind != NavUnit_VESPictureHdr) {
            return -1;
        }
        const auto* u = dynamic_cast<const NavCollectionUnitTemplate<SPL_VES::VESPictureHdr>*>(unit->second);
        if (u == nullptr) {
            failed = true;
            return -1;
        }
        return u->header.picture_coding_type == kIntra ? 1 : 0;
    }
};

template <class B>
HRESULT NavScanerCalculatorVideoMpeg<B>::BuildGop(const It& from, NavGopMpeg& gop, It& previous, It& next) {
    NavCollection& units = *this->units_;
    this->SetScanRange(kNone, kNone);
    gop.Reset();
    if (from == units.end()) {
        return E_FAIL;
    }
    bool failed = false;
    bool pictureMet = false;
    // Backward: the group's first unit is the earliest sequence header,
    // else group header, else I picture met before an earlier picture.
    It seq = units.end();
    It gopHeader = units.end();
    It intra = units.end();
    It first = units.end();
    bool backwardGap = false;
    It gapAt = units.end();
    for (It c = from;;) {
        const uint32_t kind = c->second->kind;
        if (kind == NavUnit_VESSeqHdr) {
            seq = c;
        } else if (kind == NavUnit_VESGop) {
            gopHeader = c;
        }
        const int picture = PictureKind(c, failed);
        if (failed) {
            return E_FAIL;
        }
        if (picture >= 0 || c == units.begin()) {
            previous = c;
            const It found = seq != units.end() ? seq : gopHeader != units.end() ? gopHeader : intra;
            if (found != units.end()) {
                first = found;
                break;
            }
        }
        if (picture >= 0) {
            pictureMet = true;
            if (picture == 1) {
                intra = c;
            }
        }
        if (c == units.begin()) {
            first = c;
            break;
        }
        if (c->second->contiguous == 0) {
            backwardGap = true;
            gapAt = c;
            break;
        }
        --c;
    }
    // A packet can hold the end of the group before and the start of this
    // one (program streams): previous moves to a unit of an earlier packet
    // where the run has one, so that the group before is told apart.
    if (!backwardGap && previous != units.begin()) {
        for (It p = previous; p != units.begin() && p->second->packetPosition >= first->second->packetPosition &&
                              p->second->contiguous != 0;) {
            previous = --p;
        }
    }
    if (backwardGap) {
        this->AskBackward(gapAt);
    }
    // Forward: the next group's first unit, by the same rule; headers count
    // only once a picture of this group has been met.
    It stop = units.end();
    bool forwardGap = false;
    seq = gopHeader = intra = units.end();
    for (It c = std::next(from); c != units.end(); ++c) {
        if (c->second->contiguous == 0) {
            forwardGap = true;
            const It p = std::prev(c);
            this->SetScanRange(TimeLine::Subtract(p->second->packetPosition, 100),
                               TimeLine::Add(c->second->packetPosition, 100));
            break;
        }
        const uint32_t kind = c->second->kind;
        if (pictureMet && kind == NavUnit_VESSeqHdr && seq == units.end()) {
            seq = c;
        } else if (pictureMet && kind == NavUnit_VESGop && gopHeader == units.end()) {
            gopHeader = c;
        }
        const int picture = PictureKind(c, failed);
        if (failed) {
            return E_FAIL;
        }
        if (picture < 0) {
            continue;
        }
        next = c;
        const It found = seq != units.end() ? seq : gopHeader != units.end() ? gopHeader : intra;
        if (found != units.end()) {
            stop = found;
            break;
        }
        if (pictureMet && picture == 1) {
            intra = c;
        }
        pictureMet = true;
    }
    if (stop == units.end() && !forwardGap) {
        next = units.end();
    }
    if (backwardGap || forwardGap) {
        return S_FALSE;
    }
    this->FillGroup(gop, first, stop, [&](const NavCollection& group) {
        NavCollectorMpeg(&gop, mpegOwner_->frameDuration).Collect(group);
    });
    It before;
    if (units.FindPrev(first, before, NavUnit_AnyPicture, true) != 0) {
        // The first group of its run: reading starts at the beginning.
        gop.SetStartPosition(0);
    }
    return S_OK;
}

template <class B>
HRESULT NavScanerCalculatorVideoMpeg<B>::SeekByGopTimeCode(It& out) {
    NavCollection& units = *this->units_;
    this->SetScanRange(kNone, kNone);
    if (units.empty()) {
        return E_FAIL;
    }
    const int64_t target = timeCodeTarget_.time;
    It lo;
    if (units.FindNext(units.begin(), lo, NavUnit_VESGop, false) != 0) {
        for (;;) {
            if (lo == units.end()) {
                return E_FAIL;
            }
            ++lo;
            if (lo == units.end()) {
                return E_FAIL;
            }
            if (units.FindNext(lo, lo, NavUnit_VESGop, true) == 0) {
                break;
            }
        }
    }
    if (target == mpegOwner_->firstGopTime) {
        out = lo;
        return S_OK;
    }
    It hi;
    if (units.FindPrev(units.end(), hi, NavUnit_VESGop, true) != 0) {
        if (hi != units.begin()) {
            return this->AskFrom(hi->first, this->RateWindow());
        }
        return E_FAIL;
    }
    if (lo == hi) {
        return E_FAIL;
    }
    for (size_t round = 0; round < this->MaxRounds(); ++round) {
        if (lo == hi || lo->first >= hi->first) {
            out = lo;
            return S_OK;
        }
        const HRESULT d = CheckGopDiscontinuity(lo, hi);
        if (FAILED(d)) {
            return d;
        }
        if (d != S_OK) {
            this->Settings().seekMethod = NavSeekMethod_Position;
            this->SetScanRange(kNone, kNone);
            return S_FALSE;
        }
        It n;
        if (units.FindNext(lo, n, NavUnit_VESGop, true) == 0 && n == hi) {
            out = lo;
            return S_OK;
        }
        const auto span = static_cast<__int128>(hi->second->packetPosition) - lo->first;
        const auto mid = static_cast<int64_t>(lo->first + span / 2);
        It u;
        uint8_t contiguous = 0;
        units.UpperBound(u, mid, contiguous);
        if (u == units.end()) {
            return E_FAIL;
        }
        if (contiguous == 0) {
            return this->AskFrom(mid, B::kNearBack);
        }
        It g;
        if (units.FindNext(u, g, NavUnit_VESGop, false) != 0) {
            if (g == units.end()) {
                return E_FAIL;
            }
            return this->AskFrom(g->first, B::kNearBack);
        }
        if (g == hi) {
            if (units.FindPrev(hi, g, NavUnit_VESGop, true) != 0) {
                It run = g;
                while (units.Prev(run, run, true) == 0) {
                }
                return this->AskAround(run->first, this->RateWindow());
            }
        }
        const SPL_VES::VESGop* header = GopOf(g);
        if (header == nullptr) {
            return E_FAIL;
        }
        const int64_t t = TimeCode(*header);
        if (t == kNone) {
            return E_FAIL;
        }
        if (t == target) {
            out = g;
            return S_OK;
        }
        if (t > target) {
            hi = g;
        } else {
            lo = g;
        }
    }
    out = lo;
    return S_OK;
}

template <class B>
HRESULT NavScanerCalculatorVideoMpeg<B>::BuildGopByTimeCode(It& it) {
    NavCollection& units = *this->units_;
    const int64_t target = timeCodeTarget_.time;
    NavGopMpeg g;
    It previous;
    It next;
    HRESULT r = BuildTimed(it, g, previous, next);
    if (r != S_OK) {
        return r;
    }
    for (size_t round = 0;; ++round) {
        if (round > this->MaxRounds() || g.gopTime == kNone || g.runningTime == kNone) {
            return E_FAIL;
        }
        if (g.gopTime > target && previous != units.begin()) {
            it = previous;
            if ((r = BuildTimed(it, g, previous, next)) != S_OK) {
                return r;
            }
            if (g.runningTime != kNone && g.runningTime <= target) {
                break;  // the target lies at or after this group's end
            }
            continue;
        }
        if (g.runningTime > target || next == units.end()) {
            break;
        }
        NavGopMpeg g2;
        It p2;
        It n2;
        if ((r = BuildTimed(next, g2, p2, n2)) != S_OK) {
            return r;
        }
        if (g2.gopTime == kNone || g2.gopTime > target) {
            break;  // between g and the next group
        }
        it = next;
        if ((r = BuildTimed(it, g, previous, next)) != S_OK) {
            return r;
        }
    }
    // Back (or on, at the first group) to a group decoding can start at;
    // never a group twice: two neighbours that are both not random access
    // keep the group chosen above.
    {
        const NavGopMpeg chosen(g);
        const It chosenIt = it;
        const It chosenPrevious = previous;
        const It chosenNext = next;
        std::set<int64_t> built{g.GetStartPosition()};
        while (!IsRandomAccessGop(g)) {
            if (previous != units.begin()) {
                it = previous;
            } else if (next != units.end()) {
                it = next;
            } else {
                break;
            }
            if ((r = BuildTimed(it, g, previous, next)) != S_OK) {
                return r;
            }
            if (!built.insert(g.GetStartPosition()).second) {
                g.Assign(chosen);
                it = chosenIt;
                previous = chosenPrevious;
                next = chosenNext;
                break;
            }
        }
    }
    const NavPictureBase* p = g.FindPictureAtTime(target);
    if (p == nullptr) {
        p = this->LastDisplayed(g);
    }
    if (p == nullptr) {
        return E_FAIL;
    }
    if (g.DependsOnPreviousGop(*p) && this->HasGroupBefore(g, previous)) {
        NavGopMpeg gp;
        It pp;
        It pn;
        if ((r = BuildTimed(previous, gp, pp, pn)) != S_OK) {
            return r;
        }
        if (IsRandomAccessGop(gp)) {
            return this->BuildSeekListWithPrevious(g, gp, *p);
        }
        const NavPictureBase* p0 = g.GetPicture(0);
        return p0 != nullptr ? this->BuildSeekList(g, *p0) : E_FAIL;
    }
    return this->BuildSeekList(g, *p);
}

extern template class NavScanerCalculatorVideoMpeg<NavScanerCalculatorVideoBase<NavGopMpeg>>;
extern template class NavScanerCalculatorVideoMpeg<NavScanerCalculatorVideoBaseSpecial<NavGopMpeg>>;

}  // namespace DMX
