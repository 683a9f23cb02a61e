/*
 * Sends VC-1 sequence, entry point and picture headers to the scanner part; only picture layers
 * are noted and counted. The head decision reads the frame duration from the stream record's field
 * anew at each call, so a value set during the head pass is used.
 */
#include "analysis/NavAnalyzeVC1.h"

#include "navigation/SRStreamVC1.h"

namespace DMX {

NavAnalyzeVC1::NavAnalyzeVC1(const SPL::StreamIdentifier& streamId, NavCollection* collection, SRStreamVC1* owner)
    : NavAnalyzePictures(streamId, owner, collection, NavUnit_VC1PictureLayer), NavScanerVC1(streamId, collection), record_(owner) {}

void NavAnalyzeVC1::OnVC1EntryPoint(int64_t position, int64_t packetPosition, const SPL_VC1::VC1HdrEntryPoint* header) {
    NavScanerVC1::OnVC1EntryPoint(position, packetPosition, header);
}

void NavAnalyzeVC1::OnVC1PictureLayer(int64_t position, int64_t packetPosition, const SPL_VC1::VC1HdrPictureLayer* header, int64_t time) {
    NotePicture(position, time);
    NavScanerVC1::OnVC1PictureLayer(position, packetPosition, header, time);
}

void NavAnalyzeVC1::OnVC1SequenceLayer(int64_t position, int64_t packetPosition, const SPL_VC1::VC1HdrSequenceLayer* header) {
    NavScanerVC1::OnVC1SequenceLayer(position, packetPosition, header);
}

void NavAnalyzeVC1::Reset() {
    // With no picture noted, none of the three passes is satisfied.
    ForgetPictures();
    NavScanerBase::Reset();
}

bool NavAnalyzeVC1::AnalyzeHead(bool endOfData) {
    const SRStreamVC1* owner = record_;
    return CountingHead(endOfData, owner->frameDuration);
}

}  // namespace DMX
