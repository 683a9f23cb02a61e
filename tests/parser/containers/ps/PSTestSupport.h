#pragma once
// Helpers of the program-stream and PES tests: builders of hand-made packets
// and headers, readers of the ffprobe oracles, a transport-packet walker, a
// listener that reassembles a PES stream's payload, and a small program
// stream container that routes PES packets by stream id to PES streams, so
// that real streams can be fed through a parse loop.

#include "parser/containers/ps/PSHdrSysPack.h"
#include "parser/containers/ps/PSMap.h"
#include "parser/containers/ps/PSPESStream.h"
#include "parser/containers/ps/PSPackHeader.h"
#include "parser/containers/ps/PSPesPacket.h"
#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/BaseParserConsumer.h"
#include "parser/framework/BaseParserSimple.h"
#include "parser/framework/BaseRelation.h"
#include "parser/framework/ParserProcessorBase.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace PSTest {

using Bytes = std::vector<uint8_t>;

// ---- builders ----

struct PesFields {
    uint8_t streamId = 0xE0;
    std::optional<uint64_t> pts;
    std::optional<uint64_t> dts;  // written only with a PTS
    Bytes payload;
    bool unbounded = false;        // PES_packet_length 0
    uint8_t stuffing = 0;          // 0xFF bytes after the time stamps
};
// A PES packet with the optional header ('10' marker bits, flags as given).
Bytes PesPacket(const PesFields& fields);
// A private_stream_2 or padding packet: 6-byte header and the payload.
Bytes PlainPesPacket(uint8_t streamId, const Bytes& payload);
// The 5 bytes of a PTS or DTS field with the given 4-bit prefix.
Bytes TimeStampField(uint8_t prefix, uint64_t value);

Bytes PackHeader(uint64_t scrBase, uint16_t scrExtension, uint32_t muxRate, uint8_t stuffing = 0);

struct PSTDFields {
    uint8_t streamId;
    uint8_t scale;
    uint16_t bound;
};
Bytes SystemHeader(uint32_t rateBound, uint8_t audioBound, uint8_t videoBound, const std::vector<PSTDFields>& entries);

struct MapEntryFields {
    uint8_t streamType;
    uint8_t streamId;
    Bytes descriptors;
};
// A program stream map with a CRC_32 field of 0 (it is never checked).
Bytes ProgramStreamMap(uint8_t version, const Bytes& programDescriptors, const std::vector<MapEntryFields>& entries);

// ---- oracles ----

struct ProbePacket {
    std::string codecType;
    int streamIndex = 0;
    std::optional<int64_t> pts;
    std::optional<int64_t> dts;
    std::optional<int64_t> pos;
};
std::vector<ProbePacket> ReadProbePackets(const std::string& name);
// Stream index to the id ffprobe shows: 0x1E0-style stream ids (0x100 set)
// and substream ids in program streams, PIDs in transport streams.
std::map<int, uint32_t> ReadProbeStreamIds(const std::string& name);

// ---- transport-stream walker ----

struct TSPayload {
    uint64_t packetPosition;   // of the packet (of its 4-byte prefix in 192-byte streams)
    uint64_t payloadPosition;  // of the first payload byte
    uint16_t pid;
    bool unitStart;
    const uint8_t* data;
    uint32_t size;
};
// Every packet's payload, in order; packets without payload are left out.
std::vector<TSPayload> WalkTransportStream(const Bytes& stream, uint32_t stride);

// ---- payload reassembly ----

// Listens to one PES stream: records each header (state 0) and appends each
// payload piece (state 1), dropping the first dropPerPacket payload bytes of
// every packet (the substream header of private_stream_1).
class PayloadCollector : public SPL::BaseNotify {
public:
    struct Header {
        uint64_t position;
        uint8_t streamId;
        uint8_t substreamId;
        std::optional<uint64_t> pts;
        std::optional<uint64_t> dts;
        bool discontinuity;
    };
    struct Piece {
        uint64_t position;
        uint32_t size;
    };

    explicit PayloadCollector(uint32_t dropPerPacket = 0) : dropPerPacket_(dropPerPacket) {}
    void OnEvent(SPL::StreamStateHelper* helper) override;

    Bytes payload;
    std::vector<Header> headers;
    std::vector<Piece> pieces;
    // Pieces whose bytes are not where their positions say in the source.
    uint32_t misplaced = 0;
    // The source the pieces' positions refer to, when known.
    const Bytes* source = nullptr;

private:
    uint32_t dropPerPacket_;
    uint32_t toDrop_ = 0;
};

// ---- a small program-stream container over the library's headers ----

class Parser : public SPL::BaseParserSimple {
public:
    Parser() : SPL::BaseParserSimple(1, 34) {}
    bool IsSync(const uint8_t* p) override { return p[0] == 0 && p[1] == 0 && p[2] == 1; }
};

// Tries the pack header, the PES header (strict), the system header and the
// map at each start code, first success wins.
class Consumer : public SPL::BaseParserConsumer {
public:
    SPL::BaseEvent* OnHeader(uint64_t position, const uint8_t* data, int32_t available) override;

    SPL_PS::PSPackHeader pack;
    SPL_PS::PSPesPacket pes;
    SPL_PS::PSHdrSysPack system;
    SPL_PS::PSMap map;
    SPL::BaseEventParser<SPL_PS::PSPackHeader> packEvent{&pack};
    SPL::BaseEventParser<SPL_PS::PSPesPacket> pesEvent{&pes};
    SPL::BaseEventParser<SPL_PS::PSHdrSysPack> systemEvent{&system};
    SPL::BaseEventParser<SPL_PS::PSMap> mapEvent{&map};
};

// Consumes pack, system and map headers by their lengths and hands each PES
// packet to the PES stream of its (stream_id, substream id), made on first
// sight as a child. Records what it saw of the other headers.
class Container : public SPL::BaseRelation, public SPL::BaseEventConsumer {
public:
    using Key = std::pair<uint8_t, uint8_t>;
    // Called for each new PES stream, to attach listeners.
    std::function<void(const Key&, SPL_PS::PSPESStream&)> onNewStream;

    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override;
    bool OnData(uint64_t, const uint8_t*, int32_t, SPL::ConsumeInfo* info, bool) override {
        info->consumed = 0;
        return false;
    }
    void Reset() override {}
    virtual void Close() {}

    std::map<Key, SPL_PS::PSPESStream*> streams;
    std::vector<std::pair<uint64_t, SPL_PS::PSPackHeader>> packs;
    std::vector<std::pair<uint64_t, SPL_PS::PSHdrSysPack>> systemHeaders;
    std::vector<std::pair<uint64_t, SPL_PS::PSMap>> maps;
};

// Feeds source to loop by the parse loop's caller rules, in chunks whose
// sizes nextChunk chooses; the last bytes go through ProcessEndOfInput.
void Feed(SPL::ParserProcessorBase& loop, const Bytes& source, const std::function<size_t()>& nextChunk);

// A deterministic chunk-size sequence between 1 and max.
std::function<size_t()> RandomChunks(uint32_t seed, uint32_t max);

}  // namespace PSTest
