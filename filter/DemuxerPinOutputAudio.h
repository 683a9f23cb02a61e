#pragma once
// The output pin of an audio stream: its gate trims the first payload to a
// frame header, and while the pin waits for a sync point an untimed payload
// borrows the last time seen (none seen: nothing is delivered), so the first
// sample always carries a time.

#include <cstdint>

#include "filter/DemuxerPinOutput.h"
#include "filter/PinDelivererAudio.h"

namespace DMX {

class DemuxerPinOutputAudio : public DemuxerPinOutput {
public:
    // audioKind: see PinDelivererAudio::Kind.
    DemuxerPinOutputAudio(CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, OutputPinHost* host,
                          const SPL::StreamIdentifier& identifier, uint32_t headerSkip, uint32_t audioKind)
        : DemuxerPinOutput(filter, lock, result, name, host, identifier, headerSkip), gate_(this, audioKind) {}

    HRESULT DeliverRecord(const DeliveryRecord& record) override;
    uint32_t GetAudioKind() const { return gate_.GetKind(); }

protected:
    void ResetForRun() override;

private:
    PinDelivererAudio gate_;
    int64_t lastSyncStart_ = DeliveryRecord::kNone;
};

}  // namespace DMX
