#pragma once
// A codec class for the tests of the video seek calculator template, until
// the real codec classes exist: BuildGop cuts groups at group-of-pictures
// headers (MPEG-1/2 video: the sequence-level headers just before one start
// the group) or at intra slices starting a picture (H.264: with the
// parameter sets, SEI and delimiters just before), fills the group with the
// codec's collector and, where the recording has a gap inside the walk,
// answers S_FALSE with a window around it. Slots 5 and 7 answer what the
// test scripts (no discontinuity and random access by default).

#include "analysis/NavCollectionUnitTemplate.h"
#include "analysis/NavCollectorH264.h"
#include "analysis/NavCollectorMpeg.h"
#include "analysis/seek/NavScanerCalculatorVideoBase.h"
#include "analysis/seek/NavScanerCalculatorVideoBaseSpecial.h"

#include <algorithm>
#include <functional>
#include <type_traits>

namespace TestVideo {

using DMX::NavCollection;
using DMX::NavCollectionUnit;

// The group start rule and the collector of each kind.
inline bool StartsGroup(const DMX::NavGopMpeg*, const NavCollectionUnit& unit) {
    return unit.kind == DMX::NavUnit_VESGop;
}
inline bool LeadsGroup(const DMX::NavGopMpeg*, const NavCollectionUnit& unit) {
    return unit.kind == DMX::NavUnit_VESSeqHdr || unit.kind == DMX::NavUnit_VESSeqExt;
}
inline bool StartsGroup(const DMX::NavGopH264*, const NavCollectionUnit& unit) {
    if (unit.kind != DMX::NavUnit_H264Slice) {
        return false;
    }
    const auto& slice = static_cast<const DMX::NavCollectionUnitTemplate<SPL_H264::H264HdrSlice>&>(unit).header;
    return slice.IsIntra() && slice.first_mb_in_slice == 0;
}
inline bool LeadsGroup(const DMX::NavGopH264*, const NavCollectionUnit& unit) {
    return unit.kind == DMX::NavUnit_H264SeqParSet || unit.kind == DMX::NavUnit_H264PictParSet ||
           unit.kind == DMX::NavUnit_H264SEI || unit.kind == DMX::NavUnit_H264AccessUD;
}

template <class H>
const H* FirstHeader(const NavCollection& units, uint32_t kind) {
    for (const auto& [position, unit] : units) {
        if (unit->kind == kind) {
            return &static_cast<const DMX::NavCollectionUnitTemplate<H>*>(unit)->header;
        }
    }
    return nullptr;
}

inline void Collect(DMX::NavGopMpeg& gop, const NavCollection& group, const NavCollection&) {
    DMX::NavCollectorMpeg(&gop, 400000).Collect(group);
}
inline void Collect(DMX::NavGopH264& gop, const NavCollection& group, const NavCollection& all) {
    const auto* sps = FirstHeader<SPL_H264::H264HdrSeqParSet>(all, DMX::NavUnit_H264SeqParSet);
    const auto* pps = FirstHeader<SPL_H264::H264HdrPictParSet>(all, DMX::NavUnit_H264PictParSet);
    if (sps != nullptr && pps != nullptr) {
        DMX::NavCollectorH264(&gop, *sps, *pps).Collect(group);
    }
}

// B: the calculator base (NavScanerCalculatorVideoBase<G> or the variant).
template <class G, template <class> class B = DMX::NavScanerCalculatorVideoBase>
class Calculator : public B<G> {
public:
    using It = NavCollection::iterator;

    // Gap windows reach at least this far around the gap.
    static constexpr int64_t kMinWindow = 65536;

    Calculator(NavCollection* units, DMX::SRStream* owner) : B<G>(units, owner) {}

    HRESULT CheckDiscontinuity(const It& earlier, const It& later) override {
        return discontinuity ? discontinuity(earlier, later) : S_OK;
    }
    bool IsRandomAccessGop(const G& gop) override { return randomAccess ? randomAccess(gop) : true; }

