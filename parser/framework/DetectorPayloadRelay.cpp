/*
 * Forwards a packet's continuation bytes to target_, or counts them off in the consume record when
 * there is no target. The relay does not own target_, so Forget has to run before the target is
 * destroyed, or the next OnData would call through a dangling pointer.
 */
#include "parser/framework/DetectorPayloadRelay.h"

#include <algorithm>

namespace SPL {

void DetectorPayloadRelay::Forget(const BaseEventConsumer* target) {
    if (target_ == target) {
        target_ = nullptr;
    }
}

bool DetectorPayloadRelay::OnEvent(BaseEvent* /*event*/, ConsumeInfo* /*info*/) { return false; }

bool DetectorPayloadRelay::OnData(uint64_t position, const uint8_t* data, int32_t size, ConsumeInfo* info,
                                  bool discontinuity) {
    if (target_ != nullptr) {
        return target_->OnData(position, data, size, info, discontinuity);
    }
    if (info == nullptr) {
        return false;
    }
    if (info->remaining <= 0 || size <= 0) {
        // Unbounded (its end unknown without the placeholder) or nothing left.
        info->consumed = 0;
        info->remaining = 0;
        info->payloadConsumer = nullptr;
        return true;
    }
    // With 500 remaining, a piece of 188 is taken whole and leaves 312. A following piece of 400
    // gives up only 312, the consumer is cleared, and the last 88 bytes are left to the loop.
    const int32_t taken = std::min(info->remaining, size);
    info->consumed = taken;
    info->remaining -= taken;
    if (info->remaining == 0) {
        info->payloadConsumer = nullptr;
    }
    return true;
}

bool DetectorPayloadRelay::OnLastData(uint64_t position, const uint8_t* data, int32_t size, ConsumeInfo* info,
                                      bool discontinuity) {
    if (target_ != nullptr) {
        return target_->OnLastData(position, data, size, info, discontinuity);
    }
    return OnData(position, data, size, info, discontinuity);
}

}  // namespace SPL
