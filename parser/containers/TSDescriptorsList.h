#pragma once
// A descriptor loop: an ordered list of descriptors, each stored as a copy.

#include <cstdint>
#include <vector>

#include "parser/containers/TSDescriptorBase.h"

namespace SPL {

class BitstreamWriter;

class TSDescriptorsList {
public:
    TSDescriptorsList() = default;
    TSDescriptorsList(const TSDescriptorsList&) = default;
    TSDescriptorsList& operator=(const TSDescriptorsList&) = default;
    virtual ~TSDescriptorsList() = default;

    void Append(const TSDescriptorBase& descriptor) { descriptors.push_back(descriptor); }
    // Walks a descriptor loop of size bytes and appends an owned copy of each
    // descriptor that lies wholly inside it. A last descriptor whose length
    // byte runs past the end is dropped. True when the walk ends exactly at
    // size (a loop of 0 bytes included).
    bool AppendLoop(const uint8_t* data, uint32_t size);

    uint32_t GetCount() const { return static_cast<uint32_t>(descriptors.size()); }
    bool IsEmpty() const { return descriptors.empty(); }
    const TSDescriptorBase& Get(uint32_t index) const { return descriptors[index]; }
    std::vector<TSDescriptorBase>::const_iterator begin() const { return descriptors.begin(); }
    std::vector<TSDescriptorBase>::const_iterator end() const { return descriptors.end(); }

    // Sum of the descriptors' sizes in bytes.
    uint32_t GetTotalSize() const;
    // The kind of the first descriptor that implies one, else 0.
    uint32_t GetStreamKind() const;
    bool Contains(uint8_t tag) const;
    // The first descriptor with this tag, or null.
    const TSDescriptorBase* FindFirst(uint8_t tag) const;
    // Copies the first descriptor with this tag into out; false when there is
    // none or out is null.
    bool Find(uint8_t tag, TSDescriptorBase* out) const;

    void Clear() { descriptors.clear(); }
    // Every descriptor, in order.
    void Write(BitstreamWriter& writer) const;

private:
    std::vector<TSDescriptorBase> descriptors;
};

}  // namespace SPL
