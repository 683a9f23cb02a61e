/*
 * Hands MPEG-4 visual headers to the scanner part and, for object planes, notes the position and
 * time as well. The planes are the pictures that the shared head decision counts, at the frame
 * duration the stream record gives.
 */
#include "analysis/NavAnalyzeMPEG4.h"

#include "navigation/SRStreamMPEG4.h"

namespace DMX {

NavAnalyzeMPEG4::NavAnalyzeMPEG4(const SPL::StreamIdentifier& streamId, NavCollection* collection, SRStreamMPEG4* owner)
    : NavAnalyzePictures(streamId, owner, collection, NavUnit_MPEG4VidObjPlane), NavScanerMPEG4(streamId, collection), record_(owner) {}

void NavAnalyzeMPEG4::OnMPEG4VisObjSeqStart(int64_t position, int64_t packetPosition, const SPL_MPEG4::MPEG4HdrVisObjSeqStart* header) {
    // Recorded only: it is no picture, so it does not help to satisfy a pass.
    NavScanerMPEG4::OnMPEG4VisObjSeqStart(position, packetPosition, header);
}

void NavAnalyzeMPEG4::OnMPEG4VidObj(int64_t position, int64_t packetPosition, const SPL_MPEG4::MPEG4HdrVidObj* header) {
    NavScanerMPEG4::OnMPEG4VidObj(position, packetPosition, header);
}

void NavAnalyzeMPEG4::OnMPEG4VidObjLayer(int64_t position, int64_t packetPosition, const SPL_MPEG4::MPEG4HdrVidObjLayer* header) {
    NavScanerMPEG4::OnMPEG4VidObjLayer(position, packetPosition, header);
}

void NavAnalyzeMPEG4::OnMPEG4VidObjPlane(int64_t position, int64_t packetPosition, const SPL_MPEG4::MPEG4HdrVidObjPlane* header, int64_t time) {
    NotePicture(position, time);
    NavScanerMPEG4::OnMPEG4VidObjPlane(position, packetPosition, header, time);
}

void NavAnalyzeMPEG4::Reset() {
    // The sample and tail passes look at these fields, so values left over could let them answer
    // true before a new plane arrives.
    ForgetPictures();
    NavScanerBase::Reset();
}

bool NavAnalyzeMPEG4::AnalyzeHead(bool endOfData) {
    const SRStreamMPEG4* owner = record_;
    return CountingHead(endOfData, owner->GetFrameDuration());
}

}  // namespace DMX
