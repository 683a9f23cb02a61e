#pragma once
// A transport stream whose PID streams record what they are handed, a
// packet builder with adaptation-field flags, and a driver that runs bytes
// through the transport-stream parse loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "parser/containers/ts/TSStreamPIDBase.h"
#include "parser/containers/ts/TSTransportStream.h"
#include "parser/containers/ts/TSTransportStreamParser.h"
#include "parser/containers/ts/TSTransportStreamParserConsumer.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/BaseRelation.h"
#include "parser/framework/ParserProcessor.h"
#include "tests/parser/containers/ts/TSTestSupport.h"

namespace TSTest {

// One call a PID stream received.
struct PIDCall {
    enum Kind { Packet, Payload, Start, Continue } kind;
    uint64_t position;
    uint32_t size;
    bool discontinuity;
    bool unitStartOrRandomAccess;  // payload_unit_start for Packet/Payload, random access for Start
    Bytes bytes;                   // the payload handed (Start, Continue)
};

// Records every call; DetectAll answers detectAnswer.
class RecordingPIDStream : public SPL::BaseRelation, public SPL_TS::TSStreamPIDBase {
public:
    RecordingPIDStream(uint16_t pid, uint16_t program, uint8_t streamType, uint32_t kind)
        : SPL_TS::TSStreamPIDBase(pid, program, streamType, kind) {}

    bool OnTSPacket(uint64_t position, const uint8_t* data, uint32_t size, bool unitStart) override;
    bool OnTSPayload(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity,
                     bool unitStart) override;
    bool OnPESContinue(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity) override;
    bool OnPESStart(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity,
                    bool randomAccess) override;
    bool DetectAll(bool final) override {
        ++detectCalls;
        return final ? detectAnswerFinal : detectAnswer;
    }
    void CreateDetectedStreams() override { ++createCalls; }
    void Reset() override { ++resetCalls; }
    void Close() override { ++closeCalls; }

    std::vector<PIDCall> calls;
    // Calls of one kind.
    std::vector<PIDCall> Of(PIDCall::Kind kind) const;
    bool detectAnswer = true;
    bool detectAnswerFinal = true;
    int detectCalls = 0, createCalls = 0, resetCalls = 0, closeCalls = 0;
};

// A transport stream that builds recording PID streams and records its
// PCRs; refuseCreation makes CreatePIDStream fail.
class RecordingTransportStream : public SPL_TS::TSTransportStream {
public:
    SPL_TS::TSStreamPIDBase* CreatePIDStream(uint16_t pid, uint16_t program, uint8_t streamType,
                                             uint32_t kind) override;
    void OnPCR(uint64_t pcr) override { pcrs.push_back(pcr); }
    uint8_t MapStreamType(uint8_t streamType, uint16_t pid) override;

    RecordingPIDStream* Recorder(uint16_t pid) const;

    std::vector<uint64_t> pcrs;
    std::vector<uint16_t> created;  // PIDs in order of creation
    bool refuseCreation = false;
    // stream_type replacements by PID.
    std::function<uint8_t(uint8_t, uint16_t)> mapStreamType;
};

// Records every state the transport stream tells, with what it carries.
class TransportStateRecorder : public SPL::BaseNotify {
public:
    struct Entry {
        SPL_TS::E_TransportStreamState state;
        uint16_t pid;      // state 0: the packet's PID; state 4: the new stream's
        uint16_t program;  // state 6: the PMT's program_number
        bool eventSet;
    };
    void OnEvent(SPL::StreamStateHelper* source) override;
    std::vector<Entry> entries;
    std::vector<SPL_TS::E_TransportStreamState> States() const;
};

// A 188-byte packet. With field set an adaptation field is laid out: its
// flags byte, a PCR when pcr is given, then stuffing of stuffing bytes;
// the payload follows and the rest of the packet is 0xFF (payload) or the
// field is stretched to fill it (no payload).
struct PacketSpec {
    uint16_t pid = 0x100;
    bool unitStart = false;
    uint8_t counter = 0;
    bool payload = true;
    bool field = false;
    uint8_t flags = 0;
    std::optional<uint64_t> pcrBase;
    uint16_t pcrExtension = 0;
    Bytes data;  // payload bytes
};
Bytes BuildPacket(const PacketSpec& spec);

// The PES packet in 188-byte packets on pid: the first a unit start, the
// last filled up with adaptation-field stuffing so that the PES packet ends
// with it. firstField: the length of an adaptation field in the first
// packet (-1: none). counter is the next continuity counter, advanced.
std::vector<Bytes> PacketizePES(uint16_t pid, const Bytes& pes, uint8_t& counter, int firstField = -1);

// The section in packets on pid, counters starting at counter.
std::vector<Bytes> SectionPackets(uint16_t pid, const Bytes& section, uint8_t counter = 0);

using TSLoop = SPL::ParserProcessor<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer,
                                    RecordingTransportStream>;

// Presents a source to a transport-stream parse loop in pieces of piece
// bytes by the loop's rules, the last one as the end of input.
template <typename Loop>
void FeedLoop(Loop& loop, const Bytes& data, size_t piece = size_t{1} << 30);

// The packets laid one after another (188 bytes each), as one source.
Bytes Concat(const std::vector<Bytes>& packets);

}  // namespace TSTest

#include "tests/parser/containers/ts/TransportStreamTestSupport.inl"
