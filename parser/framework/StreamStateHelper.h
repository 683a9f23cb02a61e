#pragma once
// The listeners of one stream, told synchronously of each state change.

#include <vector>

namespace SPL {

class BaseNotify;

class StreamStateHelper {
public:
    StreamStateHelper() = default;
    StreamStateHelper(const StreamStateHelper&) = default;
    StreamStateHelper& operator=(const StreamStateHelper&) = default;
    virtual ~StreamStateHelper() = default;

    // Appends unless already present; the listener is not owned.
    virtual void AddListener(BaseNotify* listener);
    // Removes the first equal entry, if any.
    virtual void RemoveListener(BaseNotify* listener);

    // Calls every listener with this helper, in order of addition. A listener
    // may add or remove listeners while it is called.
    void NotifyListeners() {
        if (!listeners_.empty()) {
            NotifyEach();
        }
    }

    const std::vector<BaseNotify*>& GetListeners() const { return listeners_; }

private:
    void NotifyEach();

    std::vector<BaseNotify*> listeners_;
};

}  // namespace SPL
