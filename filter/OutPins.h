#pragma once
// The filter's output pins in the order of their creation. Pin i of the
// list is the filter's pin i + 1 (pin 0 is the input pin). Applies one
// operation to every pin: state changes, flushes, end of stream, the
// playback rate and the regular send of queued samples.
//
// The list owns its pins. Their AddRef and Release go to the filter, so a
// host holding a pin's IPin holds the filter: a pin removed from the list
// stays alive, unlisted, until the list itself is destroyed (with the
// filter).
//
// Every operation takes the list lock (re-entrant) for its whole run, so a
// pin operation must not wait for a thread that needs the list. Lock order:
// the filter lock or the receive lock (where the caller holds one), then the
// list lock, then the pins' own locks.

#include <cstdint>
#include <memory>
#include <vector>

#include "filter/DemuxerPinOutput.h"
#include "platform/DShow.h"

namespace DMX {

class OutPins : public CCritSec {
public:
    OutPins() = default;
    OutPins(const OutPins&) = delete;
    OutPins& operator=(const OutPins&) = delete;
    virtual ~OutPins();

    uint32_t GetCount();
    // Pin i, or null when i is out of range.
    DemuxerPinOutput* GetPin(int i);
    // Appends pin and takes ownership of it (null is ignored).
    void Add(DemuxerPinOutput* pin);
    // Disconnects every connected pin and its peer. The caller holds the
    // filter lock (the pins' lock comes before the list lock).
    void DisconnectAll();
    // DisconnectAll, then unlists every pin (the list still owns them);
    // under the filter lock as DisconnectAll.
    void RemoveAll();
    // Active, or Inactive, on every pin in order; results ignored (a pin
    // whose Active failed has no queue and releases what it is given).
    void ActivateAll();
    void InactivateAll();
    void DeliverEndOfStreamAll();
    void DeliverBeginFlushAll();
    void DeliverEndFlushAll();
    void SendAnywayAll();
    // Each queue wakes its worker per batch until SendAnywayAll.
    void DeferWakeAll();
    HRESULT ApplyRateAll(double rate);
    // Whether some pin is connected and has not delivered end of stream.
    bool AnyPinRunning();
    // Whether the pull thread goes on reading: AnyPinRunning once the list
    // has pins; before that, what SetKeepReading gave (true at first, so an
    // input is read through for its parse alone).
    bool KeepReading();
    void SetKeepReading(bool keepReading);
    // End of stream on every pin for which endsNow says so (a stream whose
    // segment is empty after a seek).
    template <class Predicate>
    void DeliverEndOfStreamWhere(Predicate endsNow) {
        CAutoLock lock(this);
        for (DemuxerPinOutput* pin : listed_) {
            if (endsNow(pin)) {
                pin->DeliverEndOfStream();
            }
        }
    }

private:
    template <class Operation>
    void ForEach(Operation operation) {
        CAutoLock lock(this);
        for (DemuxerPinOutput* pin : listed_) {
            operation(pin);
        }
    }

    std::vector<DemuxerPinOutput*> listed_;
    std::vector<std::unique_ptr<DemuxerPinOutput>> owned_;
    bool keepReadingWithoutPins_ = true;
};

}  // namespace DMX
