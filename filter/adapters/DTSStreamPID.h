#pragma once
// The filter's stream of one elementary PID: the PID's transport payloads
// become PES packets again (a header cut by the end of its transport packet
// is completed from the packets that follow) and go to the PID's program
// stream, whose placeholders detect each PES stream and whose adapters
// deliver it.
//
// A pin connected as MPEG-2 PES gets the bytes of a cut header where they
// lie in the input, as they arrive, never from the completion copy: every
// sample points into an input buffer.
//
// Runs on the data parser's thread, under its lock.

#include <cstdint>

#include "filter/adapters/DTSProgramStream.h"
#include "parser/containers/ts/TSStreamPID.h"

namespace DMX {

class DataDispatcher;
class DPSPESStream;

class DTSStreamPID : public SPL_TS::TSStreamPIDOver<DTSProgramStream> {
public:
    // handler: where the PID's streams are bound to pins (not owned).
    DTSStreamPID(DataDispatcher* handler, uint16_t pid, uint16_t programNumber, uint8_t streamType,
                 uint32_t streamKind);

    // A new PES packet, or none after a reset: no header is held.
    bool OnPESStart(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity,
                    bool randomAccess) override;
    void Reset() override;

    DataDispatcher* GetHandler() const { return handler_; }

protected:
    void OnHeaderPieceHeld(uint64_t position, const uint8_t* data, uint32_t size) override;
    void OnHeaderCompleted(const SPL_PS::PSPesPacket& header) override;

private:
    // The adapter of the PES stream with this stream_id (the current stream
    // when the id is not known yet), or null.
    DPSPESStream* AdapterOf(const uint8_t* header, uint32_t size);

    DataDispatcher* const handler_;
    // The adapter the held pieces of the cut header went to.
    DPSPESStream* pieceTarget_ = nullptr;
    bool holding_ = false;
};

}  // namespace DMX
