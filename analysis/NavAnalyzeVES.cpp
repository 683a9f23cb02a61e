#include "analysis/NavAnalyzeVES.h"

#include "analysis/NavCollectionUnitHeaders.h"
#include "analysis/NavMeasuredRate.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStreamVES.h"
#include "navigation/TimeLine.h"

#include <algorithm>

namespace DMX {

namespace {

using PictureUnit = NavCollectionUnitTemplate<SPL_VES::VESPictureHdr>;
using CodingExtUnit = NavCollectionUnitTemplate<SPL_VES::VESPictureCodingExt>;
using GopUnit = NavCollectionUnitTemplate<SPL_VES::VESGop>;

// The cast is not checked, so the caller must have tested the unit's kind; the same holds for the
// two functions below.
const SPL_VES::VESPictureHdr& Picture(const NavCollectionUnit* unit) {
    return static_cast<const PictureUnit*>(unit)->header;
}
const SPL_VES::VESPictureCodingExt& CodingExt(const NavCollectionUnit* unit) {
    return static_cast<const CodingExtUnit*>(unit)->header;
}
const SPL_VES::VESGop& Gop(const NavCollectionUnit* unit) { return static_cast<const GopUnit*>(unit)->header; }

// t moved by halves half frame periods (truncated towards zero).
int64_t MoveByHalves(int64_t t, int halves, uint32_t period) {
    // Widened to int64_t first, because a negative int times a uint32_t would wrap. One half of
    // 400,000 gives 200,000; minus one half of 333,667 gives -166,833.
    const int64_t d = static_cast<int64_t>(halves) * period / 2;
    return TimeLine::Add(t, d);
}

}  // namespace

NavAnalyzeVES::NavAnalyzeVES(const SPL::StreamIdentifier& streamId, NavCollection* collection, SRStreamVES* owner)
    : NavAnalyzeBase(streamId, owner), NavScanerVES(streamId, collection), stream_(owner) {}

// Counts the half frame periods a picture is shown beyond one full frame. A single field lasts
// half a period, hence -1. A repeated first field adds one field (1) in an interlaced sequence; in
// a progressive one whole frames repeat, one more (2) or, with top_field_first, two more (4).
int NavAnalyzeVES::DisplayExcessHalves(const SPL_VES::VESPictureCodingExt& ext, bool progressiveSequence) {
    if (ext.picture_structure == 1 || ext.picture_structure == 2) {
        return -1;
    }
    if (ext.progressive_frame == 0 || ext.repeat_first_field == 0) {
        return 0;
    }
    if (!progressiveSequence) {
        return 1;
    }
    return ext.top_field_first != 0 ? 4 : 2;
}

bool NavAnalyzeVES::TimestampsUsable() const {
    const SRRoot* root = stream_->GetRoot();
    return root != nullptr && root->Settings().timestampsUsable != 0;
}

bool NavAnalyzeVES::ProgressiveSequence() const { return stream_->detector.GetSeqExt().progressive_sequence != 0; }

void NavAnalyzeVES::OnVESSeqHdr(int64_t position, int64_t packetPosition, const SPL_VES::VESSeqHdr* header) {
    NavScanerVES::OnVESSeqHdr(position, packetPosition, header);
}

void NavAnalyzeVES::OnVESSeqExt(int64_t position, int64_t packetPosition, const SPL_VES::VESSeqExt* header) {
    NavScanerVES::OnVESSeqExt(position, packetPosition, header);
}

void NavAnalyzeVES::OnVESGop(int64_t position, int64_t packetPosition, const SPL_VES::VESGop* header) {
    lastGopPosition_ = position;
    // Reset leaves this flag, so from here on the tail pass demands a group header.
    stream_->gopHeaders = 1;
    NavScanerVES::OnVESGop(position, packetPosition, header);
}

void NavAnalyzeVES::OnVESPictureHdr(int64_t position, int64_t packetPosition, const SPL_VES::VESPictureHdr* header,
                                    int64_t time) {
    if (time != kNone) {
        lastPts_ = time;
    }
    lastPicturePosition_ = position;
    if (header != nullptr && header->picture_coding_type == 1) {
        stream_->intraPictures = 1;
    }
    NavScanerVES::OnVESPictureHdr(position, packetPosition, header, time);
}

void NavAnalyzeVES::OnVESPictureCodingExt(int64_t position, int64_t packetPosition,
                                          const SPL_VES::VESPictureCodingExt* header) {
    NavScanerVES::OnVESPictureCodingExt(position, packetPosition, header);
}

void NavAnalyzeVES::Reset() {
    // Only the noted values go; the flags and times in the stream record stay for the next pass.
    lastPts_ = kNone;
    lastPicturePosition_ = kNone;
    lastGopPosition_ = kNone;
    NavScanerBase::Reset();
}

bool NavAnalyzeVES::AnalyzeHead(bool endOfData) {
    NavCollection& units = *GetCollection();
    NavCollection::iterator found;
    if (units.FindNext(units.begin(), found, NavUnit_VESPictureHdr, false) != 0) {
        return false;
    }
    // The order counts: EnoughSeen sets the flags by which FindStartTime chooses its search.
    if (!EnoughSeen(endOfData) || !FindStartTime() || !MeasureBitRate(endOfData)) {
        return false;
    }
    if (units.FindNext(units.begin(), found, NavUnit_VESGop, false) == 0) {
        stream_->gopHeaders = 1;
        stream_->firstGopTime = Gop(found->second).GetTimeFromTimeCode(stream_->frameDuration);
    }
    return true;
}

bool NavAnalyzeVES::EnoughSeen(bool endOfData) {
    int intra = 0;
    int sequences = 0;
    int gops = 0;
    for (const auto& [position, unit] : *GetCollection()) {
        if (unit->kind == NavUnit_VESSeqHdr) {
            ++sequences;
        } else if (unit->kind == NavUnit_VESGop) {
            ++gops;
        } else if (unit->kind == NavUnit_VESPictureHdr && Picture(unit).picture_coding_type == 1) {
            ++intra;
        }
    }
    if (intra != 0) {
        stream_->intraPictures = 1;
    }
    if (gops != 0) {
        stream_->gopHeaders = 1;
    }
    if (intra >= 2) {
        return true;
    }
    return endOfData && (intra >= 1 || sequences >= 2 || gops >= 2);
}

bool NavAnalyzeVES::FindStartTime() {
    NavCollection& units = *GetCollection();
    NavCollection::iterator position = units.begin();
    bool skip = false;
    bool closed = false;
    for (;;) {
        if (stream_->gopHeaders != 0) {
            NavCollection::iterator gop;
            if (units.FindNext(position, gop, NavUnit_VESGop, false) != 0) {
                return false;
            }
            const SPL_VES::VESGop& header = Gop(gop->second);
            closed = header.closed_gop != 0 && header.broken_link == 0;
            position = gop;
        }
        NavCollection::iterator picture;
        if (units.FindNext(position, picture, NavUnit_VESPictureHdr, skip) != 0) {
            return false;
        }
        skip = true;
        position = picture;
        // No time is written then; finding one picture is enough.
        if (!TimestampsUsable()) {
            return true;
        }
        const NavCollectionUnit* unit = picture->second;
        if (unit->HasTimestamp() && (stream_->intraPictures == 0 || Picture(unit).picture_coding_type == 1)) {
            break;
        }
    }
    stream_->firstTime = position->second->timestamp;
    // temporal_reference is the place in display order, so a value of 2 means two pictures are
    // shown before this one though they come later in the stream.
    if (closed && Picture(position->second).temporal_reference != 0) {
        WalkBackOverLeadingPictures(position);
    }
    return true;
}

void NavAnalyzeVES::WalkBackOverLeadingPictures(NavCollection::iterator picture) {
    NavCollection& units = *GetCollection();
    const uint32_t period = stream_->frameDuration;
    const bool progressive = ProgressiveSequence();
    unsigned t = Picture(picture->second).temporal_reference;
    // The I picture's own coding extension is not walked over.
    auto it = std::next(picture);
    while (it != units.end() && it->second->kind != NavUnit_VESPictureHdr) {
        ++it;
    }
    bool timedPicture = false;
    for (; it != units.end(); ++it) {
        const NavCollectionUnit* unit = it->second;
        if (unit->kind == NavUnit_VESPictureHdr) {
            const unsigned reference = Picture(unit).temporal_reference;
            if (reference > t) {
                break;
            }
            timedPicture = unit->HasTimestamp();
            if (timedPicture) {
                stream_->firstTime = unit->timestamp;
                // Lowered, so that only pictures shown still earlier are considered after this
                // exact time.
                t = reference;
            } else {
                stream_->firstTime = TimeLine::Subtract(stream_->firstTime, period);
            }
        } else if (unit->kind == NavUnit_VESPictureCodingExt && !timedPicture) {
            // Corrects the full period just taken off: a field gives half of it back, a repeated
            // field takes off another half. A timed picture needs no correction.
            stream_->firstTime = MoveByHalves(stream_->firstTime, -DisplayExcessHalves(CodingExt(unit), progressive),
                                              period);
        }
    }
}

bool NavAnalyzeVES::MeasureBitRate(bool endOfData) {
    NavCollection& units = *GetCollection();
    NavCollection::iterator found;
    uint64_t count = 0;
    int64_t bytes = 0;
    bool skip = false;
    NavCollection::iterator from = units.begin();
    while (units.FindNext(from, found, NavUnit_VESPictureHdr, skip) == 0) {
        ++count;
        bytes = found->second->packetPosition;
        from = found;
        // Moves the next search past the picture just counted, which would otherwise be found
        // again without end.
        skip = true;
    }
    if (count < 3 && !endOfData) {
        return false;
    }
    const uint32_t period = stream_->frameDuration;
    const uint32_t fps = period != 0 ? 10'000'000u / period : 0;
    stream_->measuredBitRate = NavMeasuredRate::FromFrames(fps, bytes, count, kFallbackRate);
    return true;
}

bool NavAnalyzeVES::AnalyzeSample() {
    if (lastPicturePosition_ == kNone) {
        return false;
    }
    return !TimestampsUsable() || lastPts_ != kNone;
}

bool NavAnalyzeVES::AnalyzeTail() {
    if (lastPicturePosition_ == kNone) {
        return false;
    }
    // Done before the group test, so a window without a group header still contributes its time
    // although the answer is false.
    if (TimestampsUsable()) {
        if (lastPts_ == kNone) {
            return false;
        }
        stream_->lastTime = stream_->lastTime == kNone ? lastPts_ : std::max(stream_->lastTime, lastPts_);
    }
    if (stream_->gopHeaders != 0) {
        if (lastGopPosition_ == kNone) {
            return false;
        }
        TakeLastGopTime();
    }
    return true;
}

void NavAnalyzeVES::TakeLastGopTime() {
    NavCollection& units = *GetCollection();
    const uint32_t period = stream_->frameDuration;
    NavCollection::iterator last = units.end();
    for (auto it = units.begin(); it != units.end(); ++it) {
        if (it->second->kind == NavUnit_VESGop) {
            last = it;
        }
    }
    if (last == units.end()) {
        return;
    }
    const bool progressive = ProgressiveSequence();
    // Starts from the last group's time code and adds the length of each later picture, so the
    // result is where the last one ends: three full frames at 400,000 add 1,200,000, a single
    // field 200,000.
    int64_t t = Gop(last->second).GetTimeFromTimeCode(period);
    for (auto it = std::next(last); it != units.end(); ++it) {
        if (it->second->kind == NavUnit_VESPictureHdr) {
            t = TimeLine::Add(t, period);
        } else if (it->second->kind == NavUnit_VESPictureCodingExt) {
            t = MoveByHalves(t, DisplayExcessHalves(CodingExt(it->second), progressive), period);
        }
    }
    stream_->lastGopTime = t;
}

}  // namespace DMX