    HRESULT BuildGop(const It& from, G& gop, It& previous, It& next) override {
        NavCollection& units = *this->units_;
        ++builds;
        this->SetScanRange(kNone, kNone);
        gop.Reset();
        if (from == units.end()) {
            return E_FAIL;
        }
        // A range marker stands for the unit after it; one that opens a run
        // has a gap before it, where the group of that unit may begin.
        It at = from;
        while (at->second->kind == DMX::NavUnit_RangeMarker && std::next(at) != units.end() &&
               std::next(at)->second->contiguous != 0) {
            if (at != units.begin() && at->second->contiguous == 0) {
                return AskBackward(at);
            }
            ++at;
        }
        // Headers leading a group belong to it.
        const It marked = at;
        for (It ahead = marked; ahead != units.end() && LeadsGroup(&gop, *ahead->second); ++ahead) {
            const It after = std::next(ahead);
            if (after == units.end() || after->second->contiguous == 0) {
                break;
            }
            if (StartsGroup(&gop, *after->second)) {
                at = after;
                break;
            }
        }
        It first = at;
        // Back to the group's start unit, then over the headers leading it.
        while (!StartsGroup(&gop, *first->second)) {
            if (first == units.begin()) {
                break;
            }
            if (first->second->contiguous == 0) {
                return AskBackward(first);
            }
            --first;
        }
        while (first != units.begin() && first->second->contiguous != 0 && LeadsGroup(&gop, *std::prev(first)->second)) {
            --first;
        }
        // A group the walk began at the collection's start: from its first
        // header on, not from a range marker before it.
        while (first != at && first->second->kind == DMX::NavUnit_RangeMarker) {
            ++first;
        }
        // A unit of the group before, in an earlier packet where the run
        // has one (a program stream packet can hold the end of one group
        // and the start of the next).
        previous = first == units.begin() ? units.begin() : std::prev(first);
        for (It p = previous; p != units.begin() && p->second->packetPosition >= first->second->packetPosition &&
                              p->second->contiguous != 0;) {
            previous = --p;
        }
        // Nor a range marker: it would stand for this group's first unit.
        while (previous != units.begin() && previous->second->kind == DMX::NavUnit_RangeMarker &&
               previous->second->contiguous != 0) {
            --previous;
        }
        // Forward to the next group's first unit; a group holds at least
        // one picture.
        bool picture = false;
        for (It it = first; it != std::next(at); ++it) {
            picture = picture || DMX::IsNavPictureKind(it->second->kind);
        }
        It stop = std::next(at);
        while (stop != units.end() && !(picture && StartsGroup(&gop, *stop->second))) {
            if (stop->second->contiguous == 0) {
                return AskForward(stop);
            }
            picture = picture || DMX::IsNavPictureKind(stop->second->kind);
            ++stop;
        }
        if (stop != units.end() && stop->second->contiguous == 0) {
            return AskForward(stop);
        }
        next = stop;
        if (stop != units.end()) {
            while (stop != first && LeadsGroup(&gop, *std::prev(stop)->second) && stop->second->contiguous != 0) {
                --stop;
            }
        }
        NavCollection group;  // borrows the units
        for (It it = first; it != stop; ++it) {
            group.emplace(it->first, it->second);
        }
        Collect(gop, group, units);
        const bool h264 = std::is_same_v<G, DMX::NavGopH264>;
        if (h264) {
            gop.SetStartPosition(gop.GetPicture(0) != nullptr ? gop.GetPicture(0)->startPosition : kNone);
        } else {
            gop.SetStartPosition(first->second->packetPosition);
        }
        gop.SetStartUnitPosition(first->first);
        gop.SetEndPosition(stop != units.end() ? stop->second->packetPosition : std::prev(units.end())->second->packetPosition);
        return S_OK;
    }

    std::function<HRESULT(const It&, const It&)> discontinuity;
    std::function<bool(const G&)> randomAccess;
    // BuildGop calls so far.
    int builds = 0;

    using B<G>::SearchByTime;
    using B<G>::SearchByPosition;
    using B<G>::StepToNextGop;

private:
    static constexpr int64_t kNone = DMX::TimeLine::kNone;

    int64_t Window() { return std::max<int64_t>(this->Settings().bitRate / 8, kMinWindow); }
    // A gap before g (g's flag is clear), p the unit just before it.
    HRESULT AskBackward(It g) {
        const It p = std::prev(g);
        const int64_t w = Window();
        const int64_t start = g->first - p->first > w ? g->first - w : p->second->packetPosition - 100;
        return this->Ask(start, g->second->packetPosition + 100);
    }
    HRESULT AskForward(It g) {
        const It p = std::prev(g);
        const int64_t w = Window();
        const int64_t end = g->first - p->first > w ? p->first + w : g->second->packetPosition + 100;
        return this->Ask(p->second->packetPosition - 100, end);
    }
};

}  // namespace TestVideo
