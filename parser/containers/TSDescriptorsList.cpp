/*
 * Splits a block of back-to-back descriptors into owned copies kept in arrival order, and answers
 * queries by scanning that list from the front. Order matters: the lookup by tag and the stream
 * kind both take the first match, and writing replays the same order. FindFirst returns a pointer
 * into the vector, so a later append or clear can leave it dangling.
 */
#include "parser/containers/TSDescriptorsList.h"

namespace SPL {

bool TSDescriptorsList::AppendLoop(const uint8_t* data, uint32_t size) {
    if (data == nullptr) {
        return size == 0;
    }
    uint32_t offset = 0;
    while (offset < size) {
        const uint32_t left = size - offset;
        if (left < 2) {
            return false;
        }
        // The length byte counts the body alone, so 2 is added for the tag and length bytes: a
        // length of 4 makes a 6-byte descriptor. Descriptors appended before a failure stay in the
        // list.
        const uint32_t descriptorSize = 2u + data[offset + 1];
        if (descriptorSize > left) {
            return false;
        }
        Append(TSDescriptorBase(data + offset, descriptorSize, true));
        offset += descriptorSize;
    }
    return true;
}

uint32_t TSDescriptorsList::GetTotalSize() const {
    uint32_t total = 0;
    for (const TSDescriptorBase& d : descriptors) {
        total += d.GetSize();
    }
    return total;
}

uint32_t TSDescriptorsList::GetStreamKind() const {
    for (const TSDescriptorBase& d : descriptors) {
        if (d.GetStreamKind() != 0) {
            return d.GetStreamKind();
        }
    }
    return 0;
}

bool TSDescriptorsList::Contains(uint8_t tag) const { return FindFirst(tag) != nullptr; }

const TSDescriptorBase* TSDescriptorsList::FindFirst(uint8_t tag) const {
    for (const TSDescriptorBase& d : descriptors) {
        if (d.GetTag() == tag) {
            return &d;
        }
    }
    return nullptr;
}

bool TSDescriptorsList::Find(uint8_t tag, TSDescriptorBase* out) const {
    const TSDescriptorBase* found = FindFirst(tag);
    if (found == nullptr || out == nullptr) {
        return false;
    }
    *out = *found;
    return true;
}

void TSDescriptorsList::Write(BitstreamWriter& writer) const {
    for (const TSDescriptorBase& d : descriptors) {
        d.Write(writer);
    }
}

}  // namespace SPL
