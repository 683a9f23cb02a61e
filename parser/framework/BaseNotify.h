#pragma once
// A listener to a stream's state changes. Listeners are never owned through
// this interface, so it has no public destructor.

namespace SPL {

class StreamStateHelper;

class BaseNotify {
public:
    // source is the state part of the stream that changed; cast it to the
    // stream class expected (run-time check) to read the state and its event.
    virtual void OnEvent(StreamStateHelper* source) = 0;

protected:
    BaseNotify() = default;
    BaseNotify(const BaseNotify&) = default;
    BaseNotify& operator=(const BaseNotify&) = default;
    ~BaseNotify() = default;
};

}  // namespace SPL
