/*
 * Stores units under their byte positions and walks them in either direction without crossing an
 * unparsed gap. Forward searches share one loop and differ only in what they match, while the
 * backward ones have their own loops because they treat the starting unit's flag differently. The
 * timed searches repeat these walks until a unit has a timestamp.
 */
#include "analysis/NavCollection.h"

namespace DMX {

namespace {
// The kind the walks of Next and Prev look for: anything but a range marker.
constexpr uint32_t kAnyHeader = 0;
}  // namespace

void NavCollection::Insert(int64_t position, NavCollectionUnit* unit, uint8_t contiguous) {
    if (unit == nullptr) {
        return;
    }
    // An occupied position keeps its entry here, and the iterator returned points to it.
    auto [it, inserted] = Map::emplace(position, unit);
    if (inserted) {
        unit->contiguous = contiguous;
        return;
    }
    NavCollectionUnit* old = it->second;
    // This must read the old flag before the old unit is deleted. Old flag 1 and new flag 0 give
    // 1, so a known link to the predecessor survives a second parse.
    unit->contiguous = (old->contiguous != 0 || contiguous != 0) ? 1 : 0;
    // Inserting the same pointer again must not free the unit the map still holds.
    if (old != unit) {
        delete old;
        it->second = unit;
    }
}

void NavCollection::Clear() {
    for (auto& entry : *this) {
        delete entry.second;
        entry.second = nullptr;
    }
    Map::clear();
}

bool NavCollection::Matches(const NavCollectionUnit& unit, uint32_t kind) {
    if (kind == kAnyHeader) {
        return unit.kind != NavUnit_RangeMarker;
    }
    if (kind == NavUnit_AnyPicture) {
        return IsNavPictureKind(unit.kind);
    }
    // A range marker matches only when asked for by its own kind.
    return unit.kind == kind;
}

int NavCollection::WalkForward(iterator from, iterator& out, uint32_t kind, bool skip) {
    out = from;
    if (out == end()) {
        return 1;
    }
    // Without skip no step has been taken yet, so the flag of from, which describes the bytes
    // before it, does not matter.
    bool examineFirstAsIs = !skip;
    if (skip) {
        ++out;
    }
    while (out != end()) {
        if (!examineFirstAsIs && out->second->contiguous == 0) {
            // At least one step was taken, so stepping back stays inside the map. If B follows A
            // with flag 0, a skip from A ends on A with 1.
            --out;  // the last unit before the gap
            return 1;
        }
        examineFirstAsIs = false;
        if (Matches(*out->second, kind)) {
            return 0;
        }
        ++out;
    }
    return 1;
}

int NavCollection::FindNext(iterator from, iterator& out, uint32_t kind, bool skip) {
    if (kind == kAnyHeader) {
        out = end();
        return 1;  // not a unit kind
    }
    return WalkForward(from, out, kind, skip);
}

int NavCollection::Next(iterator from, iterator& out, bool skip) {
    return WalkForward(from, out, kAnyHeader, skip);
}

int NavCollection::FindPrev(iterator from, iterator& out, uint32_t kind, bool skip) {
    out = from;
    if (empty() || kind == kAnyHeader) {
        return 1;
    }
    if (skip) {
        if (out == begin()) {
            return 1;
        }
        --out;  // whatever the flag of from
    } else if (out == end()) {
        return 1;
    }
    for (;;) {
        if (Matches(*out->second, kind)) {
            return 0;
        }
        if (out->second->contiguous == 0 || out == begin()) {
            return 1;
        }
        --out;
    }
}

int NavCollection::Prev(iterator from, iterator& out, bool skip) {
    out = from;
    if (empty()) {
        return 1;
    }
    if (out == begin()) {
        if (skip) {
            return 1;
        }
        return out->second->kind != NavUnit_RangeMarker ? 0 : 1;
    }
    if (!skip && out == end()) {
        return 1;
    }
    // Unlike FindPrev, a skip here passes the flag test below, so a from whose flag is clear gives
    // 1 at once.
    bool stepFirst = skip;
    for (;;) {
        if (stepFirst) {
            // From the end the step to the last unit needs no flag.
            if (out != end() && out->second->contiguous == 0) {
                return 1;
            }
            --out;
        }
        stepFirst = true;
        if (out->second->kind != NavUnit_RangeMarker) {
            return 0;
        }
        if (out->second->contiguous == 0 || out == begin()) {
            return 1;
        }
    }
}

int NavCollection::NextTimed(iterator from, iterator& out, bool skip) {
    int result = Next(from, out, skip);
    while (result == 0 && !out->second->HasTimestamp()) {
        // from is passed by value, so out can be both start and result.
        result = Next(out, out, true);
    }
    return result;
}

int NavCollection::PrevTimed(iterator from, iterator& out, bool skip) {
    int result = Prev(from, out, skip);
    while (result == 0 && !out->second->HasTimestamp()) {
        result = Prev(out, out, true);
    }
    return result;
}

bool NavCollection::IsContiguous(iterator from, iterator to) {
    for (iterator it = from; it != to && it != end(); ++it) {
        if (it->second->contiguous == 0) {
            return false;
        }
    }
    return true;
}

void NavCollection::UpperBound(iterator& out, int64_t position, uint8_t& flag) {
    // The bound is strict: with units at 100 and 200, position 100 gives 200, and position 200
    // gives end() with flag 0.
    out = Map::upper_bound(position);
    flag = out == end() ? 0 : out->second->contiguous;
}

}  // namespace DMX
