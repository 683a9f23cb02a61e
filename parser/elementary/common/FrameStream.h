#pragma once
// The stream of a framed audio format: one typed handler for its frame
// header events, which notifies the state listeners and consumes the whole
// frame, so the parse loop jumps from frame to frame. Payload and reset
// handlers do nothing. Hdr has GetFrameBytes (the frame's byte count);
// kState is the state value reported for a frame.

#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/ConsumeInfo.h"
#include "parser/framework/StreamIdentifier.h"
#include "parser/framework/StreamState.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

namespace SPL {

template <typename Hdr, typename E, E kState>
class FrameStream : public BaseStream, public BaseEventConsumer, public StreamState<E> {
public:
    using Event = BaseEventParser<Hdr>;

    FrameStream() = default;
    explicit FrameStream(const StreamIdentifier& identifier) : BaseStream(identifier, nullptr) {}

    // The frame handler, by run-time type of the event; other events: false.
    bool OnEvent(BaseEvent* event, ConsumeInfo* info) override {
        auto* frame = dynamic_cast<Event*>(event);
        return frame != nullptr && OnFrameHeader(frame, info);
    }

    // Records the event with the frame state, notifies the listeners and
    // consumes the frame.
    virtual bool OnFrameHeader(Event* event, ConsumeInfo* info) {
        this->NotifyState(kState, event);
        const uint32_t bytes = event->GetHeader()->GetFrameBytes();
        info->consumed = static_cast<int32_t>(std::min<uint32_t>(bytes, std::numeric_limits<int32_t>::max()));
        return true;
    }

    bool OnData(uint64_t, const uint8_t*, int32_t, ConsumeInfo*, bool) override { return true; }
    void Reset() override {}
};

}  // namespace SPL
