#pragma once
// Collects, by stream id and substream id, the payload that the elementary
// streams of a program stream, MPEG-1 system stream or PVA container
// announce (streams added later included), less the first bytes of each
// packet that ffmpeg does not extract either (the 4-byte header of a
// private-stream-1 substream; ffmpeg keeps the 3-byte DVD LPCM header after
// it), so that it compares with NAME.streams.txt.

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "parser/framework/BaseEvent.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/StreamStateHelper.h"

namespace ContainerTest {

using PayloadKey = std::pair<uint8_t, uint8_t>;

template <typename Container, typename ES>
class PayloadCollector : public SPL::BaseNotify {
public:
    // addedState: the container's state for a stream added.
    PayloadCollector(Container& container, uint32_t addedState) : container_(container), addedState_(addedState) {}

    void OnEvent(SPL::StreamStateHelper* helper) override {
        if (helper == static_cast<SPL::StreamStateHelper*>(&container_)) {
            if (container_.GetState() == addedState_ && container_.GetCurrentStream() != nullptr) {
                container_.GetCurrentStream()->AddListener(this);
            }
            return;
        }
        auto* stream = dynamic_cast<ES*>(helper);
        if (stream == nullptr || stream->GetEvent() == nullptr) {
            unexpected += 1;
            return;
        }
        const SPL::BaseEvent* event = stream->GetEvent();
        const SPL::StreamIdentifier& id = stream->GetStreamId();
        if (event != &stream->GetPayloadEvent()) {
            owed_[stream] = id.IsPrivateStream1() ? 4 : 0;
            return;
        }
        const uint32_t skip = std::min(owed_[stream], event->GetSize());
        owed_[stream] -= skip;
        std::vector<uint8_t>& out = payloads[PayloadKey(id.streamId, id.substreamId)];
        out.insert(out.end(), event->GetData() + skip, event->GetData() + event->GetSize());
    }

    // Listens to the container and to every stream it has now.
    void Attach() {
        container_.AddListener(this);
        for (const auto& entry : container_.GetStreams()) entry.second->AddListener(this);
    }
    void Detach() {
        container_.RemoveListener(this);
        for (const auto& entry : container_.GetStreams()) entry.second->RemoveListener(this);
    }

    std::map<PayloadKey, std::vector<uint8_t>> payloads;
    // Notifications from a stream that is not an ES or has no event.
    int unexpected = 0;

private:
    Container& container_;
    uint32_t addedState_;
    std::map<const ES*, uint32_t> owed_;
};

}  // namespace ContainerTest
