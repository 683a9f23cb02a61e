// What the output pins ask of the filter.

#include "filter/DemuxerFilter.h"
#include "navigation/SRStream.h"

namespace DMX {

const EConfig* DemuxerFilter::GetSettings() { return GetConfig(); }

CMediaSample* DemuxerFilter::SampleHolding(const uint8_t* data, uint32_t size) {
    // The input pin's allocator of the current connection; output pins
    // exist only while it is connected.
    CSequentialAllocator* allocator = input_ ? input_->SequentialAllocator() : nullptr;
    return allocator != nullptr ? allocator->SampleHolding(data, size) : nullptr;
}

bool DemuxerFilter::GetFrameDuration(const SPL::StreamIdentifier& identifier, uint32_t* duration) {
    const SRStream* stream = srRoot_.FindStream(identifier);
    if (stream == nullptr || duration == nullptr) {
        return false;
    }
    *duration = stream->GetFrameDuration();
    return true;
}

HRESULT DemuxerFilter::QuerySeeking(REFIID riid, void** object) {
    NavSeekImpl* seeking = navManager_ != nullptr ? navManager_->Seeking() : nullptr;
    if (seeking == nullptr) {
        if (object != nullptr) {
            *object = nullptr;
        }
        return E_NOINTERFACE;
    }
    return seeking->NonDelegatingQueryInterface(riid, object);
}

void DemuxerFilter::OnPlaybackRate(double rate) {
    // The delivery scales times by it; the pins' types carry it.
    dispatcher_.SetRate(rate);
    outPins_.ApplyRateAll(rate);
}

}  // namespace DMX
