/*
 * Keeps two short packet histories and searches them backwards from the newest entry for the
 * packet a header belongs to.
 */
#include "navigation/NavParserPacketState.h"

#include "navigation/TimeLine.h"

namespace DMX {

namespace {

template <typename List>
void Trim(List& list) {
    // The 201st entry triggers the cut: 101 go and the newest 100 stay, so one erase serves many
    // additions.
    if (list.size() > NavParserPacketState::kMostEntries) {
        list.erase(list.begin(), list.end() - NavParserPacketState::kEntriesAfterTrim);
    }
}

}  // namespace

void NavParserPacketState::AddTSPacket(int64_t position) {
    tsPackets_.push_back(position);
    Trim(tsPackets_);
}

void NavParserPacketState::AddPESPacket(int64_t position, int64_t time) {
    pesPackets_.push_back(Packet{position, time});
    Trim(pesPackets_);
}

void NavParserPacketState::Clear() {
    tsPackets_.clear();
    pesPackets_.clear();
}

bool NavParserPacketState::FindTSPacket(int64_t position, int64_t* start) const {
    for (auto it = tsPackets_.rbegin(); it != tsPackets_.rend(); ++it) {
        if (*it <= position) {
            *start = *it;
            return true;
        }
    }
    *start = position;
    return false;
}

int64_t NavParserPacketState::FindPESPacket(int64_t position) const {
    // The last entry alone would not do: with packets at 1000 and 3000, a header at 2998 belongs
    // to 1000.
    for (auto it = pesPackets_.rbegin(); it != pesPackets_.rend(); ++it) {
        if (it->position <= position) return it->position;
    }
    return position;
}

int64_t NavParserPacketState::FindPESPacketWithTime(int64_t position, int64_t* time) {
    for (auto it = pesPackets_.rbegin(); it != pesPackets_.rend(); ++it) {
        if (it->position <= position) {
            *time = it->time;
            // The packet itself stays for position lookups. A match without a time also ends the
            // search, so an older packet's time is not used instead.
            it->time = TimeLine::kNone;
            return it->position;
        }
    }
    *time = TimeLine::kNone;
    return position;
}

}  // namespace DMX
