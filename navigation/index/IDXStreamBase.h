#pragma once
// The index builder of a stream: a subscriber of the navigation parser that
// collects one entry per picture or frame during an indexing pass. This base
// makes no entries; the codec kinds override the header callbacks of their
// stream.

#include "navigation/NavParserNotify.h"

#include <cstdint>

namespace DMX {

class IDXStreamBase : public NavParserNotify {
public:
    explicit IDXStreamBase(const SPL::StreamIdentifier& streamId) : NavParserNotify(streamId) {}

    // The end of an indexing pass.
    virtual void EndOfData() {}
    virtual int32_t GetEntryCount() const { return 0; }

    uint32_t GetProgram() const { return GetStreamId().program; }
    uint8_t GetStreamIdByte() const { return GetStreamId().streamId; }
    uint8_t GetSubStreamId() const { return GetStreamId().substreamId; }
    uint32_t GetPID() const { return GetStreamId().pid; }
};

}  // namespace DMX
