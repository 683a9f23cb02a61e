#pragma once
// The stream of a framed audio format: one typed handler for its frame
// header events, which notifies the state listeners and consumes the whole
// frame, so the parse loop jumps from frame to frame and never looks for a
// sync inside one. Hdr has GetFrameBytes (the frame's byte count); kState is
// the state value reported for a frame.
//
// A frame that runs past the bytes the loop holds is also announced as
// pending payload: the in-place loop skips the rest through the consumed
// count, the plain loop (which drops only what its input holds) hands the
// rest back through OnData, which takes it unseen.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/ConsumeInfo.h"
#include "parser/framework/StreamIdentifier.h"
#include "parser/framework/StreamState.h"

namespace SPL {

template <typename Hdr, typename E, E kState>
class FrameStream : public BaseStream, public BaseEventConsumer, public StreamState<E> {
public:
    using Event = BaseEventParser<Hdr>;

    FrameStream() = default;
    explicit FrameStream(const StreamIdentifier& identifier) : BaseStream(identifier, nullptr) {}

    // The frame handler, by the event's kind; other events: false.
    bool OnEvent(BaseEvent* event, ConsumeInfo* info) override {
        auto* frame = SPL::EventAs<Event>(event);
        return frame != nullptr && OnFrameHeader(frame, info);
    }

    // Records the event with the frame state, notifies the listeners and
    // consumes the frame.
    virtual bool OnFrameHeader(Event* event, ConsumeInfo* info) {
        this->NotifyState(kState, event);
        const int32_t bytes = static_cast<int32_t>(
            std::min<uint32_t>(event->GetHeader()->GetFrameBytes(), std::numeric_limits<int32_t>::max()));
        const int64_t available = event->GetSize();
        info->consumed = bytes;
        info->remaining = bytes > available ? static_cast<int32_t>(bytes - available) : 0;
        info->payloadConsumer = info->remaining > 0 ? this : nullptr;
        return true;
    }

    // The rest of a frame that ran past an earlier input: taken unseen. A
    // discontinuous input does not hold that rest; it is scanned instead.
    bool OnData(uint64_t, const uint8_t*, int32_t size, ConsumeInfo* info, bool discontinuity) override {
        if (discontinuity) {
            info->consumed = 0;
            info->remaining = 0;
            info->payloadConsumer = nullptr;
            return true;
        }
        const int32_t taken = std::clamp(info->remaining, 0, std::max(size, 0));
        info->consumed = taken;
        info->remaining -= taken;
        if (info->remaining <= 0) {
            info->remaining = 0;
            info->payloadConsumer = nullptr;
        }
        return true;
    }

    void Reset() override {}
};

}  // namespace SPL
