/*
 * Keeps a duration clock for H.264 video while the payload is delivered. ParsePayload feeds loop_,
 * whose Helper hands parsed headers to this adapter before the base stream handles them. Parameter
 * sets give the frame duration, a picture-timing SEI may stretch one picture, and slices that open
 * a frame move the clock.
 */
#include "filter/adapters/DStreamH264.h"

namespace DMX {

DStreamH264::DStreamH264(const SPL::StreamIdentifier& identifier,
                         std::unique_ptr<SPL::BaseStreamDetector> descriptor, PayloadTarget* dispatcher,
                         DemuxerPinOutput* pin, int32_t headerBytesToSkip)
    : DPSPESStream(identifier, std::move(descriptor), dispatcher, pin, headerBytesToSkip) {
    // With a detector of another type descriptor_ stays default-built, and OnSlice counts nothing
    // until it holds a valid set.
    if (const auto* found = dynamic_cast<const SPL_H264::H264StreamDescriptor*>(GetDescriptor())) {
        descriptor_ = *found;
        loop_.Get().GetConsumer().SetParameterSets(*found);
    }
    loop_.Get().GetStream().SetNotify(this);
    ResetTiming();
}

void DStreamH264::ParsePayload(int64_t position, const uint8_t* data, int32_t size, bool /*packetStart*/) {
    loop_.Feed(position, data, size);
}

void DStreamH264::ResetTiming() {
    frameDuration_ = kDefaultFrameDuration;
    pictureDuration_ = kDefaultFrameDuration;
    slices_.Reset();
    runningTime_ = 0;
}

// descriptor_ is left alone, so OnSlice still has a parameter set to check against after a reset.
void DStreamH264::Reset() {
    ResetTiming();
    DPSPESStream::Reset();
    loop_.Reset();
}

void DStreamH264::OnSequenceParameterSet(const SPL_H264::H264HdrSeqParSet& sps) {
    descriptor_.GetSeqParSet() = sps;
    frameDuration_ = sps.GetAvgTimePerFrame();
}

void DStreamH264::OnSlice(const SPL_H264::H264HdrSlice& slice) {
    const SPL_H264::H264HdrSeqParSet& sps = descriptor_.GetSeqParSet();
    if (!sps.IsValid()) {
        return;
    }
    slices_.ProcessSlice(slice, sps);
    if (slices_.IsNewFrame()) {
        // The pending duration is used once and then falls back to one frame. With 400000 per
        // frame and a factor of 1.5, the SEI stores 600000, the next new frame adds 600000, and
        // the one after it, without an SEI, adds 400000.
        runningTime_ += pictureDuration_;
        SetDurationClock(runningTime_);
        pictureDuration_ = frameDuration_;
    }
}

void DStreamH264::OnSEI(const SPL_H264::H264HdrSEI& sei) {
    if (sei.HasPayloadType(1) && sei.pictureTiming.NumClockTS != 0) {
        const float duration = static_cast<float>(frameDuration_) * sei.pictureTiming.durationFactor;
        // The cast drops the fraction: 333333 times 1.5 is 499999.5 and becomes 499999.
        pictureDuration_ = static_cast<int64_t>(duration);
    }
}

bool DStreamH264::Helper::OnSeqParSet(SPL::BaseEventParser<SPL_H264::H264HdrSeqParSet>* event,
                                      SPL::ConsumeInfo* info) {
    if (notify_ != nullptr && event->GetHeader() != nullptr) {
        notify_->OnSequenceParameterSet(*event->GetHeader());
    }
    return H264Stream::OnSeqParSet(event, info);
}

// Picture parameter sets carry nothing the clock needs, so this one only forwards.
bool DStreamH264::Helper::OnPictParSet(SPL::BaseEventParser<SPL_H264::H264HdrPictParSet>* event,
                                       SPL::ConsumeInfo* info) {
    return H264Stream::OnPictParSet(event, info);
}

bool DStreamH264::Helper::OnSEI(SPL::BaseEventParser<SPL_H264::H264HdrSEI>* event, SPL::ConsumeInfo* info) {
    if (notify_ != nullptr && event->GetHeader() != nullptr) {
        notify_->OnSEI(*event->GetHeader());
    }
    return H264Stream::OnSEI(event, info);
}

bool DStreamH264::Helper::OnSlice(SPL::BaseEventParser<SPL_H264::H264HdrSlice>* event, SPL::ConsumeInfo* info) {
    if (notify_ != nullptr && event->GetHeader() != nullptr) {
        notify_->OnSlice(*event->GetHeader());
    }
    return H264Stream::OnSlice(event, info);
}

}  // namespace DMX
