/*
 * Takes a stream's times from its packet headers alone. Each header updates the latest position
 * and, if timed, the latest time, and no pass is satisfied until a timed packet has come. The head
 * then searches the recorded packets, while the tail uses the latest time directly.
 */
#include "analysis/NavAnalyzePES.h"

#include "navigation/SRStream.h"

#include <algorithm>

namespace DMX {

NavAnalyzePES::NavAnalyzePES(const SPL::StreamIdentifier& streamId, NavCollection* collection, SRStream* owner)
    : NavAnalyzeBase(streamId, owner), NavScanerPES(streamId, collection) {}

void NavAnalyzePES::OnPESHeader(int64_t packetPosition, int64_t time) {
    // An untimed packet moves the position but keeps the last known time.
    if (time != kNone) {
        lastPts_ = time;
    }
    lastPacketPosition_ = packetPosition;
    NavScanerPES::OnPESHeader(packetPosition, time);
}

void NavAnalyzePES::Reset() {
    lastPts_ = kNone;
    lastPacketPosition_ = kNone;
    NavScanerBase::Reset();
}

bool NavAnalyzePES::AnalyzeHead(bool /*endOfData*/) {
    if (!Seen()) {
        return false;
    }
    NavCollection& units = *GetCollection();
    NavCollection::iterator from = units.begin();
    NavCollection::iterator found;
    bool skip = false;
    while (units.FindNext(from, found, NavUnit_PESPacket, skip) == 0) {
        if (found->second->HasTimestamp()) {
            GetOwner()->firstTime = found->second->timestamp;
            break;
        }
        from = found;
        // Without it the search would find the same untimed packet again and never end.
        skip = true;
    }
    return true;
}

bool NavAnalyzePES::AnalyzeSample() { return Seen(); }

bool NavAnalyzePES::AnalyzeTail() {
    if (!Seen()) {
        return false;
    }
    SRStream* owner = GetOwner();
    // The larger time is kept, since the tail windows move backwards through the file.
    owner->lastTime = owner->lastTime == kNone ? lastPts_ : std::max(owner->lastTime, lastPts_);
    return true;
}

}  // namespace DMX
