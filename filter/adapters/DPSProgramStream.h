#pragma once
// The filter's program stream: gives each new stream id the filter's
// detector (whose handlers bind the stream to an output pin) once a handler
// is set, and records the system clock at the lowest and at the highest
// byte position of a pack header seen, whatever the reading order, for the
// registry's multiplex bit rate. The navigation copy is the library's
// CreateStreams.
//
// Runs on the data parser's thread, under its lock.

#include "parser/containers/ps/PSProgramStream.h"
#include "parser/framework/PairTimePosition.h"

namespace DMX {

class DataDispatcher;

class DPSProgramStream : public SPL_PS::PSProgramStream {
public:
    bool OnPackHeader(SPL_PS::PackHeaderEvent* event) override;
    // Null without a handler: no stream of this container gets a pin.
    SPL_PS::PSStreamDetector* CreateDetector(const SPL::StreamIdentifier& identifier, uint32_t kind) override;

    // Set once, after the parse loop is built.
    void SetHandler(DataDispatcher* handler) { handler_ = handler; }

    // (byte position, SCR in 100 ns); unset until a pack header was seen.
    const SPL::PairTimePosition& GetFirstClockSample() const { return firstClock_; }
    const SPL::PairTimePosition& GetLastClockSample() const { return lastClock_; }

private:
    SPL::PairTimePosition firstClock_;
    SPL::PairTimePosition lastClock_;
    DataDispatcher* handler_ = nullptr;
};

}  // namespace DMX
