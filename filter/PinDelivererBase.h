#pragma once
// An output pin's first-sample gate. The plain gate passes every record
// straight on as a sub-sample; the audio and video gates derive from it and
// hold back or trim data until the first decodable point.

#include "filter/DeliveryRecord.h"
#include "platform/Platform.h"

namespace DMX {

class DemuxerPinOutput;

class PinDelivererBase {
public:
    explicit PinDelivererBase(DemuxerPinOutput* pin) : pin_(pin) {}
    virtual ~PinDelivererBase() = default;
    PinDelivererBase(const PinDelivererBase&) = delete;
    PinDelivererBase& operator=(const PinDelivererBase&) = delete;

    // waitingForSync: the pin has sent nothing since its last start or flush.
    virtual HRESULT Deliver(const DeliveryRecord& record, bool waitingForSync);
    // Forget what the gate holds (inactive, flushes).
    virtual void Reset() {}
    // Send what the gate holds (end of flush, end of stream).
    virtual void SendHeld() {}
    virtual void SetRate(double /*rate*/) {}

protected:
    DemuxerPinOutput* GetPin() const { return pin_; }

private:
    DemuxerPinOutput* const pin_;
};

}  // namespace DMX
