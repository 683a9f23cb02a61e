/*
 * Feeds a bare H.264 stream to its one pin and works out the time stamp of the first record. Any
 * header callback passes its bytes through TakeEvent to OnData, where Take delivers them and
 * claims the data that follows. Sequence parameter sets must arrive before slices, because OnSlice
 * counts time with the frame duration taken from them.
 */
#include "filter/adapters/DH264Stream.h"

#include "filter/DemuxerPinOutputVideo.h"
#include "filter/MediaTypes.h"
#include "navigation/SRStreamH264.h"

namespace DMX {

// The parameter set is stored first, so the frame duration is known even if no pin can be made. A
// record that failed to allocate is passed on as null, and CreateStreamPin answers with
// E_OUTOFMEMORY.
HRESULT DH264Stream::CreatePin(DataDispatcher* dispatcher, const SPL_H264::H264StreamDescriptor& detector) {
    SetSequenceParameterSet(detector.GetSeqParSet());
    CMediaType type;
    BuildMediaTypeH264(type, detector, false);
    SRStream* record = new (std::nothrow) SRStreamH264(GetStreamId(), detector.GetSeqParSet().GetBitRate(), detector);
    return CreateStreamPin<DemuxerPinOutputVideoH264>(dispatcher, WSTR("AVC"), type, record);
}

void DH264Stream::SetSequenceParameterSet(const SPL_H264::H264HdrSeqParSet& sps) {
    sps_ = sps;
    // A 32-bit duration, widened with its sign.
    frameDuration_ = static_cast<int32_t>(sps_.GetAvgTimePerFrame());
}

bool DH264Stream::OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                         bool /*discontinuity*/) {
    // The stamp is used up only by a record that was really delivered; without a pin it stays
    // pending.
    if (Take(position, data, size, info, timed_, timed_ != 0 ? pendingStart_ : kNone)) {
        pendingStart_ = kNone;
        timed_ = 0;
    }
    return true;
}

// Timed with a pending start of 0, so the first record after a reset is stamped 0 unless a slice
// changes that first.
void DH264Stream::Reset() {
    timed_ = 1;
    baseTime_ = 0;
    pendingStart_ = 0;
    runningTime_ = 0;
    bSliceSeen_ = 0;
    slices_.Reset();
    H264Stream::Reset();
}

bool DH264Stream::OnSeqParSet(SPL::BaseEventParser<SPL_H264::H264HdrSeqParSet>* event, SPL::ConsumeInfo* info) {
    if (event->GetHeader() != nullptr) {
        SetSequenceParameterSet(*event->GetHeader());
    }
    return TakeEvent(event, info);
}

bool DH264Stream::OnPictParSet(SPL::BaseEventParser<SPL_H264::H264HdrPictParSet>* event, SPL::ConsumeInfo* info) {
    return TakeEvent(event, info);
}

bool DH264Stream::OnSEI(SPL::BaseEventParser<SPL_H264::H264HdrSEI>* event, SPL::ConsumeInfo* info) {
    return TakeEvent(event, info);
}

bool DH264Stream::OnAccessUD(SPL::BaseEventParser<SPL_H264::H264HdrAccessUD>* event, SPL::ConsumeInfo* info) {
    return TakeEvent(event, info);
}

bool DH264Stream::OnFiller(SPL::BaseEventParser<SPL_H264::H264HdrFiller>* event, SPL::ConsumeInfo* info) {
    return TakeEvent(event, info);
}

bool DH264Stream::OnSlice(SPL::BaseEventParser<SPL_H264::H264HdrSlice>* event, SPL::ConsumeInfo* info) {
    const SPL_H264::H264HdrSlice* slice = event->GetHeader();
    if (slice != nullptr) {
        slices_.ProcessSlice(*slice, sps_);
        if (slices_.IsNewFrame()) {
            if (slice->IsSliceTypeB()) {
                bSliceSeen_ = 1;
            }
            runningTime_ += frameDuration_;
            timed_ = 0;
            pendingStart_ = baseTime_ + runningTime_;
            if (slice->IsSliceTypeI() || bSliceSeen_ == 0) {
                baseTime_ += runningTime_;
                runningTime_ = 0;
                timed_ = 1;
                pendingStart_ = baseTime_;
            }
        }
    }
    return TakeEvent(event, info);
}

}  // namespace DMX
