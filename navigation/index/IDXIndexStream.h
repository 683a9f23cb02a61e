#pragma once
// The index of one stream as its readers (the index seek, the file writer)
// see it: its entries and the stream it belongs to.

#include "navigation/index/UnitEntry.h"

#include <cstdint>

namespace DMX {

class IDXIndexStream {
public:
    virtual ~IDXIndexStream() = default;
    // Free for the implementation; nothing reads it.
    virtual uint32_t GetAttributes() const { return 0; }
    virtual int32_t GetEntryCount() const = 0;
    // Null when index is negative or not below the count.
    virtual const IDXIndexEntry* GetEntry(int32_t index) const = 0;
    virtual uint32_t GetProgram() const = 0;
    virtual uint8_t GetStreamIdByte() const = 0;
    virtual uint8_t GetSubStreamId() const = 0;
    virtual uint32_t GetPID() const = 0;
};

}  // namespace DMX
