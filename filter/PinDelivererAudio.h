#pragma once
// The audio pin's first-sample gate: while the pin waits for a sync point
// the first payload is trimmed to its first whole frame header, so the
// decoder starts on a frame. A payload that starts an access unit, and every
// payload of a PES connection, passes unchanged.

#include <cstdint>

#include "filter/PinDelivererBase.h"

namespace DMX {

class PinDelivererAudio : public PinDelivererBase {
public:
    enum Kind : uint32_t {
        kMPEGAudio = 1,
        kAACADTS = 3,
        kAACSL = 4,    // no frame headers: only an access-unit start opens
        kAC3 = 5,
        kDTS = 6,      // and every other kind: no trimming
    };

    PinDelivererAudio(DemuxerPinOutput* pin, uint32_t kind) : PinDelivererBase(pin), kind_(kind) {}

    // S_FALSE with nothing delivered when a waiting pin's payload holds no
    // frame header it can start on.
    HRESULT Deliver(const DeliveryRecord& record, bool waitingForSync) override;
    uint32_t GetKind() const { return kind_; }

    // Offset of the first frame header of kind in [data, data + size), or -1.
    static int32_t FirstFrameHeader(uint32_t kind, const uint8_t* data, int32_t size);

private:
    const uint32_t kind_;
};

}  // namespace DMX
