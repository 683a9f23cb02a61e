#pragma once
// A listener bound to one stream of a known class: it hands that stream on
// typed, so the dump's handling of every payload piece tests no type, and
// keeps the record the stream's current packet goes to.
//
// The dump owns its taps and keeps them while its loop lives; a tap never
// leaves its stream's listeners, since streams may be released first.

#include "parser/framework/BaseNotify.h"
#include "parser/framework/StreamStateHelper.h"

#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace DmxDump {

class StreamRecord;

template <typename S>
class StreamTap : public SPL::BaseNotify {
public:
    using Handler = std::function<void(S&, StreamTap&)>;

    StreamTap(S* stream, const Handler* handler) : stream_(stream), handler_(handler) {}

    void OnEvent(SPL::StreamStateHelper* /*source*/) override { (*handler_)(*stream_, *this); }

    // The record of the stream's current packet; null when it is not recorded.
    StreamRecord* record = nullptr;

private:
    S* stream_;
    const Handler* handler_;
};

// The taps of one dump, all with one handler.
template <typename S>
class StreamTaps {
public:
    explicit StreamTaps(typename StreamTap<S>::Handler handler) : handler_(std::move(handler)) {}
    StreamTaps(const StreamTaps&) = delete;
    StreamTaps& operator=(const StreamTaps&) = delete;

    // Listens to the stream unless one of these taps does already.
    void Listen(S* stream) {
        if (stream == nullptr) {
            return;
        }
        for (const SPL::BaseNotify* listener : stream->GetListeners()) {
            if (mine_.count(listener) != 0) {
                return;
            }
        }
        taps_.push_back(std::make_unique<StreamTap<S>>(stream, &handler_));
        mine_.insert(taps_.back().get());
        stream->AddListener(taps_.back().get());
    }

private:
    typename StreamTap<S>::Handler handler_;
    std::vector<std::unique_ptr<StreamTap<S>>> taps_;
    std::unordered_set<const SPL::BaseNotify*> mine_;
};

}  // namespace DmxDump
