#pragma once
// A unit that keeps its own copy of the parsed header; the header object the
// navigation parser passed is not kept.

#include "analysis/NavCollectionUnit.h"
#include "analysis/NavCollectionVisitor.h"

namespace DMX {

template <class H>
class NavCollectionUnitTemplate : public NavCollectionUnit {
public:
    NavCollectionUnitTemplate(int64_t packetPosition, uint32_t kind, const H& header, int64_t timestamp)
        : NavCollectionUnit(packetPosition, kind, timestamp), header(header) {}

    // The visitor slot of H (VisitUnit for headers without one of their own).
    void Accept(int64_t position, NavCollectionVisitor& visitor) const override {
        DispatchNavVisit(visitor, position, *this);
    }

    H header;
};

}  // namespace DMX
