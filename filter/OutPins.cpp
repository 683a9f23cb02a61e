/*
 * Applies one operation to the filter's output pins by handing a lambda to ForEach, which walks
 * listed_ under the list lock. Add enters a pin in two vectors, owned_ for its lifetime and
 * listed_ for its visibility. RemoveAll empties only listed_, so counting, lookup and later
 * operations no longer see a pin that still exists. KeepReading derives from the same list whether
 * reading goes on.
 */
#include "filter/OutPins.h"

namespace DMX {

OutPins::~OutPins() {
    // Pins may still refer to the list's lock through their operations: unlist first.
    listed_.clear();
    owned_.clear();
}

uint32_t OutPins::GetCount() {
    CAutoLock lock(this);
    return static_cast<uint32_t>(listed_.size());
}

DemuxerPinOutput* OutPins::GetPin(int i) {
    CAutoLock lock(this);
    if (i < 0 || static_cast<size_t>(i) >= listed_.size()) {
        return nullptr;
    }
    return listed_[static_cast<size_t>(i)];
}

void OutPins::Add(DemuxerPinOutput* pin) {
    if (pin == nullptr) {
        return;
    }
    CAutoLock lock(this);
    owned_.emplace_back(pin);
    listed_.push_back(pin);
}

// Unconnected pins are skipped. The reference from ConnectedTo keeps the peer valid through its
// own Disconnect and is given back before the pin's side is cut.
void OutPins::DisconnectAll() {
    ForEach([](DemuxerPinOutput* pin) {
        IPin* peer = nullptr;
        if (pin->ConnectedTo(&peer) == S_OK && peer != nullptr) {
            peer->Disconnect();
            peer->Release();
            pin->Disconnect();
        }
    });
}

void OutPins::RemoveAll() {
    CAutoLock lock(this);
    // Must run before the clear, because ForEach walks listed_. It takes the list lock a second
    // time on this thread.
    DisconnectAll();
    listed_.clear();
}

void OutPins::ActivateAll() {
    ForEach([](DemuxerPinOutput* pin) { pin->Active(); });
}

void OutPins::InactivateAll() {
    ForEach([](DemuxerPinOutput* pin) { pin->Inactive(); });
}

void OutPins::DeliverEndOfStreamAll() {
    ForEach([](DemuxerPinOutput* pin) { pin->DeliverEndOfStream(); });
}

void OutPins::DeliverBeginFlushAll() {
    ForEach([](DemuxerPinOutput* pin) { pin->DeliverBeginFlush(); });
}

void OutPins::DeliverEndFlushAll() {
    ForEach([](DemuxerPinOutput* pin) { pin->DeliverEndFlush(); });
}

void OutPins::SendAnywayAll() {
    ForEach([](DemuxerPinOutput* pin) { pin->SendAnyway(); });
}

void OutPins::DeferWakeAll() {
    ForEach([](DemuxerPinOutput* pin) { pin->DeferWake(); });
}

// The pins' own results are dropped, so the caller gets S_OK even with an empty list.
HRESULT OutPins::ApplyRateAll(double rate) {
    ForEach([rate](DemuxerPinOutput* pin) { pin->ApplyRate(rate); });
    return S_OK;
}

bool OutPins::AnyPinRunning() {
    CAutoLock lock(this);
    for (DemuxerPinOutput* pin : listed_) {
        // An unconnected pin does not count: with one pin unconnected and the other past its end
        // of stream, the answer is false.
        if (pin->IsConnected() && !pin->IsEndOfStreamDelivered()) {
            return true;
        }
    }
    return false;
}

bool OutPins::KeepReading() {
    CAutoLock lock(this);
    return listed_.empty() ? keepReadingWithoutPins_ : AnyPinRunning();
}

void OutPins::SetKeepReading(bool keepReading) {
    CAutoLock lock(this);
    keepReadingWithoutPins_ = keepReading;
}

}  // namespace DMX
