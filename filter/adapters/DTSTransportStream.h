#pragma once
// The filter's transport stream: the library's object, whose PID streams
// are the filter's (DTSStreamPID, or DTSStreamPIDSL for MPEG-4 SL PIDs), so
// that every elementary stream reaches a detector and then an adapter and
// its pin. It also keeps the PCR at the lowest and at the highest byte
// position seen, whatever the reading order, for the multiplex bit rate;
// replaces PMT stream_types by a table the data parser gives; and copies its
// PID streams into the navigation parser's transport stream.
//
// Without a handler no PID stream is made. Runs on the data parser's
// thread, under its lock.

#include <cstdint>
#include <map>

#include "parser/containers/ts/TSTransportStream.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/PairTimePosition.h"

namespace DMX {

class DataDispatcher;

class DTSTransportStream : public SPL_TS::TSTransportStream {
public:
    using StreamTypeMap = std::map<uint8_t, uint8_t>;

    // Set once, right after construction.
    void SetHandler(DataDispatcher* handler) { handler_ = handler; }
    DataDispatcher* GetHandler() const { return handler_; }
    // Replaces the table of stream_type replacements by a copy of table.
    void SetStreamTypeMap(const StreamTypeMap& table) { streamTypes_ = table; }

    // The PCR clock samples, then the library's handling.
    bool OnPacket(PacketEvent* event, SPL::ConsumeInfo* info) override;
    // Null without a handler. stream_type 0x12/0x13: an SL PID stream over
    // the ES descriptor its PMT entry names (null when there is none); else
    // a plain one. Adopted as a child, with its identifier and kinds set.
    SPL_TS::TSStreamPIDBase* CreatePIDStream(uint16_t pid, uint16_t programNumber, uint8_t streamType,
                                             uint32_t streamKind) override;
    // The table's replacement of stream_type (the PID plays no part).
    uint8_t MapStreamType(uint8_t streamType, uint16_t pid) override;

    // Gives target a library PID stream for each of this object's (SL ones
    // with a copy of their ES descriptor), with its program stream's known
    // streams copied and listener added to it, so a second loop over the
    // same source need not detect again. Stops at an allocation failure.
    void CreateStreams(SPL_TS::TSTransportStream& target, SPL::BaseNotify* listener);

    // (byte position, PCR in 100 ns); unset until a PCR was seen.
    const SPL::PairTimePosition& GetFirstClockSample() const { return firstClock_; }
    const SPL::PairTimePosition& GetLastClockSample() const { return lastClock_; }

private:
    SPL::PairTimePosition firstClock_;
    SPL::PairTimePosition lastClock_;
    DataDispatcher* handler_ = nullptr;
    StreamTypeMap streamTypes_;
};

}  // namespace DMX
