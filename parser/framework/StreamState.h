#pragma once
// The state part of a stream class: its current state (the class's own
// enumeration) and the event that state refers to. The owning stream writes
// both, then notifies its listeners, and only then goes on.

#include "parser/framework/StreamStateHelper.h"

namespace SPL {

class BaseEvent;

template <typename E>
class StreamState : public StreamStateHelper {
public:
    using State = E;

    E GetState() const { return state_; }
    // The object the state refers to, as a rule the event just handled; null
    // for states without one.
    const BaseEvent* GetEvent() const { return event_; }

    void SetState(E state, const BaseEvent* event) {
        state_ = state;
        event_ = event;
    }
    // SetState, then NotifyListeners.
    void NotifyState(E state, const BaseEvent* event) {
        SetState(state, event);
        NotifyListeners();
    }

private:
    const BaseEvent* event_ = nullptr;
    E state_ = E{};
};

}  // namespace SPL
