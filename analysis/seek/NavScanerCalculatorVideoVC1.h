#pragma once
// The seek calculator of a VC-1 stream, over either video calculator base
// (B: NavScanerCalculatorVideoBase<NavGopVC1> or the outside-lookup
// variant). A group starts at a sequence layer header, else at an entry
// point, before its first picture; no picture type is tested, and a group
// with a picture is random access.
//
// The forward walk notices the next header only once it has passed a
// picture, marks the first picture after it and stops at the second; the
// group then ends before the marked picture (range markers stepped over).

#include "analysis/NavCollectionUnitTemplate.h"
#include "analysis/NavCollectorVC1.h"
#include "analysis/seek/NavScanerCalculatorVideoBase.h"
#include "analysis/seek/NavScanerCalculatorVideoBaseSpecial.h"
#include "navigation/SRStreamVC1.h"

namespace DMX {

template <class B>
class NavScanerCalculatorVideoVC1 : public B {
public:
    using It = NavCollection::iterator;
    static constexpr int64_t kNone = TimeLine::kNone;

    NavScanerCalculatorVideoVC1(SRStreamVC1* owner, NavCollection* units) : B(units, owner), vc1Owner_(owner) {}

    HRESULT CheckDiscontinuity(const It& /*earlier*/, const It& /*later*/) override { return S_OK; }

    bool IsRandomAccessGop(const NavGopVC1& gop) override {
        return dynamic_cast<const NavPictureVC1*>(gop.GetPicture(0)) != nullptr;
    }

    HRESULT BuildGop(const It& from, NavGopVC1& gop, It& previous, It& next) override {
        NavCollection& units = *this->units_;
        this->SetScanRange(kNone, kNone);
        gop.Reset();
        if (from == units.end()) {
            return E_FAIL;
        }
        // Backward to the earliest sequence layer, else entry point, before
        // a picture.
        It sequence = units.end();
        It entry = units.end();
        It first = units.end();
        bool backwardGap = false;
        for (It c = from;;) {
            const uint32_t kind = c->second->kind;
            if (kind == NavUnit_VC1SequenceLayer) {
                sequence = c;
            } else if (kind == NavUnit_VC1EntryPoint) {
                entry = c;
            } else if (kind == NavUnit_VC1PictureLayer) {
                previous = c;
                if (sequence != units.end() || entry != units.end()) {
                    first = sequence != units.end() ? sequence : entry;
                    break;
                }
            }
            if (c == units.begin()) {
                previous = c;
                first = sequence != units.end() ? sequence : entry != units.end() ? entry : c;
                break;
            }
            if (c->second->contiguous == 0) {
                backwardGap = true;
                this->AskBackward(c);
                break;
            }
            --c;
        }
        It stop = units.end();
        bool forwardGap = false;
        bool passedPicture = false;
        bool noticed = false;
        It marked = units.end();
        for (It c = std::next(from); c != units.end(); ++c) {
            if (c->second->contiguous == 0) {
                forwardGap = true;
                this->AskForward(c);
                break;
            }
            const uint32_t kind = c->second->kind;
            if (kind == NavUnit_VC1SequenceLayer || kind == NavUnit_VC1EntryPoint) {
                noticed = noticed || passedPicture;
                continue;
            }
            if (kind != NavUnit_VC1PictureLayer) {
                continue;
            }
            if (dynamic_cast<const NavCollectionUnitTemplate<SPL_VC1::VC1HdrPictureLayer>*>(c->second) == nullptr) {
                return E_FAIL;
            }
            next = c;
            if (marked != units.end()) {
                stop = std::prev(c);
                while (stop != marked && stop->second->kind == NavUnit_RangeMarker) {
                    --stop;
                }
                break;
            }
            if (noticed) {
                marked = c;
            }
            passedPicture = true;
        }
        if (!forwardGap && stop == units.end()) {
            // The data ends in this group, or inside the next one.
            stop = marked;
            next = marked;
        }
        if (backwardGap || forwardGap) {
            return S_FALSE;
        }
        this->FillGroup(gop, first, stop, [&](const NavCollection& group) {
            NavCollectorVC1(&gop, vc1Owner_->sequenceLayer).Collect(group);
        });
        return S_OK;
    }

private:

    SRStreamVC1* vc1Owner_;
};

extern template class NavScanerCalculatorVideoVC1<NavScanerCalculatorVideoBase<NavGopVC1>>;
extern template class NavScanerCalculatorVideoVC1<NavScanerCalculatorVideoBaseSpecial<NavGopVC1>>;

}  // namespace DMX
