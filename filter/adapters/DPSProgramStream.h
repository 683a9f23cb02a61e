#pragma once
// The filter's program stream: records the system clock at the lowest and at
// the highest byte position of a pack header seen, whatever the reading
// order, for the registry's multiplex bit rate.
//
// Runs on the data parser's thread, under its lock.

#include "parser/containers/ps/PSProgramStream.h"
#include "parser/framework/PairTimePosition.h"

namespace DMX {

class DPSProgramStream : public SPL_PS::PSProgramStream {
public:
    bool OnPackHeader(SPL_PS::PackHeaderEvent* event) override;

    // (byte position, SCR in 100 ns); unset until a pack header was seen.
    const SPL::PairTimePosition& GetFirstClockSample() const { return firstClock_; }
    const SPL::PairTimePosition& GetLastClockSample() const { return lastClock_; }

private:
    SPL::PairTimePosition firstClock_;
    SPL::PairTimePosition lastClock_;
};

}  // namespace DMX
