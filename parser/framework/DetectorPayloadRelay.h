#pragma once
// Stands in a parse loop's consume record for the detector placeholder
// whose packet is still being read, so that the loop never holds a pointer
// to a placeholder that is released between two inputs. While the
// placeholder lives the relay hands it the packet's continuation bytes;
// once it is gone the relay passes over the rest of that packet itself.

#include "parser/framework/BaseEventConsumer.h"

#include <cstdint>

namespace SPL {

class DetectorPayloadRelay : public BaseEventConsumer {
public:
    DetectorPayloadRelay() = default;
    DetectorPayloadRelay(const DetectorPayloadRelay&) = delete;
    DetectorPayloadRelay& operator=(const DetectorPayloadRelay&) = delete;

    void SetTarget(BaseEventConsumer* target) { target_ = target; }
    // Called when target is released; nothing when another is current.
    void Forget(const BaseEventConsumer* target);
    BaseEventConsumer* GetTarget() const { return target_; }

    // The relay only ever receives continuation bytes.
    bool OnEvent(BaseEvent* event, ConsumeInfo* info) override;
    // To the target; without one, the bytes of a bounded packet still to
    // come are taken unseen and an unbounded packet ends, so the loop scans
    // on.
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, ConsumeInfo* info,
                bool discontinuity) override;
    // To the target's OnLastData; without one, as OnData.
    bool OnLastData(uint64_t position, const uint8_t* data, int32_t size, ConsumeInfo* info,
                    bool discontinuity) override;
    void Reset() override {}

private:
    BaseEventConsumer* target_ = nullptr;
};

}  // namespace SPL
