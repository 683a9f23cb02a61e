#pragma once
// Test doubles of the framework's neighbours: a listener that records every
// notification it gets and a stream that records what a parse loop hands it
// and answers as a test scripts it.

#include "parser/framework/BaseEvent.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/StreamState.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace FrameworkTest {

enum E_RecordingState : uint32_t {
    RecordingState_Event = 0,
    RecordingState_Data = 1,
};

// How a scripted handler fills the consume record. remaining and
// payloadConsumer are written only when setPending is true, as a real handler
// may leave them alone.
struct Answer {
    int32_t consumed = 0;
    bool setPending = false;
    int32_t remaining = 0;
    SPL::BaseEventConsumer* payloadConsumer = nullptr;
    bool result = true;
};

struct Call {
    enum Kind { Event, Data, Unparsed };
    Kind kind;
    uint64_t position;
    const uint8_t* data;
    int64_t size;
    bool discontinuity;
};

class RecordingStream : public SPL::BaseStream,
                        public SPL::BaseEventConsumer,
                        public SPL::StreamState<E_RecordingState> {
public:
    RecordingStream() = default;
    explicit RecordingStream(const SPL::StreamIdentifier& id) : SPL::BaseStream(id, nullptr) {}
    explicit RecordingStream(int* destroyed) : destroyed_(destroyed) {}
    ~RecordingStream() override {
        if (destroyed_ != nullptr) {
            ++*destroyed_;
        }
        if (order_ != nullptr) {
            order_->push_back(tag_);
        }
    }

    // Records the tag into order when destroyed.
    void TrackDestruction(std::vector<int>* order, int tag) {
        order_ = order;
        tag_ = tag;
    }

    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override {
        calls.push_back({Call::Event, event->GetPosition(), event->GetData(), event->GetSize(),
                         event->IsDiscontinuity()});
        NotifyState(RecordingState_Event, event);
        return Apply(eventAnswers, info);
    }

    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override {
        calls.push_back({Call::Data, position, data, size, discontinuity});
        NotifyState(RecordingState_Data, nullptr);
        return Apply(dataAnswers, info);
    }

    bool OnUnparsedData(uint64_t position, const uint8_t* data, int32_t size) override {
        calls.push_back({Call::Unparsed, position, data, size, false});
        return true;
    }

    void Reset() override { ++resets; }
    void Close() override { ++closes; }

    std::vector<Call> CallsOf(Call::Kind kind) const {
        std::vector<Call> out;
        for (const Call& call : calls) {
            if (call.kind == kind) {
                out.push_back(call);
            }
        }
        return out;
    }

    std::vector<Call> calls;
    std::deque<Answer> eventAnswers;  // one per OnEvent; consumed 0 when used up
    std::deque<Answer> dataAnswers;   // one per OnData; consumed 0 when used up
    int resets = 0;
    int closes = 0;

private:
    static bool Apply(std::deque<Answer>& answers, SPL::ConsumeInfo* info) {
        if (answers.empty()) {
            return true;
        }
        const Answer answer = answers.front();
        answers.pop_front();
        info->consumed = answer.consumed;
        if (answer.setPending) {
            info->remaining = answer.remaining;
            info->payloadConsumer = answer.payloadConsumer;
        }
        return answer.result;
    }

    int* destroyed_ = nullptr;
    std::vector<int>* order_ = nullptr;
    int tag_ = 0;
};

class RecordingListener : public SPL::BaseNotify {
public:
    struct Notification {
        SPL::StreamStateHelper* source;
        uint32_t state;
        const SPL::BaseEvent* event;
    };

    void OnEvent(SPL::StreamStateHelper* source) override {
        auto* stream = dynamic_cast<RecordingStream*>(source);
        notifications.push_back({source, stream != nullptr ? static_cast<uint32_t>(stream->GetState()) : ~0u,
                                 stream != nullptr ? stream->GetEvent() : nullptr});
    }

    std::vector<Notification> notifications;
};

// A pending-payload consumer that takes nothing and keeps waiting.
class RefusingConsumer : public SPL::BaseEventConsumer {
public:
    bool OnEvent(SPL::BaseEvent*, SPL::ConsumeInfo*) override { return false; }
    bool OnData(uint64_t, const uint8_t*, int32_t, SPL::ConsumeInfo* info, bool) override {
        ++dataCalls;
        info->consumed = 0;
        return false;
    }
    void Reset() override {}

    int dataCalls = 0;
};

}  // namespace FrameworkTest
