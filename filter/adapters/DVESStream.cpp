#include "filter/adapters/DVESStream.h"

#include "filter/DemuxerPinOutputVideo.h"
#include "filter/MediaTypes.h"
#include "navigation/SRStreamVES.h"

namespace DMX {

HRESULT DVESStream::CreatePin(DataDispatcher* dispatcher, const SPL_VES::VESStreamDetector& detector) {
    SetFramePeriod(detector.GetSeqHdr().framePeriod);
    CMediaType type;
    BuildMediaTypeMPEGVideo(type, detector);
    SRStream* record = new (std::nothrow) SRStreamVES(GetStreamId(), detector.GetSeqHdr().bitRate,
                                                      static_cast<uint32_t>(framePeriod_), detector);
    return CreateStreamPin<DemuxerPinOutputVideoMPEG>(dispatcher, WSTR("VES"), type, record);
}

bool DVESStream::OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                        bool /*discontinuity*/) {
    if (Take(position, data, size, info, timed_, pendingStart_)) {
        pendingStart_ = kNone;
        timed_ = 0;
    }
    return true;
}

void DVESStream::Reset() {
    VESStream::Reset();
    timed_ = 1;
    // framePeriod_ survives the reset, so the first picture header can be timed even if no
    // sequence header comes before it.
    pictureDuration_ = framePeriod_;
    pendingStart_ = 0;
    baseTime_ = 0;
    runningTime_ = 0;
    progressiveSequence_ = 0;
}

bool DVESStream::OnSeqHdr(SPL_VES::VESSeqHdrEvent* event, SPL::ConsumeInfo* info) {
    VESStream::OnSeqHdr(event, info);
    if (event->GetHeader() != nullptr) {
        SetFramePeriod(event->GetHeader()->framePeriod);
    }
    return TakeEvent(event, info);
}

bool DVESStream::OnSeqExt(SPL_VES::VESSeqExtEvent* event, SPL::ConsumeInfo* info) {
    VESStream::OnSeqExt(event, info);
    if (event->GetHeader() != nullptr) {
        progressiveSequence_ = event->GetHeader()->progressive_sequence != 0 ? 1 : 0;
    }
    return true;
}

bool DVESStream::OnPictureHdr(SPL_VES::VESPictureHdrEvent* event, SPL::ConsumeInfo* info) {
    VESStream::OnPictureHdr(event, info);
    const SPL_VES::VESPictureHdr* header = event->GetHeader();
    runningTime_ += pictureDuration_;
    timed_ = 0;
    pendingStart_ = baseTime_ + runningTime_;
    if (header != nullptr && header->picture_coding_type == 1) {
        int64_t shift = 0;
        if (header->temporal_reference == 1 || header->temporal_reference == 2) {
            // A 32-bit product, as the picture durations are.
            shift = static_cast<int32_t>(static_cast<uint32_t>(header->temporal_reference) *
                                         static_cast<uint32_t>(framePeriod_));
            runningTime_ += shift;
        }
        baseTime_ += runningTime_;
        runningTime_ = -shift;
        timed_ = 1;
        pendingStart_ = baseTime_;
    }
    // Only the default for this picture: its coding extension comes after this header and may
    // still lengthen it.
    pictureDuration_ = framePeriod_;
    return TakeEvent(event, info);
}

bool DVESStream::OnPictureCodingExt(SPL_VES::VESPictureCodingExtEvent* event, SPL::ConsumeInfo* /*info*/) {
    // Nothing consumed: the search goes on just after the extension.
    const SPL_VES::VESPictureCodingExt* ext = event->GetHeader();
    pictureDuration_ = framePeriod_;
    if (ext != nullptr && ext->progressive_frame != 0 && ext->repeat_first_field != 0) {
        if (progressiveSequence_ != 0) {
            pictureDuration_ = (ext->top_field_first != 0 ? 3 : 2) * framePeriod_;
        } else {
            // A repeated field adds half a frame, cut to a whole unit: 333667 gives 500500. In a
            // progressive sequence whole frames repeat instead, so the same period gives 1001001
            // or 667334.
            pictureDuration_ = static_cast<int32_t>(framePeriod_ * 1.5);
        }
    }
    return true;
}

}  // namespace DMX
