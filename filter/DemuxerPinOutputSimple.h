#pragma once
// The output pin of a stream without a first-sample rule (subpictures,
// graphics, text and the other streams that need no trimming): records go
// straight on as sub-samples.

#include "filter/DemuxerPinOutput.h"
#include "filter/PinDelivererBase.h"

namespace DMX {

class DemuxerPinOutputSimple : public DemuxerPinOutput {
public:
    DemuxerPinOutputSimple(CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, OutputPinHost* host,
                           const SPL::StreamIdentifier& identifier, uint32_t headerSkip)
        : DemuxerPinOutput(filter, lock, result, name, host, identifier, headerSkip), gate_(this) {}

    void ResetGate() override { gate_.Reset(); }
    HRESULT DeliverRecord(const DeliveryRecord& record) override {
        return gate_.Deliver(record, IsWaitingForSync());
    }

private:
    PinDelivererBase gate_;
};

}  // namespace DMX
