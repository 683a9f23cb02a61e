#pragma once
// The valid values of one parameter: an ordered list of owned entries with
// its own lock. Searches fetch one entry per lock and test it outside, so a
// concurrent replacement of the list can interleave with them.

#include <memory>
#include <mutex>
#include <vector>

#include "config/CParamLimit.h"

namespace ModuleConfig {

class CValidValues {
public:
    CValidValues() = default;
    CValidValues(const CValidValues&) = delete;
    CValidValues& operator=(const CValidValues&) = delete;
    virtual ~CValidValues();

    // Appends; the list owns the entry.
    void Add(CParamLimit* entry);
    void Clear();
    size_t GetCount() const;
    // The entry at index, or null when index is not below the count.
    CParamLimit* GetAt(size_t index) const;
    // Whether any entry, from the first, matches (converting value in place).
    bool Contains(VARIANT* value) const;

private:
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<CParamLimit>> entries_;
};

}  // namespace ModuleConfig
