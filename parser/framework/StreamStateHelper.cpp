#include "parser/framework/StreamStateHelper.h"

#include "parser/framework/BaseNotify.h"

#include <algorithm>

namespace SPL {

void StreamStateHelper::AddListener(BaseNotify* listener) {
    if (listener != nullptr && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

void StreamStateHelper::RemoveListener(BaseNotify* listener) {
    const auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end()) {
        listeners_.erase(it);
    }
}

void StreamStateHelper::NotifyEach() {
    // By index: a listener that changes the list must not invalidate the walk.
    for (size_t i = 0; i < listeners_.size(); ++i) {
        listeners_[i]->OnEvent(this);
    }
}

}  // namespace SPL
