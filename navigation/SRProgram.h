#pragma once
// One program of the registry: its streams in order of addition (owned), its
// start time and the earliest and latest clock samples of its container.

#include "parser/framework/PairTimePosition.h"
#include "parser/framework/StreamIdentifier.h"

#include <cstdint>
#include <limits>
#include <list>

namespace DMX {

class SRRoot;
class SRStream;

class SRProgram : public std::list<SRStream*> {
public:
    static constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

    SRProgram(uint32_t number, SRRoot* root) : number(number), root_(root) {}
    SRProgram(const SRProgram&) = delete;
    SRProgram& operator=(const SRProgram&) = delete;
    // Deletes every stream.
    virtual ~SRProgram();

    // Takes ownership: the stream's program becomes this one.
    void AddStream(SRStream* stream);
    // The first stream whose identifier equals streamId (the stored one's
    // mode decides), or null.
    SRStream* FindStream(const SPL::StreamIdentifier& streamId) const;
    void GetStreams(std::list<SRStream*>& out) const { out = *this; }
    // Start time := the latest first time among the streams (kNone if none).
    void UpdateStartTime();

    SRRoot* GetRoot() const { return root_; }

    uint32_t number;
    int64_t startTime = kNone;
    // (byte position, time) of the container's earliest and latest clock
    // references, set by the data parser's initial pass.
    SPL::PairTimePosition firstClockSample;
    SPL::PairTimePosition lastClockSample;

private:
    SRRoot* root_;
};

}  // namespace DMX
