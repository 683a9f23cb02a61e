#pragma once
// The supervised streams of one program, in order of their first record.
// After every record the program aligns its streams on one offset (Sync),
// so the audio and video of a program stay together across jumps.

#include <cstdint>
#include <list>
#include <memory>

#include "filter/TimeSupervisorStream.h"
#include "platform/Platform.h"

namespace DMX {

class TimeSupervisorProgram {
public:
    using StreamList = std::list<std::unique_ptr<TimeSupervisorStream>>;

    TimeSupervisorProgram(uint32_t programNumber, const int64_t* tolerance);
    virtual ~TimeSupervisorProgram() = default;

    // S_FALSE when a stream with an equal identifier exists; E_OUTOFMEMORY.
    HRESULT AddStream(const SPL::StreamIdentifier& identifier, const void* key);
    // The output time of the stream delivered by key (added on demand);
    // INT64_MAX when it cannot be added.
    int64_t Process(const SPL::StreamIdentifier& identifier, int64_t t, int64_t reference, const void* key);
    // Gives the streams close to the program's reference stream its offset.
    // S_OK when aligned, S_FALSE when no reference stream was found.
    HRESULT Sync();
    void Reset();

    TimeSupervisorStream* FindByKey(const void* key) const;
    TimeSupervisorStream* FindByIdentifier(const SPL::StreamIdentifier& identifier) const;
    uint32_t GetProgramNumber() const { return programNumber_; }
    const StreamList& Streams() const { return streams_; }

private:
    const TimeSupervisorStream* FindReference(int64_t latest) const;

    StreamList streams_;
    uint32_t programNumber_;
    const int64_t* tolerance_;
};

}  // namespace DMX
