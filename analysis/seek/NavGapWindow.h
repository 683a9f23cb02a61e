#pragma once
// The byte ranges a group walk asks for at a gap of the recording: g is the
// unit after the gap (its contiguous flag clear), the unit before it is the
// gap's predecessor p; bytes is one second at the source's bit rate.
//  - backward (the walk came from after g): from one second before g when p
//    lies further back, else from just before p's packet; to just after g's
//    packet;
//  - forward: from just before p's packet; to one second after p when g
//    lies further on, else to just after g's packet.

#include "analysis/NavCollection.h"
#include "navigation/TimeLine.h"

#include <iterator>

namespace DMX {

struct NavGapWindow {
    static constexpr int64_t kMargin = 100;

    int64_t start = TimeLine::kNone;
    int64_t end = TimeLine::kNone;

    static NavGapWindow Before(NavCollection::iterator g, int64_t bytes) {
        const auto p = std::prev(g);
        NavGapWindow w;
        w.start = g->first - p->first > bytes ? g->first - bytes
                                              : TimeLine::Subtract(p->second->packetPosition, kMargin);
        w.end = TimeLine::Add(g->second->packetPosition, kMargin);
        return w;
    }
    static NavGapWindow After(NavCollection::iterator g, int64_t bytes) {
        const auto p = std::prev(g);
        NavGapWindow w;
        w.start = TimeLine::Subtract(p->second->packetPosition, kMargin);
        w.end = g->first - p->first > bytes ? TimeLine::Add(p->first, bytes)
                                            : TimeLine::Add(g->second->packetPosition, kMargin);
        return w;
    }
};

}  // namespace DMX
