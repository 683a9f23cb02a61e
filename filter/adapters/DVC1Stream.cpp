/*
 * Binds a VC-1 elementary stream to its output pin and works out the start time of the first data
 * after a reset. CreatePin passes the detector's headers on to the media type and to the registry
 * record. Reset arms pendingStart_, the header callbacks hand their events to TakeEvent, and
 * OnData offers the start to Take and drops it once Take returns true.
 */
#include "filter/adapters/DVC1Stream.h"

#include "filter/DemuxerPinOutputVideo.h"
#include "filter/MediaTypes.h"
#include "navigation/SRStreamVC1.h"

namespace DMX {

namespace {

// The record's own frame duration until its copied sequence layer says more.
constexpr uint32_t kRecordFrameDuration = 333333;

}  // namespace

HRESULT DVC1Stream::CreatePin(DataDispatcher* dispatcher, const SPL_VC1::VC1StreamDescriptor& detector) {
    // Needed before any picture layer arrives, as OnPictureLayer adds this duration to the pending
    // start.
    SetFrameDuration(static_cast<int32_t>(detector.GetSequenceLayer().GetAvgTimePerFrame()));
    CMediaType type;
    BuildMediaTypeVC1(type, detector);
    auto* record = new (std::nothrow) SRStreamVC1(GetStreamId(), 1000, kRecordFrameDuration);
    if (record != nullptr) {
        record->sequenceLayer = detector.GetSequenceLayer();
        record->entryPoint = detector.GetEntryPoint();
    }
    return CreateStreamPin<DemuxerPinOutputVideoVC1>(dispatcher, WSTR("VC1"), type, record);
}

bool DVC1Stream::OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                        bool /*discontinuity*/) {
    if (Take(position, data, size, info, 1, pendingStart_)) {
        pendingStart_ = kNone;
    }
    return true;
}

void DVC1Stream::Reset() {
    VC1Stream::Reset();
    // Zero is a real start time here, not kNone, so a picture layer that comes first moves it:
    // with a frame duration of 400000 it becomes 400000.
    pendingStart_ = 0;
}

bool DVC1Stream::OnEntryPoint(SPL_VC1::VC1EntryPointEvent* event, SPL::ConsumeInfo* info) {
    return TakeEvent(event, info);
}

bool DVC1Stream::OnSequenceLayer(SPL_VC1::VC1SequenceLayerEvent* event, SPL::ConsumeInfo* info) {
    return TakeEvent(event, info);
}

bool DVC1Stream::OnPictureLayer(SPL_VC1::VC1PictureLayerEvent* event, SPL::ConsumeInfo* info) {
    // Only ever the first header after a reset: the picture lasts one frame.
    if (pendingStart_ != kNone) {
        pendingStart_ += frameDuration_;
    }
    return TakeEvent(event, info);
}

}  // namespace DMX
