#pragma once
// The filter's output pins in the order of their creation. Pin i of the
// list is the filter's pin i + 1 (pin 0 is the input pin).
//
// The list owns its pins. Their AddRef and Release go to the filter, so a
// host holding a pin's IPin holds the filter: a pin removed from the list
// therefore stays alive, unlisted, until the list itself is destroyed
// (with the filter).
//
// Every operation takes the list lock for its whole run. Lock order: the
// filter lock or the receive lock (where the caller holds one), then the
// list lock, then the pins' own locks.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/DShow.h"

namespace DMX {

class OutPins : public CCritSec {
public:
    OutPins();
    OutPins(const OutPins&) = delete;
    OutPins& operator=(const OutPins&) = delete;
    virtual ~OutPins();

    uint32_t GetCount();
    // Pin i, or null when i is out of range.
    CBasePin* GetPin(int i);
    // Appends pin and takes ownership of it (null is ignored).
    void Add(CBasePin* pin);
    // Disconnects every connected pin and its peer.
    void DisconnectAll();
    // DisconnectAll, then unlists every pin (the list still owns them).
    void RemoveAll();
    // Active, or Inactive, on every pin in order; results ignored.
    void ActivateAll();
    void InactivateAll();

private:
    std::vector<CBasePin*> listed_;
    std::vector<std::unique_ptr<CBasePin>> owned_;
};

}  // namespace DMX
