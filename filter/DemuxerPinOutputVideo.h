#pragma once
// The output pin of a video stream over one of the video gates
// (PinDelivererVideoCodecs.h): records go through the gate while it holds
// data back, straight on as sub-samples once it passes through.

#include "filter/DemuxerPinOutput.h"
#include "filter/PinDelivererVideoCodecs.h"

namespace DMX {

template <class Gate>
class DemuxerPinOutputVideo : public DemuxerPinOutput {
public:
    DemuxerPinOutputVideo(CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, OutputPinHost* host,
                          const SPL::StreamIdentifier& identifier, uint32_t headerSkip)
        : DemuxerPinOutput(filter, lock, result, name, host, identifier, headerSkip), gate_(this) {}

    void SetSeekPositions(const std::list<Naw_SEEK_POSITION>& positions) override {
        gate_.SetResynchronise();
        gate_.SetSeekPositions(positions);
        DemuxerPinOutput::SetSeekPositions(positions);
    }
    void UpdateSeekPositions(const std::list<Naw_SEEK_POSITION>& positions) override {
        gate_.SetSeekPositions(positions);
    }
    // The stream's registry record: the delivery window's (the base's) and
    // the gate's, which loads its codec context from it before each search.
    // Null once the registry lets it go.
    void SetStreamRecord(const SRStream* record) override {
        DemuxerPinOutput::SetStreamRecord(record);
        gate_.SetContextRecord(record);
    }
    bool IsGateHolding() override { return gate_.IsHolding(); }
    bool TimedBySeekListInReverse() override { return true; }
    void ResetGate() override { gate_.Reset(); }
    void FlushGate() override { gate_.SendHeld(); }
    HRESULT DeliverRecord(const DeliveryRecord& record) override {
        if (!gate_.SetRateAndIsHolding(CurrentRate())) {
            return DeliverSubSample(record);
        }
        return gate_.Deliver(record, IsWaitingForSync());
    }
    HRESULT DeliverEndOfStream() override {
        gate_.SendHeld();
        return DemuxerPinOutput::DeliverEndOfStream();
    }

    Gate& GetGate() { return gate_; }

private:
    Gate gate_;
};

using DemuxerPinOutputVideoMPEG = DemuxerPinOutputVideo<PinDelivererVideoMPEG>;
using DemuxerPinOutputVideoH264 = DemuxerPinOutputVideo<PinDelivererVideoH264>;
using DemuxerPinOutputVideoMPEG4 = DemuxerPinOutputVideo<PinDelivererVideoMPEG4>;
using DemuxerPinOutputVideoVC1 = DemuxerPinOutputVideo<PinDelivererVideoVC1>;

}  // namespace DMX
