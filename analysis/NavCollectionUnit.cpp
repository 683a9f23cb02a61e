/*
 * Gives units that hold no parsed header their untyped visit.
 */
#include "analysis/NavCollectionUnit.h"

#include "analysis/NavCollectionVisitor.h"

namespace DMX {

void NavCollectionUnit::Accept(int64_t position, NavCollectionVisitor& visitor) const {
    visitor.VisitUnit(position, *this);
}

}  // namespace DMX
