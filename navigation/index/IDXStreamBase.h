#pragma once
// The index builder of a stream: a subscriber of the navigation parser that
// collects one entry per picture or frame during an indexing pass. This base
// makes no entries; the codec kinds override the header callbacks of their
// stream.

#include "navigation/NavParserNotify.h"
#include "navigation/index/IDXIndexStream.h"
#include "navigation/index/UnitEntry.h"

#include <cstdint>
#include <vector>

namespace DMX {

class IDXStreamBase : public NavParserNotify, public IDXIndexStream {
public:
    explicit IDXStreamBase(const SPL::StreamIdentifier& streamId) : NavParserNotify(streamId) {}

    // The end of an indexing pass.
    virtual void EndOfData() {}
    // Replaces the entries by a copy of entries (a loaded index).
    virtual void SetEntries(const std::vector<UnitEntry>& entries) { entries_ = entries; }
    virtual void ClearEntries() { entries_.clear(); }

    int32_t GetEntryCount() const override { return static_cast<int32_t>(entries_.size()); }
    const IDXIndexEntry* GetEntry(int32_t index) const override {
        return index < 0 || index >= GetEntryCount() ? nullptr : &entries_[static_cast<size_t>(index)];
    }
    uint32_t GetProgram() const override { return GetStreamId().program; }
    uint8_t GetStreamIdByte() const override { return GetStreamId().streamId; }
    uint8_t GetSubStreamId() const override { return GetStreamId().substreamId; }
    uint32_t GetPID() const override { return GetStreamId().pid; }

    std::vector<UnitEntry>& Entries() { return entries_; }
    const std::vector<UnitEntry>& Entries() const { return entries_; }

private:
    std::vector<UnitEntry> entries_;
};

}  // namespace DMX
