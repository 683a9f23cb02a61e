/*
 * Guards the owned entries with a mutex held for one list access at a time, not while entries are
 * matched or destroyed.
 */
#include "config/CValidValues.h"

namespace ModuleConfig {

CValidValues::~CValidValues() = default;

void CValidValues::Add(CParamLimit* entry) {
    // Ownership is taken first, so if push_back throws, the entry is freed here and the caller
    // must not delete it.
    std::unique_ptr<CParamLimit> owned(entry);
    std::lock_guard<std::mutex> guard(lock_);
    entries_.push_back(std::move(owned));
}

void CValidValues::Clear() {
    std::vector<std::unique_ptr<CParamLimit>> removed;
    {
        std::lock_guard<std::mutex> guard(lock_);
        removed.swap(entries_);
    }
}

size_t CValidValues::GetCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return entries_.size();
}

CParamLimit* CValidValues::GetAt(size_t index) const {
    std::lock_guard<std::mutex> guard(lock_);
    return index < entries_.size() ? entries_[index].get() : nullptr;
}

bool CValidValues::Contains(VARIANT* value) const {
    const size_t count = GetCount();
    for (size_t i = 0; i < count; ++i) {
        // Null when the list has shrunk since the count was read.
        CParamLimit* entry = GetAt(i);
        if (entry != nullptr && entry->Matches(value)) {
            return true;
        }
    }
    return false;
}

}  // namespace ModuleConfig
