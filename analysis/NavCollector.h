#pragma once
// Base of the header collectors: a visitor that a video calculator runs
// over the units of one group of pictures (in position order) to turn every
// picture header into a picture of its group, with display duration, time
// and the byte position from which it can be decoded.
//
// Each collector fills a group it does not own. A picture's start position
// is the packet of the first sequence-level header met since the previous
// picture, else the picture's own packet. Units of other codecs are ignored.

#include "analysis/NavCollection.h"
#include "analysis/NavCollectionVisitor.h"
#include "navigation/TimeLine.h"
// Every header a unit can carry: a unit's visit needs them all complete.
#include "parser/elementary/h263/H263HdrPicture.h"
#include "parser/elementary/h264/H264HdrAccessUD.h"
#include "parser/elementary/h264/H264HdrPictParSet.h"
#include "parser/elementary/h264/H264HdrSEI.h"
#include "parser/elementary/h264/H264HdrSeqParSet.h"
#include "parser/elementary/h264/H264HdrSlice.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjLayer.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjPlane.h"
#include "parser/elementary/vc1/VC1HdrEntryPoint.h"
#include "parser/elementary/vc1/VC1HdrPictureLayer.h"
#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"
#include "parser/elementary/ves/VESGop.h"
#include "parser/elementary/ves/VESPictureCodingExt.h"
#include "parser/elementary/ves/VESPictureHdr.h"
#include "parser/elementary/ves/VESSeqExt.h"
#include "parser/elementary/ves/VESSeqHdr.h"

#include <cstdint>

namespace DMX {

class NavCollector : public NavCollectionVisitor {
public:
    NavCollector(const NavCollector&) = delete;
    NavCollector& operator=(const NavCollector&) = delete;
    virtual ~NavCollector() = default;

protected:
    NavCollector() = default;

    // Forgets the pending start position.
    void BeginCollect() { pendingStart_ = TimeLine::kNone; }
    // Every unit of units, in position order, to its visit operation.
    void VisitAll(const NavCollection& units) {
        for (const auto& [position, unit] : units) {
            unit->Accept(position, *this);
        }
    }
    // A sequence-level header: the next picture may start at its packet.
    void NoteSequenceLevel(const NavCollectionUnit& unit) {
        if (pendingStart_ == TimeLine::kNone) {
            pendingStart_ = unit.packetPosition;
        }
    }
    // The start position of the picture in unit; clears the pending one.
    int64_t TakeStart(const NavCollectionUnit& unit) {
        const int64_t start = pendingStart_ != TimeLine::kNone ? pendingStart_ : unit.packetPosition;
        pendingStart_ = TimeLine::kNone;
        return start;
    }
    void ClearPendingStart() { pendingStart_ = TimeLine::kNone; }

private:
    int64_t pendingStart_ = TimeLine::kNone;
};

}  // namespace DMX
