/*
 * Passes each AVS slice header to the picture counter and to the scanner part that records it,
 * then judges the head by that count at the frame duration of the stream record.
 */
#include "analysis/NavAnalyzeAVS.h"

#include "navigation/SRStreamAVS.h"

namespace DMX {

NavAnalyzeAVS::NavAnalyzeAVS(const SPL::StreamIdentifier& streamId, NavCollection* collection, SRStreamAVS* owner)
    : NavAnalyzePictures(streamId, owner, collection, NavUnit_AVSSlice), NavScanerAVS(streamId, collection), record_(owner) {}

void NavAnalyzeAVS::OnAVSSlice(int64_t position, int64_t packetPosition, const SPL_AVS::AVSHdrSlice* header, int64_t time) {
    NotePicture(position, time);
    NavScanerAVS::OnAVSSlice(position, packetPosition, header, time);
}

void NavAnalyzeAVS::Reset() {
    // Until another slice is noted, all three passes answer false.
    ForgetPictures();
    NavScanerBase::Reset();
}

bool NavAnalyzeAVS::AnalyzeHead(bool endOfData) {
    const SRStreamAVS* owner = record_;
    return CountingHead(endOfData, owner->GetFrameDuration());
}

}  // namespace DMX
