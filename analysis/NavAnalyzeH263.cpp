/*
 * Notes H.263 pictures for the shared head, sample and tail decisions while the scanner part
 * records their headers, which the head pass then counts.
 */
#include "analysis/NavAnalyzeH263.h"

#include "navigation/SRStreamH263.h"

namespace DMX {

NavAnalyzeH263::NavAnalyzeH263(const SPL::StreamIdentifier& streamId, NavCollection* collection, SRStreamH263* owner)
    : NavAnalyzePictures(streamId, owner, collection, NavUnit_H263Picture), NavScanerH263(streamId, collection), record_(owner) {}

void NavAnalyzeH263::OnH263Picture(int64_t position, int64_t packetPosition, const SPL_H263::H263HdrPicture* header, int64_t time) {
    NotePicture(position, time);
    NavScanerH263::OnH263Picture(position, packetPosition, header, time);
}

void NavAnalyzeH263::Reset() {
    // An old picture must not satisfy the next pass, so its position and time go too.
    ForgetPictures();
    NavScanerBase::Reset();
}

bool NavAnalyzeH263::AnalyzeHead(bool endOfData) {
    const SRStreamH263* owner = record_;
    return CountingHead(endOfData, owner->GetFrameDuration());
}

}  // namespace DMX
