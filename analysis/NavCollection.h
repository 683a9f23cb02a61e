#pragma once
// The headers parsed in one stream, keyed by their byte position in the
// source (at most one unit per position).
//
// Only some byte ranges of a file are ever parsed, so each unit says whether
// the bytes since its predecessor were parsed in the same run (its contiguous
// flag). Every walk stops at a gap: a step forward from A to its successor B,
// or back from B to A, needs B's flag set. The one exception is the first step
// of FindPrev taken for skip.
//
// Queries answer 0 (found: out is the unit) or 1 (not found). They never read
// or step past either end of the map: out is a unit or end(). "skip" means the
// search starts one unit beyond `from` in its direction.
//
// Ownership: the collection that a stream record holds owns its units; the
// record calls Clear before the collection dies. The destructor frees only
// the map, so a short-lived local collection may borrow units of another one.

#include "analysis/NavCollectionUnit.h"
#include "analysis/NavCollectionUnitKind.h"

#include <cstdint>
#include <map>

namespace DMX {

class NavCollection : public std::map<int64_t, NavCollectionUnit*> {
public:
    using Map = std::map<int64_t, NavCollectionUnit*>;

    NavCollection() = default;
    NavCollection(const NavCollection&) = delete;
    NavCollection& operator=(const NavCollection&) = delete;
    // Frees the map, never the units.
    virtual ~NavCollection() = default;

    // Takes ownership of unit and records it under position with the given
    // flag. A unit already there is deleted and replaced; a set flag of the
    // old unit carries over to the new one.
    void Insert(int64_t position, NavCollectionUnit* unit, uint8_t contiguous);
    // Deletes every unit and empties the map.
    void Clear();

    // Forward search for a unit of kind (NavUnit_AnyPicture: any picture) in
    // the run of from. With skip clear, from itself is examined first whatever
    // its flag. Stopped by a gap, out is the last unit before it.
    virtual int FindNext(iterator from, iterator& out, uint32_t kind, bool skip);
    // As FindNext, matching the first unit that is not a range marker.
    virtual int Next(iterator from, iterator& out, bool skip);
    // Backward search for a unit of kind within the run; the first step back
    // taken for skip ignores the flag of from.
    virtual int FindPrev(iterator from, iterator& out, uint32_t kind, bool skip);
    // Backward walk to the nearest unit that is not a range marker, within
    // the run.
    virtual int Prev(iterator from, iterator& out, bool skip);
    // Next (Prev), then onwards while the unit found carries no timestamp.
    virtual int NextTimed(iterator from, iterator& out, bool skip);
    virtual int PrevTimed(iterator from, iterator& out, bool skip);
    // True when every unit in [from, to) has its flag set (true for an empty
    // range).
    virtual bool IsContiguous(iterator from, iterator to);
    // out := the first unit beyond position; flag := its contiguous flag, 0
    // at the end.
    virtual void UpperBound(iterator& out, int64_t position, uint8_t& flag);

private:
    static bool Matches(const NavCollectionUnit& unit, uint32_t kind);
    // Forward walk shared by FindNext and Next; kind 0 matches anything that
    // is not a range marker.
    int WalkForward(iterator from, iterator& out, uint32_t kind, bool skip);
};

}  // namespace DMX
