#pragma once
// The seek calculator of an H.264 stream, over either video calculator base
// (B: NavScanerCalculatorVideoBase<NavGopH264> or the outside-lookup
// variant).
//
// A group starts at the first slice of a frame whose slice passes the
// group-start test (an IDR slice; with the root's slice test on also a
// non-IDR I or SI slice), with the parameter sets, SEI and delimiters just
// before it; frame boundaries come from the slice state of the stream's
// sequence parameter set. Timestamps are unusable when a later slice's time
// lies more than 3 s before an earlier one's, or lies before it with a
// smaller picture order count by more than reordering explains.

#include "analysis/NavCollectionUnitTemplate.h"
#include "analysis/NavCollectorH264.h"
#include "analysis/seek/NavScanerCalculatorVideoBase.h"
#include "analysis/seek/NavScanerCalculatorVideoBaseSpecial.h"
#include "navigation/SRStreamH264.h"
#include "parser/elementary/h264/H264StateSlices.h"

#include <algorithm>
#include <iterator>

namespace DMX {

template <class B>
class NavScanerCalculatorVideoH264 : public B {
public:
    using It = NavCollection::iterator;
    static constexpr int64_t kNone = TimeLine::kNone;
    static constexpr int64_t kMaxBackStep = 30000000;

    NavScanerCalculatorVideoH264(SRStreamH264* owner, NavCollection* units) : B(units, owner), h264Owner_(owner) {}

    HRESULT CheckDiscontinuity(const It& earlier, const It& later) override {
        const SPL_H264::H264HdrSlice* a = SliceOf(earlier);
        const SPL_H264::H264HdrSlice* b = SliceOf(later);
        if (a == nullptr || b == nullptr) {
            return E_FAIL;
        }
        const int64_t ta = earlier->second->timestamp;
        const int64_t tb = later->second->timestamp;
        if (earlier->first >= later->first || ta == kNone || tb == kNone || ta <= tb) {
            return S_OK;
        }
        // A later picture shown earlier is B-picture reordering, not a jump,
        // while the step stays within the reordering a decoder allows.
        const auto back = static_cast<__int128>(ta) - tb;
        if ((a->pic_order_cnt_lsb > b->pic_order_cnt_lsb && back > ReorderSpan()) || back > kMaxBackStep) {
            this->Settings().seekMethod = NavSeekMethod_Position;
            return S_FALSE;
        }
        return S_OK;
    }

    HRESULT BuildGop(const It& from, NavGopH264& gop, It& previous, It& next) override;

    bool IsRandomAccessGop(const NavGopH264& gop) override {
        const auto* p = dynamic_cast<const NavPictureH264*>(gop.GetPicture(0));
        if (p == nullptr) {
            return false;
        }
        if (p->IsSliceTypeI() || p->IsSliceTypeSI()) {
            return true;
        }
        // A stream that never showed an intra slice starts anywhere.
        return h264Owner_->intraPictures == 0;
    }

    // Whether a slice starts a group.
    bool IsGopStartSlice(const SPL_H264::H264HdrSlice& slice) {
        if (this->Settings().h264SliceTest == 0) {
            return slice.IsIdr();
        }
        return slice.IsIntra();
    }

private:
    // The slice header of a slice unit; null for another kind. failed is
    // set for a slice unit without a slice header copy.
    static const SPL_H264::H264HdrSlice* SliceOf(const It& unit) {
        if (unit->second->kind != NavUnit_H264Slice) {
            return nullptr;
        }
        const auto* u = dynamic_cast<const NavCollectionUnitTemplate<SPL_H264::H264HdrSlice>*>(unit->second);
        return u != nullptr ? &u->header : nullptr;
    }
    // The longest step back reordering gives: 16 pictures.
    int64_t ReorderSpan() const {
        const uint32_t d = h264Owner_->GetFrameDuration();
        return int64_t{kMaxReorderedPictures} * (d != 0 ? d : kDefaultFrameDuration);
    }
    static constexpr uint32_t kMaxReorderedPictures = 16;
    static constexpr uint32_t kDefaultFrameDuration = 400000;
    const SPL_H264::H264HdrSeqParSet& Sps() const { return h264Owner_->detector.GetSeqParSet(); }

    // The frame-boundary pass from s to the group-start slice: the first
    // slice after s that starts a new frame, end() when none; E_FAIL when
    // the pass runs off the collection.
    HRESULT FrameStartBetween(It s, It gopStart, It& frameStart);

