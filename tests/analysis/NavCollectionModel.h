/*
 * Answers the collection's queries by index arithmetic on a vector kept in position order. A
 * unit's flag describes its link to the unit before it: 0 is a gap, which ends a walk unless the
 * walk's first step is exempt. Walks return 0 when they stop on a wanted unit and 1 otherwise, and
 * set out to the stopping place in both cases. The timed walks repeat the plain ones until they
 * meet a unit with a time, and two helpers turn iterators into indexes and back.
 */
#pragma once
// An independent model of the unit collection's queries over a sorted
// vector, written from the walks' rules with plain indexes: the tests and the
// fuzz target compare the collection with it. Index n (the size) is the end.

#include "analysis/NavCollection.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace NavCollectionModel {

struct Unit {
    int64_t position;
    uint32_t kind;
    uint8_t flag;
    int64_t timestamp;
};

struct Model {
    std::vector<Unit> units;  // sorted by position, unique

    size_t End() const { return units.size(); }

    void Insert(int64_t position, uint32_t kind, uint8_t flag, int64_t timestamp) {
        auto it = std::lower_bound(units.begin(), units.end(), position,
                                   [](const Unit& u, int64_t p) { return u.position < p; });
        // The flag is sticky: a unit stored with flag 1 and replaced with flag 0 keeps 1, so a
        // link once known isn't lost. Kind and timestamp come from the new unit.
        if (it != units.end() && it->position == position) {
            const uint8_t kept = (it->flag != 0 || flag != 0) ? 1 : 0;
            *it = Unit{position, kind, kept, timestamp};
            return;
        }
        units.insert(it, Unit{position, kind, flag, timestamp});
    }

    // kind 0: anything but a range marker.
    bool Matches(size_t i, uint32_t kind) const {
        const uint32_t k = units[i].kind;
        if (kind == 0) {
            return k != 1;
        }
        // Kind 2 stands for a group of kinds, so the queried value isn't compared with the stored
        // one; kind 26 isn't in the group.
        if (kind == 2) {
            return k == 5 || k == 13 || k == 17 || k == 19 || k == 21;
        }
        return k == kind;
    }

    int Forward(size_t from, size_t& out, uint32_t kind, bool skip) const {
        out = from;
        if (out >= End()) {
            return 1;
        }
        size_t i = skip ? from + 1 : from;
        for (; i < End(); ++i) {
            const bool firstAsIs = !skip && i == from;
            // With skip clear the starting unit's own flag doesn't count, as no link was crossed
            // to reach it. Any later gap leaves out on i - 1, which can't fall below from.
            if (!firstAsIs && units[i].flag == 0) {
                out = i - 1;
                return 1;
            }
            if (Matches(i, kind)) {
                out = i;
                return 0;
            }
        }
        out = End();
        return 1;
    }

    int FindPrev(size_t from, size_t& out, uint32_t kind, bool skip) const {
        out = from;
        if (units.empty()) {
            return 1;
        }
        size_t i = from;
        if (skip) {
            if (i == 0) {
                return 1;
            }
            // The step off from ignores from's flag, unlike Prev; later steps need the flag of the
            // unit they leave.
            --i;
        } else if (i >= End()) {
            return 1;
        }
        for (;; --i) {
            out = i;
            if (Matches(i, kind)) {
                return 0;
            }
            if (units[i].flag == 0 || i == 0) {
                return 1;
            }
        }
    }

    int Prev(size_t from, size_t& out, bool skip) const {
        out = from;
        if (units.empty()) {
            return 1;
        }
        if (from == 0) {
            return (!skip && units[0].kind != 1) ? 0 : 1;
        }
        if (!skip && from >= End()) {
            return 1;
        }
        size_t i = from;
        if (skip) {
            // Leaving from crosses the link its flag describes, so 0 ends the walk there. The end
            // has no flag to read.
            if (i < End() && units[i].flag == 0) {
                return 1;
            }
            --i;
        }
        for (;;) {
            out = i;
            if (units[i].kind != 1) {
                return 0;
            }
            if (units[i].flag == 0 || i == 0) {
                return 1;
            }
            --i;  // this unit's flag is set: the step back is allowed
        }
    }

    int NextTimed(size_t from, size_t& out, bool skip) const {
        int r = Forward(from, out, 0, skip);
        while (r == 0 && units[out].timestamp == std::numeric_limits<int64_t>::max()) {
            // from is passed by value, so out can serve as both arguments. Skip makes each round
            // advance, which ends the loop.
            r = Forward(out, out, 0, true);
        }
        return r;
    }

    int PrevTimed(size_t from, size_t& out, bool skip) const {
        int r = Prev(from, out, skip);
        while (r == 0 && units[out].timestamp == std::numeric_limits<int64_t>::max()) {
            r = Prev(out, out, true);
        }
        return r;
    }

    bool IsContiguous(size_t from, size_t to) const {
        // The flag of from counts, the unit at to isn't read, and an empty range is contiguous.
        for (size_t i = from; i < to && i < End(); ++i) {
            if (units[i].flag == 0) {
                return false;
            }
        }
        return true;
    }

    size_t UpperBound(int64_t position, uint8_t& flag) const {
        auto it = std::upper_bound(units.begin(), units.end(), position,
                                   [](int64_t p, const Unit& u) { return p < u.position; });
        const size_t i = static_cast<size_t>(it - units.begin());
        flag = i < End() ? units[i].flag : 0;
        return i;
    }
};

// The index of an iterator of the collection, End() for its end.
inline size_t IndexOf(DMX::NavCollection& c, DMX::NavCollection::iterator it) {
    return static_cast<size_t>(std::distance(c.begin(), it));
}
inline DMX::NavCollection::iterator IteratorAt(DMX::NavCollection& c, size_t index) {
    auto it = c.begin();
    // Clamped, so an index past the size gives the end.
    std::advance(it, static_cast<std::ptrdiff_t>(std::min(index, c.size())));
    return it;
}

}  // namespace NavCollectionModel
