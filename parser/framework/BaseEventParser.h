#pragma once
// An event that carries a parsed header. Its kind, one per header class, is
// how a stream tells events apart: EventAs<BaseEventParser<Hdr>>(event).

#include "parser/framework/BaseEvent.h"

#include <type_traits>

namespace SPL {

template <typename Hdr>
class BaseEventParser : public BaseEvent {
public:
    using Header = Hdr;

    // The kind of every event of this class.
    static EventKind Kind() { return &kTag; }

    BaseEventParser() : BaseEvent(Kind()) {}
    explicit BaseEventParser(Hdr* header) : BaseEvent(Kind()), header_(header) {}
    BaseEventParser(const BaseEventParser& other) : BaseEvent(other, Kind()), header_(other.header_) {}
    BaseEventParser& operator=(const BaseEventParser& other) {
        BaseEvent::operator=(other);
        header_ = other.header_;
        return *this;
    }

    // The header object, owned by the consumer that made the event; valid
    // until that consumer's next header of this kind or its Reset.
    Hdr* GetHeader() const { return header_; }
    void SetHeader(Hdr* header) { header_ = header; }

private:
    // One object per header class: its address is the kind.
    static constexpr char kTag = 0;

    Hdr* header_ = nullptr;
};

// The event as an Event (a BaseEventParser<Hdr>) when it is one, else null:
// the checked cast by kind that replaces a run-time type test in the loops.
template <typename Event>
Event* EventAs(BaseEvent* event) {
    static_assert(std::is_same_v<Event, BaseEventParser<typename Event::Header>>,
                  "events are told apart by their BaseEventParser class");
    return event != nullptr && event->GetKind() == Event::Kind() ? static_cast<Event*>(event) : nullptr;
}

template <typename Event>
const Event* EventAs(const BaseEvent* event) {
    return EventAs<Event>(const_cast<BaseEvent*>(event));
}

}  // namespace SPL
