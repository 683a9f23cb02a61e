/*
 * Stores a table entry's descriptor loop both as raw bytes and as a parsed list, beside a list of
 * added descriptors and some extra bytes. SetDescriptorBytes resets the entry before storing and
 * parsing a loop, so extra bytes and added descriptors must be set after it. Assign follows that
 * same order when it copies an entry.
 */
#include "parser/containers/ts/TSTableEntry.h"

#include "parser/framework/BitstreamWriter.h"

namespace SPL_TS {

TSTableEntry::TSTableEntry(const TSTableEntry& other) : SPL::BaseHeaderSimple(other) { TSTableEntry::Assign(other); }

TSTableEntry& TSTableEntry::operator=(const TSTableEntry& other) {
    if (this != &other) {
        SPL::BaseHeaderSimple::operator=(other);
        TSTableEntry::Assign(other);
    }
    return *this;
}

void TSTableEntry::Reset() {
    SPL::BaseHeaderSimple::Reset();
    rawDescriptors.clear();
    extra.clear();
    descriptors.Clear();
    addedDescriptors.Clear();
}

void TSTableEntry::Assign(const TSTableEntry& other) {
    if (this == &other) {
        return;
    }
    Reset();
    if (!other.rawDescriptors.empty()) {
        SetDescriptorBytes(other.rawDescriptors.data(), other.GetDescriptorBytesSize());
    } else {
        descriptors = other.descriptors;
        addedDescriptors = other.addedDescriptors;
    }
    // After the descriptor bytes, whose setting resets the entry.
    extra = other.extra;
    SetValid(other.IsValid());
}

void TSTableEntry::WriteExtra(SPL::BitstreamWriter& writer) const {
    if (!extra.empty()) {
        writer.PutBytes(extra.data(), static_cast<int32_t>(extra.size()));
    }
}

// Counts the stored raw bytes, not the lists, so AddDescriptor does not change this result.
uint32_t TSTableEntry::GetSize() const { return GetDescriptorBytesSize() + GetExtraBytesSize(); }

void TSTableEntry::SetDescriptorBytes(const uint8_t* data, uint32_t length) {
    // This empties rawDescriptors before data is read, so data must not point into this entry's
    // own bytes. A null or empty loop leaves the entry with no descriptors.
    Reset();
    if (data != nullptr && length != 0) {
        rawDescriptors.assign(data, data + length);
    }
    ParseDescriptors();
}

void TSTableEntry::ParseDescriptors() {
    // The list is rebuilt from the raw bytes alone: descriptors appended to it through
    // AddDescriptor are lost, while the added list is untouched.
    descriptors.Clear();
    if (!rawDescriptors.empty()) {
        descriptors.AppendLoop(rawDescriptors.data(), GetDescriptorBytesSize());
    }
}

void TSTableEntry::SetExtraBytes(const uint8_t* data, uint32_t length) {
    extra.clear();
    if (data != nullptr && length != 0) {
        extra.assign(data, data + length);
    }
}

void TSTableEntry::AddDescriptor(const SPL::TSDescriptorBase& descriptor, bool toAddedList) {
    (toAddedList ? addedDescriptors : descriptors).Append(descriptor);
}

}  // namespace SPL_TS
