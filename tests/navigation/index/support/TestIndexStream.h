#pragma once
// An index stream over a plain vector of entries, for views and searches
// without a stream registry.

#include "navigation/index/IDXIndexStream.h"
#include "navigation/index/UnitEntry.h"

#include <cstdint>
#include <vector>

namespace TestSupport {

class TestIndexStream : public DMX::IDXIndexStream {
public:
    TestIndexStream() = default;
    explicit TestIndexStream(std::vector<DMX::UnitEntry> entries) : entries(std::move(entries)) {}

    // Entry k: time first + k * step, number k, position k * 188, type given.
    static TestIndexStream Regular(int32_t count, int64_t first, int64_t step) {
        TestIndexStream stream;
        stream.entries.reserve(static_cast<size_t>(count));
        for (int32_t k = 0; k < count; ++k) {
            stream.entries.emplace_back(first + k * step, DMX::TimeLine::kNone, static_cast<uint32_t>(k),
                                        int64_t{k} * 188);
        }
        return stream;
    }

    int32_t GetEntryCount() const override { return static_cast<int32_t>(entries.size()); }
    const DMX::IDXIndexEntry* GetEntry(int32_t index) const override {
        return index < 0 || index >= GetEntryCount() ? nullptr : &entries[static_cast<size_t>(index)];
    }
    uint32_t GetProgram() const override { return 1; }
    uint8_t GetStreamIdByte() const override { return 0xE0; }
    uint8_t GetSubStreamId() const override { return 0; }
    uint32_t GetPID() const override { return 0x100; }

    std::vector<DMX::UnitEntry> entries;
};

}  // namespace TestSupport
