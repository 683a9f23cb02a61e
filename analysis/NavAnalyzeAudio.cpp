/*
 * Measures an audio stream's bit rate from the frame headers its scanner part has recorded. The
 * head pass walks the collection again at each call, adding up frame durations until enough frames
 * are there or the data ends, and then writes the rate to the stream record.
 */
#include "analysis/NavAnalyzeAudio.h"

#include "analysis/NavCollectionUnitHeaders.h"
#include "analysis/NavMeasuredRate.h"
#include "navigation/SRStream.h"

#include <limits>

namespace DMX {

namespace {

// The duration a frame unit's header carries, 0 when unknown.
int64_t FrameDuration(const NavCollectionUnit& unit) {
    int64_t d = 0;
    switch (unit.kind) {
    case NavUnit_AESHdr:
        d = static_cast<const NavCollectionUnitTemplate<SPL_AES::AESHdr>&>(unit).header.GetFrameDuration();
        break;
    case NavUnit_AC3Hdr:
        d = static_cast<const NavCollectionUnitTemplate<SPL_AC3::AC3Hdr>&>(unit).header.GetFrameDuration();
        break;
    case NavUnit_AACHdr:
        d = static_cast<const NavCollectionUnitTemplate<SPL_AAC::AACHdr>&>(unit).header.GetFrameDuration();
        break;
    default:
        break;
    }
    // A duration that is not positive, or is the no-value mark, adds nothing to the sum, though
    // its frame still counts.
    return d > 0 && d != NavScanerBase::kNone ? d : 0;
}

}  // namespace

NavAnalyzeAudio::NavAnalyzeAudio(const SPL::StreamIdentifier& streamId, NavCollection* collection, SRStream* owner)
    : NavAnalyzeBase(streamId, owner), NavScanerAudio(streamId, collection) {}

bool NavAnalyzeAudio::AnalyzeHead(bool endOfData) {
    const NavCollection& units = *GetCollection();
    uint64_t count = 0;
    int64_t bytes = 0;
    int64_t duration = 0;
    for (auto it = units.begin(); it != units.end(); ++it) {
        // The first unit's flag is ignored, since the run starts there; a later 0 ends the run.
        if (it != units.begin() && it->second->contiguous == 0) {
            break;
        }
        const NavCollectionUnit& unit = *it->second;
        if (unit.kind != NavUnit_AESHdr && unit.kind != NavUnit_AC3Hdr && unit.kind != NavUnit_AACHdr) {
            continue;
        }
        ++count;
        bytes = unit.packetPosition;
        const int64_t d = FrameDuration(unit);
        // The sum stops at the largest int64_t instead of overflowing.
        duration = d > std::numeric_limits<int64_t>::max() - duration ? std::numeric_limits<int64_t>::max() : duration + d;
    }
    if (count < kFramesNeeded && !endOfData) {
        return false;
    }
    GetOwner()->measuredBitRate = NavMeasuredRate::FromDuration(bytes, duration, kFallbackRate);
    return true;
}

}  // namespace DMX
