/*
 * Turns slice headers into one picture per frame and writes the group as index entries when an IDR
 * picture or the end of data closes it. Parameter sets, delimiters and picture timing messages
 * come before the slices: they note where reading must start, and the timing may change the
 * duration. The next new frame uses up both. Slices are dropped until both parameter sets are
 * valid.
 */
#include "navigation/index/IDXStreamH264.h"

#include "parser/elementary/h264/H264HdrPictParSet.h"
#include "parser/elementary/h264/H264HdrSEI.h"
#include "parser/elementary/h264/H264HdrSeqParSet.h"

#include <memory>

namespace DMX {

namespace {
constexpr uint32_t kPictureTiming = 1;
}

IDXStreamH264::IDXStreamH264(const SPL::StreamIdentifier& streamId, const SPL_H264::H264StreamDescriptor& detector)
    : IDXStreamBase(streamId),
      framePeriod_(detector.GetSeqParSet().GetAvgTimePerFrame()),
      currentDuration_(framePeriod_),
      detector_(detector) {}

void IDXStreamH264::OnH264SeqParSet(int64_t, int64_t packetPosition, const SPL_H264::H264HdrSeqParSet* header) {
    NotePending(packetPosition);
    if (header != nullptr) {
        framePeriod_ = header->GetAvgTimePerFrame();
        detector_.GetSeqParSet() = *header;
    }
}

void IDXStreamH264::OnH264PictParSet(int64_t, int64_t packetPosition, const SPL_H264::H264HdrPictParSet* header) {
    NotePending(packetPosition);
    if (header != nullptr) {
        detector_.GetPictParSet() = *header;
    }
}

void IDXStreamH264::OnH264SEI(int64_t, int64_t packetPosition, const SPL_H264::H264HdrSEI* header) {
    if (header == nullptr || !header->HasPayloadType(kPictureTiming)) {
        return;
    }
    const float factor = header->pictureTiming.durationFactor;
    if (header->pictureTiming.valid != 0 && factor > 0.0f) {
        // Holds for the next picture only: a period of 400000 with factor 1.5 gives 600000, and
        // OnH264Slice returns to the plain period once that picture is added.
        currentDuration_ = static_cast<uint32_t>(static_cast<float>(framePeriod_) * factor);
    }
    NotePending(packetPosition);
}

void IDXStreamH264::OnH264AccessUD(int64_t, int64_t packetPosition, const SPL_H264::H264HdrAccessUD*) {
    NotePending(packetPosition);
}

void IDXStreamH264::OnH264Slice(int64_t, int64_t packetPosition, const SPL_H264::H264HdrSlice* header,
                                int64_t time) {
    const SPL_H264::H264HdrSeqParSet& sps = detector_.GetSeqParSet();
    if (header == nullptr || !header->IsValid() || !sps.IsValid() || !detector_.GetPictParSet().IsValid()) {
        return;
    }
    state_.ProcessSlice(*header, sps);
    if (!state_.IsNewFrame()) {
        // This slice adds no picture, so a position noted before it is dropped and cannot become
        // the start of the next frame.
        pendingPosition_ = TimeLine::kNone;
        return;
    }
    if (header->IsIdr() && gop_.GetPictureCount() != 0) {
        Finish();
    }
    auto picture = std::make_unique<Picture>(*header, static_cast<uint32_t>(state_.GetPicOrderCnt()));
    picture->time = time;
    picture->position = TakePosition(packetPosition);
    picture->duration = currentDuration_;
    gop_.AddPicture(std::move(picture));
    currentDuration_ = framePeriod_;
}

void IDXStreamH264::Finish() {
    FinishGroup(gop_, [](const PictureBase& picture, int32_t i) {
        const SPL_H264::H264HdrSlice& slice = static_cast<const Picture&>(picture).GetHeader();
        Written written;
        written.distance = i;
        if (slice.IsIdr()) {
            written.type = IDXPictureType_IDR;
        } else if (slice.IsSliceTypeB()) {
            written.type = IDXPictureType_B;
        } else if (slice.IsSliceTypeP()) {
            written.type = IDXPictureType_P;
        } else if (slice.IsSliceTypeI()) {
            written.type = IDXPictureType_I;
        } else {
            written.stop = true;
        }
        return written;
    });
}

// The frame period and the parameter sets stay, so a new pass can use slices before the stream
// repeats its sets.
void IDXStreamH264::Reset() {
    IDXStreamBase::Reset();
    state_.Reset();
    gop_.Reset();
    currentDuration_ = framePeriod_;
}

}  // namespace DMX
