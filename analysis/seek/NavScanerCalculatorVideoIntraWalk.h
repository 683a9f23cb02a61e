#pragma once
// The group walk of the codecs whose groups are cut at intra pictures alone
// (H.263, MPEG-4 Part 2): a group runs from the unit after the last picture
// before its I picture up to the next I picture. The codec class names its
// picture header H, tells an intra header and fills the group from the
// units.
//
// A range marker is no unit of either group: the forward walk steps back
// over markers, so a group never depends on where earlier scans ended.

#include "analysis/NavCollectionUnitTemplate.h"
#include "analysis/seek/NavScanerCalculatorVideoBase.h"

namespace DMX {

template <class G, class H, uint32_t kPictureKind>
class NavScanerCalculatorVideoIntraWalk : public NavScanerCalculatorVideoBase<G> {
    using Base = NavScanerCalculatorVideoBase<G>;

public:
    using It = NavCollection::iterator;
    static constexpr int64_t kNone = TimeLine::kNone;

    using Base::Base;

    HRESULT CheckDiscontinuity(const It& /*earlier*/, const It& /*later*/) override { return S_OK; }

    HRESULT BuildGop(const It& from, G& gop, It& previous, It& next) override {
        NavCollection& units = *this->units_;
        this->SetScanRange(kNone, kNone);
        gop.Reset();
        if (from == units.end()) {
            return E_FAIL;
        }
        bool failed = false;
        const It at = PictureFrom(from, failed);
        if (failed) {
            return E_FAIL;
        }
        // Backward: stop at the first picture met after an I picture; the
        // group starts at the unit after it.
        It first = units.end();
        bool backwardGap = false;
        bool intraMet = false;
        for (It c = at;;) {
            const int picture = PictureKind(c, failed);
            if (failed) {
                return E_FAIL;
            }
            if (picture >= 0) {
                if (intraMet) {
                    previous = c;
                    first = std::next(c);
                    break;
                }
                previous = c;
                intraMet = picture == 1;
            }
            if (c == units.begin()) {
                previous = c;
                first = c;
                break;
            }
            if (c->second->contiguous == 0) {
                backwardGap = true;
                this->AskBackward(c);
                break;
            }
            --c;
        }
        // Forward: the next I picture starts the next group; the walk stops
        // at the picture after it and steps back over range markers.
        It stop = units.end();
        bool forwardGap = false;
        It nextIntra = units.end();
        for (It c = std::next(at); c != units.end(); ++c) {
            if (c->second->contiguous == 0) {
                forwardGap = true;
                this->AskForward(c);
                break;
            }
            const int picture = PictureKind(c, failed);
            if (failed) {
                return E_FAIL;
            }
            if (picture < 0) {
                continue;
            }
            next = c;
            if (nextIntra != units.end()) {
                stop = std::prev(c);
                while (stop != nextIntra && stop->second->kind == NavUnit_RangeMarker) {
                    --stop;
                }
                break;
            }
            if (picture == 1) {
                nextIntra = c;
            }
        }
        if (!forwardGap && stop == units.end()) {
            // The data ends inside the next group: it still starts at its I
            // picture.
            stop = nextIntra;
            next = nextIntra;
        }
        if (backwardGap || forwardGap) {
            return S_FALSE;
        }
        this->FillGroup(gop, first, stop, [&](const NavCollection& group) { Collect(gop, group); });
        return S_OK;
    }

protected:
    virtual bool IsIntra(const H& header) const = 0;
    virtual void Collect(G& gop, const NavCollection& group) = 0;

private:
    // A unit that is no picture (a sequence header, a range marker) belongs
    // to the group of the picture after it, since a group starts just after
    // the previous group's last picture: the walks start at that picture.
    // Walked from the header itself, the backward walk passed into the
    // group before and the forward one took this group's I picture for the
    // next group's start. from itself when no picture follows in its run.
    It PictureFrom(const It& from, bool& failed) const {
        NavCollection& units = *this->units_;
        for (It c = from; c != units.end(); ++c) {
            if (c != from && c->second->contiguous == 0) {
                break;
            }
            if (PictureKind(c, failed) >= 0 || failed) {
                return c;
            }
        }
        return from;
    }
    // -1 not a picture, 0 a picture that is not intra, 1 an intra picture;
    // failed for a picture unit without a header copy of H.
    int PictureKind(const It& unit, bool& failed) const {
        if (unit->second->kind != kPictureKind) {
            return -1;
        }
        const auto* u = dynamic_cast<const NavCollectionUnitTemplate<H>*>(unit->second);
        if (u == nullptr) {
            failed = true;
            return -1;
        }
        return IsIntra(u->header) ? 1 : 0;
    }
};

}  // namespace DMX
