#pragma once
// The video seek calculator for a host that gave its own index (the outside
// seeking callbacks): it asks the host where the target's frame lies, builds
// the group of pictures at that byte position and lays it out on the host's
// time. When the host has no answer (a callback missing, a refusal, a record
// that names no place in the source) it behaves exactly like the base
// calculator.

#include "analysis/seek/NavScanerCalculatorVideoBase.h"
#include "navigation/NavOutsideSeeking.h"
#include "navigation/SRRoot.h"

#include <cstring>

namespace DMX {

// The fields of the host's frame record that a lookup reads.
struct NavLookupRecord {
    static constexpr size_t kTimeOffset = 8;
    static constexpr size_t kLengthOffset = 32;

    // The frame's time (100 ns), byte position and byte length.
    int64_t time = TimeLine::kNone;
    int64_t position = TimeLine::kNone;
    int64_t length = TimeLine::kNone;

    // record: kOutsidePositionRecordSize bytes.
    static NavLookupRecord Read(const uint8_t* record) {
        NavLookupRecord r;
        std::memcpy(&r.time, record + kTimeOffset, sizeof r.time);
        std::memcpy(&r.position, record + kOutsidePositionByteOffset, sizeof r.position);
        std::memcpy(&r.length, record + kLengthOffset, sizeof r.length);
        return r;
    }
    // Names a place inside a source of sourceLength bytes (kNone: unknown).
    bool IsUsable(int64_t sourceLength) const {
        return position >= 0 && length >= 0 && position != TimeLine::kNone &&
               (sourceLength == TimeLine::kNone || position < sourceLength);
    }
};

template <class G>
class NavScanerCalculatorVideoBaseSpecial : public NavScanerCalculatorVideoBase<G> {
    using Base = NavScanerCalculatorVideoBase<G>;

public:
    using It = typename Base::It;
    using Base::Base;

    HRESULT CalculateScanRange(int64_t* start, int64_t* end) override {
        const SRSeekResult& result = this->Result();
        if (result.groupStartPosition != kNone && this->Settings().nextGroupStepping != 0) {
            return Base::CalculateScanRange(start, end);
        }
        NavLookupRecord record;
        if (!Lookup(record)) {
            return Base::CalculateScanRange(start, end);
        }
        this->target_.bytePosition = record.position;
        It unit;
        HRESULT r = this->SearchByPosition(unit);
        if (r != S_OK) {
            return this->Finish(r, start, end);
        }
        return this->Finish(SeekGopFromLookup(unit, record), start, end);
    }

    // Slot 8: the group at the host's position, timed from the host's time.
    virtual HRESULT SeekGopFromLookup(It& x, const NavLookupRecord& record);

private:
    static constexpr int64_t kNone = TimeLine::kNone;

    // Asks the host for the frame at the target's media time.
    bool Lookup(NavLookupRecord& out) {
        SRRoot* root = this->owner_ != nullptr ? this->owner_->GetRoot() : nullptr;
        NavOutsideSeeking* outside = root != nullptr ? root->OutsideSeeking() : nullptr;
        const int64_t start = this->ProgramStartTime();
        const int64_t t = start != kNone ? TimeLine::Subtract(this->target_.time, start) : this->target_.time;
        if (outside == nullptr || t == kNone) {
            return false;
        }
        uint8_t record[kOutsidePositionRecordSize] = {};
        if (outside->LookupPosition(t, record) != S_OK) {
            return false;
        }
        out = NavLookupRecord::Read(record);
        return out.IsUsable(this->Settings().sourceLength);
    }
};

template <class G>
HRESULT NavScanerCalculatorVideoBaseSpecial<G>::SeekGopFromLookup(It& x, const NavLookupRecord& record) {
    NavCollection& units = *this->units_;
    const int64_t rp = record.position;
    const int64_t rs = record.length;
    const int64_t rangeEnd = TimeLine::Add(rp, rs);
    G g;
    It previous;
    It next;
    HRESULT r = this->Build(x, g, previous, next);
    if (r != S_OK) {
        return r;
    }
    for (size_t round = 0;; ++round) {
        if (round > this->MaxRounds()) {
            return E_FAIL;
        }
        const int64_t sp = g.GetStartPosition();
        const int64_t ep = g.GetEndPosition();
        if (sp == kNone || ep == kNone) {
            return E_FAIL;
        }
        if (sp == rp) {
            break;
        }
        if (sp > rp) {
            const auto ahead = static_cast<__int128>(sp) - rp;
            if (sp < rangeEnd && (ep < rangeEnd || ahead < rs / 2)) {
                break;
            }
            if (previous == units.begin()) {
                break;
            }
            x = previous;
            if ((r = this->Build(x, g, previous, next)) != S_OK) {
                return r;
            }
            if (g.GetStartPosition() == kNone || g.GetEndPosition() == kNone) {
                return E_FAIL;
            }
            if (g.GetStartPosition() == rp) {
                break;
            }
            continue;
        }
        if (next == units.end()) {
            // The host's frame lies in the last recorded group.
            if (rp < ep) {
                break;
            }
            return E_FAIL;
        }
        G g2;
        It p2;
        It n2;
        if ((r = this->Build(next, g2, p2, n2)) != S_OK) {
            return r;
        }
        if (g2.GetStartPosition() == kNone || g2.GetEndPosition() == kNone) {
            return E_FAIL;
        }
        if (g2.GetStartPosition() > rp) {
            break;
        }
        x = next;
        if ((r = this->Build(x, g, previous, next)) != S_OK) {
            return r;
        }
    }
    // The host's time is media time; the target's includes the program start.
    const int64_t start = this->ProgramStartTime();
    g.ComputeTimes(start != kNone ? TimeLine::Add(record.time, start) : record.time);
    const NavPictureBase* p = g.FindPictureAtTime(this->target_.time);
    if (p == nullptr) {
        p = Base::LastDisplayed(g);
    }
    if (p == nullptr) {
        return E_FAIL;
    }
    if (g.DependsOnPreviousGop(*p) && previous != units.begin()) {
        G gp;
        It pp;
        It pn;
        if ((r = this->Build(previous, gp, pp, pn)) != S_OK) {
            return r;
        }
        if (!this->IsRandomAccessGop(gp)) {
            const NavPictureBase* p0 = g.GetPicture(0);
            return p0 != nullptr ? this->BuildSeekList(g, *p0) : E_FAIL;
        }
        return this->BuildSeekListWithPrevious(g, gp, *p);
    }
    return this->BuildSeekList(g, *p);
}

}  // namespace DMX
