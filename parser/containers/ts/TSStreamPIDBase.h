#pragma once
// What the transport stream asks of the stream of one elementary PID: every
// packet and payload of the PID, the payloads again split at PES packet
// starts, detection of what the PID carries and the end of the data. The
// library's PID streams parse the PES packets with the program-stream code;
// the demultiplexer's own implement the same interface over its adapters.

#include <cstdint>

#include "parser/framework/StreamIdentifier.h"

namespace SPL_TS {

class TSStreamPIDBase {
public:
    TSStreamPIDBase(uint16_t pid, uint16_t programNumber, uint8_t streamType, uint32_t streamKind)
        : pid_(pid), programNumber_(programNumber), streamType_(streamType), streamKind_(streamKind) {}
    TSStreamPIDBase(const TSStreamPIDBase&) = delete;
    TSStreamPIDBase& operator=(const TSStreamPIDBase&) = delete;
    virtual ~TSStreamPIDBase() = default;

    // Every packet of the PID, from its sync byte.
    virtual bool OnTSPacket(uint64_t position, const uint8_t* data, uint32_t size, bool payloadUnitStart);
    // Every payload of the PID, as it lies behind the packet header.
    virtual bool OnTSPayload(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity,
                             bool payloadUnitStart);
    // Payload that continues the current PES packet.
    virtual bool OnPESContinue(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity) = 0;
    // Payload that begins a PES packet.
    virtual bool OnPESStart(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity,
                            bool randomAccess) = 0;
    // True when what the PID carries is known (with final: as far as it will
    // be known).
    virtual bool DetectAll(bool final) = 0;
    // Replaces detection placeholders by the streams of what they found.
    virtual void CreateDetectedStreams() = 0;
    // Keeps the identifier's PID and program, the stream_type and the kind.
    virtual void SetStreamInfo(const SPL::StreamIdentifier& identifier, uint8_t streamType, uint32_t streamKind);
    // Forgets partial data (after a seek); the streams stay.
    virtual void Reset() = 0;
    // End of data.
    virtual void Close();

    // False for a stream whose OnTSPacket and OnTSPayload are the defaults
    // and final: the transport stream then spares itself both calls.
    bool TakesPacketCalls() const { return takesPacketCalls_; }

    uint16_t GetPID() const { return pid_; }
    uint16_t GetProgramNumber() const { return programNumber_; }
    uint8_t GetStreamType() const { return streamType_; }
    uint32_t GetStreamKind() const { return streamKind_; }

protected:
    // For a class that makes OnTSPacket and OnTSPayload final defaults.
    void DeclinePacketCalls() { takesPacketCalls_ = false; }

private:
    uint16_t pid_;
    uint16_t programNumber_;
    uint8_t streamType_;
    uint32_t streamKind_;
    bool takesPacketCalls_ = true;
};

}  // namespace SPL_TS