    SRStreamH264* h264Owner_;
};

template <class B>
HRESULT NavScanerCalculatorVideoH264<B>::FrameStartBetween(It s, It gopStart, It& frameStart) {
    NavCollection& units = *this->units_;
    SPL_H264::H264StateSlices state;
    frameStart = units.end();
    bool firstSlice = true;
    for (It c = s;; ++c) {
        if (c == units.end()) {
            return E_FAIL;
        }
        if (const SPL_H264::H264HdrSlice* slice = SliceOf(c)) {
            state.ProcessSlice(*slice, Sps());
            if (!firstSlice && state.IsNewFrame()) {
                frameStart = c;
                return S_OK;
            }
            firstSlice = false;
        }
        if (c == gopStart) {
            return S_OK;
        }
    }
}

template <class B>
HRESULT NavScanerCalculatorVideoH264<B>::BuildGop(const It& from, NavGopH264& gop, It& previous, It& next) {
    NavCollection& units = *this->units_;
    this->SetScanRange(kNone, kNone);
    gop.Reset();
    if (from == units.end()) {
        return E_FAIL;
    }
    // Backward to the first slice of the group-start frame.
    It sps = units.end();
    It gopStart = units.end();
    It first = units.end();
    bool sliceMet = false;
    bool backwardGap = false;
    It gapAt = units.end();
    for (It c = from;;) {
        const uint32_t kind = c->second->kind;
        if (kind == NavUnit_H264SeqParSet) {
            sps = c;
        } else if (kind == NavUnit_H264Slice) {
            const SPL_H264::H264HdrSlice* slice = SliceOf(c);
            if (slice == nullptr) {
                return E_FAIL;
            }
            previous = c;
            sliceMet = true;
            if (gopStart != units.end()) {
                It frameStart;
                if (FAILED(FrameStartBetween(c, gopStart, frameStart))) {
                    return E_FAIL;
                }
                if (frameStart != units.end()) {
                    // The group begins just after this earlier frame's last
                    // slice.
                    first = frameStart;
                    while (first != units.begin() && std::prev(first)->second->kind != NavUnit_H264Slice) {
                        --first;
                    }
                    break;
                }
            }
            if (gopStart == units.end() && IsGopStartSlice(*slice)) {
                gopStart = c;
            }
        }
        if (c == units.begin()) {
            first = sps != units.end() ? sps : c;
            previous = c;
            break;
        }
        if (c->second->contiguous == 0) {
            backwardGap = true;
            gapAt = c;
            break;
        }
        --c;
    }
    if (backwardGap) {
        this->AskBackward(gapAt);
    }
    // Forward from the group's first unit to the next group-start frame.
    It stop = units.end();
    bool forwardGap = false;
    if (!backwardGap) {
        SPL_H264::H264StateSlices state;
        bool boundary = false;
        bool firstSlice = true;
        // The latest SEI, delimiter, SPS and PPS since the last frame start.
        It remembered[4] = {units.end(), units.end(), units.end(), units.end()};
        const auto forget = [&] { std::fill(std::begin(remembered), std::end(remembered), units.end()); };
        const auto earliest = [&](It slice) {
            It e = slice;
            for (const It r : remembered) {
                if (r != units.end() && r->first < e->first) {
                    e = r;
                }
            }
            return e;
        };
        for (It c = first; c != units.end(); ++c) {
            if (c != first && c->second->contiguous == 0) {
                forwardGap = true;
                this->AskForward(c);
                break;
            }
            const uint32_t kind = c->second->kind;
            const int slot = kind == NavUnit_H264SEI          ? 0
                             : kind == NavUnit_H264AccessUD   ? 1
                             : kind == NavUnit_H264SeqParSet  ? 2
                             : kind == NavUnit_H264PictParSet ? 3
                                                              : -1;
            if (slot >= 0) {
                if (sliceMet || boundary) {
                    remembered[slot] = c;
                }
                continue;
            }
            if (kind != NavUnit_H264Slice) {
                continue;
            }
            const SPL_H264::H264HdrSlice* slice = SliceOf(c);
            if (slice == nullptr) {
                return E_FAIL;
            }
            next = c;
            state.ProcessSlice(*slice, Sps());
            if (firstSlice) {
                firstSlice = false;
                forget();
                continue;
            }
            if (!state.IsNewFrame()) {
                continue;
            }
            if ((sliceMet || boundary) && IsGopStartSlice(*slice)) {
                stop = earliest(c);
                break;
            }
            forget();
            boundary = true;
        }
        if (stop == units.end() && !forwardGap) {
            next = units.end();
        }
    }
    if (backwardGap || forwardGap) {
        return S_FALSE;
    }
    this->FillGroup(gop, first, stop, [&](const NavCollection& group) {
        NavCollectorH264(&gop, Sps(), h264Owner_->detector.GetPictParSet()).Collect(group);
    });
    // The group starts where its first picture can be decoded from.
    const NavPictureBase* p = gop.GetPicture(0);
    gop.SetStartPosition(p != nullptr ? p->startPosition : kNone);
    return S_OK;
}

extern template class NavScanerCalculatorVideoH264<NavScanerCalculatorVideoBase<NavGopH264>>;
extern template class NavScanerCalculatorVideoH264<NavScanerCalculatorVideoBaseSpecial<NavGopH264>>;

}  // namespace DMX
