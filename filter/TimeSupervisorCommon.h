#pragma once
// Makes every delivered stream's start times continuous: one offset per
// stream, chosen at jumps (start, splices, clock wraps, seeks), shared by the
// streams of a program, and set from navigation's forced mapping after a
// seek. Output time = input time - offset (100 ns).
//
// Streams are found by their key (the output pin that delivers them) and
// created on their first timed record. No lock of its own: it is used on the
// parsing thread, and reset or cleared while no parse runs.

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "filter/TimeSupervisorProgram.h"

namespace DMX {

class TimeSupervisorCommon {
public:
    using ProgramList = std::list<std::unique_ptr<TimeSupervisorProgram>>;

    // tolerance points at the "PTS jump threshold" setting (read at each use).
    explicit TimeSupervisorCommon(const int64_t* tolerance);
    virtual ~TimeSupervisorCommon() = default;

    // The output time of input time t of the stream delivered by key;
    // reference is the adapter's duration clock or INT64_MAX. INT64_MAX when
    // the stream could not be added.
    int64_t Process(const SPL::StreamIdentifier& identifier, int64_t t, int64_t reference, const void* key);
    // E_FAIL when a program cannot be made; otherwise the program's result.
    HRESULT AddStream(const SPL::StreamIdentifier& identifier, const void* key);
    // The stream's next input near forcedInput maps onto forcedOutput
    // (TimeSupervisorStream::kForceAnyInput: any input, onto -forcedOutput).
    // A stream not yet supervised keeps it for its first timed record
    // (S_FALSE): a seek before the first playback still maps every stream.
    HRESULT ForceMapping(const SPL::StreamIdentifier& identifier, int64_t forcedInput, int64_t forcedOutput);
    // Every stream back to its first-record state, kept mappings dropped;
    // programs and streams kept.
    void Reset();
    // Forgets every program and stream.
    void Clear();

    const ProgramList& Programs() const { return programs_; }
    TimeSupervisorStream* FindStream(const SPL::StreamIdentifier& identifier) const;

private:
    TimeSupervisorProgram* FindProgramByKey(const void* key) const;
    TimeSupervisorProgram* FindProgram(uint32_t programNumber) const;

    // A kept mapping goes to its stream when the stream's first record comes.
    void ApplyKept(const SPL::StreamIdentifier& identifier);

    struct KeptMapping {
        SPL::StreamIdentifier identifier;
        int64_t input;
        int64_t output;
    };

    ProgramList programs_;
    std::vector<KeptMapping> kept_;
    const int64_t* tolerance_;
};

}  // namespace DMX
