#include "navigation/index/IDXStreamBase.h"

namespace DMX {

// Leaves entries_ as it is; only the building state starts over.
void IDXStreamBase::Reset() {
    runningTime_ = 0;
    count_ = 0;
    pendingPosition_ = TimeLine::kNone;
    lastI_ = 0;
    previousI_ = 0;
}

void IDXStreamBase::SetEntries(const std::vector<UnitEntry>& entries) {
    if (&entries != &entries_) {
        entries_ = entries;
    }
}

int32_t IDXStreamBase::GetEntryCount() const { return static_cast<int32_t>(entries_.size()); }

const IDXIndexEntry* IDXStreamBase::GetEntry(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= entries_.size()) {
        return nullptr;
    }
    return &entries_[static_cast<size_t>(index)];
}

// The first position noted stays until TakePosition consumes it; later ones are ignored.
void IDXStreamBase::NotePending(int64_t packetPosition) {
    if (TimeLine::IsNone(pendingPosition_)) {
        pendingPosition_ = packetPosition;
    }
}

int64_t IDXStreamBase::TakePosition(int64_t packetPosition) {
    const int64_t position = TimeLine::IsNone(pendingPosition_) ? packetPosition : pendingPosition_;
    pendingPosition_ = TimeLine::kNone;
    return position;
}

// A negative distance asks for it to be computed here: I P B I B gets 0, 1, 2, 0, 4.
void IDXStreamBase::Append(UnitEntry entry, int64_t distance) {
    const auto i = static_cast<uint32_t>(entries_.size());
    const bool intra = entry.pictureType == IDXPictureType_I || entry.pictureType == IDXPictureType_IDR;
    if (distance >= 0) {
        entry.distance = static_cast<uint32_t>(distance);
    } else if (intra) {
        entry.distance = 0;
    } else {
        entry.distance = i - (entry.pictureType == IDXPictureType_B ? previousI_ : lastI_);
    }
    if (intra) {
        previousI_ = lastI_;
        lastI_ = i;
    }
    entries_.push_back(entry);
}

}  // namespace DMX
