/*
 * Keeps the stream's unit collection honest about which bytes have been parsed. BeginRange puts a
 * marker at the start of a range where needed, Record adds the units found, and EndRange closes
 * the range. A unit's contiguous flag says whether the bytes between it and the unit before it
 * were parsed. Reset clears contiguous_, so the next new marker opens a gap.
 */
#include "analysis/NavScanerBase.h"

namespace DMX {

void NavScanerBase::Reset() {
    contiguous_ = 0;
    firstUnitPosition_ = kNone;
    lastUnitPosition_ = kNone;
}

HRESULT NavScanerBase::BeginRange(int64_t start) {
    auto it = collection_->lower_bound(start);
    if (it != collection_->end() && it != collection_->begin() && it->second->packetPosition >= start &&
        it->second->contiguous != 0) {
        // start lies inside a run parsed before.
        contiguous_ = 1;
        return S_OK;
    }
    // A unit already at start serves as the marker, and its own flag keeps describing the bytes
    // before it.
    if (it != collection_->end() && it->first == start) {
        return S_OK;
    }
    if (!InsertMarker(start, contiguous_)) {
        return E_OUTOFMEMORY;
    }
    contiguous_ = 1;
    return S_OK;
}

HRESULT NavScanerBase::EndRange(int64_t start, int64_t end) {
    if (start >= end) {
        return S_FALSE;
    }
    auto it = collection_->lower_bound(start);
    for (; it != collection_->end() && it->first <= end; ++it) {
        // The unit at start is left alone because its flag concerns bytes outside the range. With
        // units at 100, 140 and 180 and the range 100 to 200, those at 140 and 180 become
        // contiguous and a marker is added at 200.
        if (it->first != start) {
            it->second->contiguous = 1;
        }
    }
    auto atEnd = collection_->find(end);
    if (atEnd != collection_->end()) {
        atEnd->second->contiguous = 1;
        return S_OK;
    }
    return InsertMarker(end, 1) ? S_OK : E_OUTOFMEMORY;
}

void NavScanerBase::NoteUnitPosition(int64_t position) {
    // The last position is the latest one recorded, not the largest. Markers do not pass through
    // here, so they never widen the scanned range.
    lastUnitPosition_ = position;
    if (firstUnitPosition_ == kNone) {
        firstUnitPosition_ = position;
    }
    contiguous_ = 1;
}

void NavScanerBase::Record(int64_t position, NavCollectionUnit* unit) {
    // Null means the unit's allocation failed: it is dropped, and the scanned range and
    // contiguous_ stay as they were.
    if (unit == nullptr) {
        return;
    }
    // A header on a range marker takes the marker's flag: whether the bytes
    // before the range were parsed is the marker's to say, not the scanner's.
    uint8_t flag = contiguous_;
    auto it = collection_->find(position);
    if (it != collection_->end() && it->second->kind == NavUnit_RangeMarker) {
        flag = it->second->contiguous;
    }
    collection_->Insert(position, unit, flag);
    NoteUnitPosition(position);
}

bool NavScanerBase::InsertMarker(int64_t position, uint8_t flag) {
    NavCollectionUnit* marker = new (std::nothrow) NavCollectionUnit(position, NavUnit_RangeMarker, kNone);
    if (marker == nullptr) {
        return false;
    }
    collection_->Insert(position, marker, flag);
    return true;
}

}  // namespace DMX
