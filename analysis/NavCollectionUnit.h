#pragma once
// One recorded header of a stream's collection. The unit's own byte position
// is its key in the collection, not a field; the packet position is where the
// packet that carried the header begins.

#include <cstdint>
#include <limits>

namespace DMX {

class NavCollectionVisitor;

class NavCollectionUnit {
public:
    static constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

    // The contiguous flag starts clear; NavCollection::Insert sets it.
    NavCollectionUnit(int64_t packetPosition, uint32_t kind, int64_t timestamp)
        : kind(kind), packetPosition(packetPosition), timestamp(timestamp) {}
    NavCollectionUnit(const NavCollectionUnit&) = default;
    NavCollectionUnit& operator=(const NavCollectionUnit&) = default;
    virtual ~NavCollectionUnit() = default;

    // Calls the visitor operation of the unit's header type with (position,
    // this unit); a unit without a header calls VisitUnit.
    virtual void Accept(int64_t position, NavCollectionVisitor& visitor) const;

    bool HasTimestamp() const { return timestamp != kNone; }

    uint32_t kind;
    // 1 when the bytes from the previous unit up to this one were parsed in
    // one run, 0 when a gap may lie before it.
    uint8_t contiguous = 0;
    int64_t packetPosition;
    // 100 ns, kNone when the unit has none.
    int64_t timestamp;
};

}  // namespace DMX
