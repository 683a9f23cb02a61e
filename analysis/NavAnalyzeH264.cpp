/*
 * Collects H.264 headers through the scanner part and judges the head by frames, not by slices.
 * Each head call walks the recorded units from the start and regroups the slices with the sequence
 * parameter set held by the record's detector. Arriving slices also update the shared picture
 * state, on which the inherited sample and tail answers rest.
 */
#include "analysis/NavAnalyzeH264.h"

#include "analysis/NavCollectionUnitHeaders.h"
#include "analysis/NavMeasuredRate.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStreamH264.h"
#include "parser/elementary/h264/H264StateSlices.h"

namespace DMX {

namespace {
// "H264 Video only": a bare H.264 stream.
constexpr uint32_t kBareH264StreamType = 8;
}  // namespace

NavAnalyzeH264::NavAnalyzeH264(const SPL::StreamIdentifier& streamId, NavCollection* collection, SRStreamH264* owner)
    : NavAnalyzePictures(streamId, owner, collection, NavUnit_H264Slice), NavScanerH264(streamId, collection),
      record_(owner) {}

void NavAnalyzeH264::OnH264SeqParSet(int64_t position, int64_t packetPosition,
                                     const SPL_H264::H264HdrSeqParSet* header) {
    // Passed on by hand, because the parser calls the analyser part while the scanner part records
    // the headers.
    NavScanerH264::OnH264SeqParSet(position, packetPosition, header);
}

void NavAnalyzeH264::OnH264PictParSet(int64_t position, int64_t packetPosition,
                                      const SPL_H264::H264HdrPictParSet* header) {
    NavScanerH264::OnH264PictParSet(position, packetPosition, header);
}

void NavAnalyzeH264::OnH264SEI(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrSEI* header) {
    NavScanerH264::OnH264SEI(position, packetPosition, header);
}

void NavAnalyzeH264::OnH264AccessUD(int64_t position, int64_t packetPosition,
                                    const SPL_H264::H264HdrAccessUD* header) {
    NavScanerH264::OnH264AccessUD(position, packetPosition, header);
}

void NavAnalyzeH264::OnH264Slice(int64_t position, int64_t packetPosition, const SPL_H264::H264HdrSlice* header,
                                 int64_t time) {
    NotePicture(position, time);
    // The mark is kept in the stream record and Reset leaves it, so one such slice in any pass is
    // enough.
    if (header != nullptr && header->IsSliceTypeI()) {
        record_->intraPictures = 1;
    }
    NavScanerH264::OnH264Slice(position, packetPosition, header, time);
}

void NavAnalyzeH264::Reset() {
    ForgetPictures();
    NavScanerBase::Reset();
}

bool NavAnalyzeH264::AnalyzeHead(bool endOfData) {
    if (lastPicturePosition_ == kNoneTime) {
        return false;
    }
    // The answer is not used: a head without a timed slice can still pass, leaving the first time
    // as it was.
    TakeFirstTime();
    const SPL_H264::H264HdrSeqParSet& sps = record_->detector.GetSeqParSet();
    SPL_H264::H264StateSlices frames;
    uint64_t count = 0;
    int64_t bytes = 0;
    for (auto it = units_->begin(); it != units_->end(); ++it) {
        if (it != units_->begin() && it->second->contiguous == 0) {
            break;
        }
        if (it->second->kind != NavUnit_H264Slice) {
            continue;
        }
        frames.ProcessSlice(static_cast<const NavCollectionUnitTemplate<SPL_H264::H264HdrSlice>*>(it->second)->header,
                            sps);
        // Only a slice that opens a frame counts, so a frame of four slices adds 1, and bytes
        // keeps the packet position where the last frame began.
        if (frames.IsNewFrame()) {
            ++count;
            bytes = it->second->packetPosition;
        }
    }
    const SRRoot* root = record_->GetRoot();
    const bool bare = root != nullptr && root->Settings().streamType == kBareH264StreamType;
    if (count < (bare ? kFramesNeededBare : kFramesNeeded) && !endOfData) {
        return false;
    }
    const uint32_t duration = sps.GetAvgTimePerFrame();
    // Whole frames per second, rounded down: 400,000 gives 25 and 333,667 gives 29; a duration of
    // 0 gives 0.
    const uint32_t fps = duration != 0 ? 10'000'000u / duration : 0;
    record_->measuredBitRate = NavMeasuredRate::FromFrames(fps, bytes, count, kFallbackRate);
    return true;
}

}  // namespace DMX
