#pragma once
// Feeds the stream registry straight from the parser library, as the data
// parser's initial pass will: the transport stream's PSI gives each PID's
// program and kind, the landed detectors make the stream records, the PES
// headers give each stream's first and last time, and the packets' PCRs each
// program's first and last clock sample with their positions. Also reads the
// ffprobe oracles the tests compare with (NAME.flat.txt, NAME.probe.csv).

#include "navigation/SRRoot.h"
#include "parser/framework/PairTimePosition.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace RegistryFeed {

struct FedStream {
    uint16_t pid = 0;  // transport streams
    uint8_t streamId = 0;  // program streams
    uint8_t substreamId = 0;
    uint32_t program = 0;
    uint8_t streamType = 0;
    uint32_t kind = 0;  // SPL::E_StreamKind
    int64_t firstTime = SPL::PairTimePosition::kUnset;
    int64_t lastTime = SPL::PairTimePosition::kUnset;
    // The first PES payload bytes, for the detectors.
    std::vector<uint8_t> payload;
};

struct FedProgram {
    SPL::PairTimePosition firstClock;
    SPL::PairTimePosition lastClock;
};

struct TransportFeed {
    std::map<uint16_t, FedStream> streams;  // by PID
    std::map<uint32_t, FedProgram> programs;
};

struct ProgramFeed {
    std::map<uint16_t, FedStream> streams;  // by stream_id << 8 | substream id
    FedProgram program;                     // program 0: the SCRs
};

// One pass of the library's transport-stream object for the PSI, then a walk
// of the 188-byte packets with the library's packet, adaptation-field and
// PES header records.
TransportFeed ReadTransportStream(const std::vector<uint8_t>& bytes);

// A walk of an MPEG-2 program stream's packs and PES packets with the
// library's pack and PES header records.
ProgramFeed ReadProgramStream(const std::vector<uint8_t>& bytes);

// Adds one record per fed stream to root in PID order (video by its
// detector, audio, and the rest known by their PES packets), with their
// times, and sets each program's clock samples.
void Register(DMX::SRRoot& root, const TransportFeed& feed);
void Register(DMX::SRRoot& root, const ProgramFeed& feed);

enum class BareVideo { Mpeg, H264, Mpeg4, H263 };
// The record of a bare video elementary stream from its detector run over
// the whole file; null when it detects nothing.
DMX::SRStream* BareVideoRecord(BareVideo codec, const std::vector<uint8_t>& bytes);

// NAME.flat.txt as key -> value, quotes removed.
std::map<std::string, std::string> ReadFlat(const std::string& name);
// The sum of the packet sizes per stream index in NAME.probe.csv.
std::map<int, uint64_t> PacketBytes(const std::string& name);

}  // namespace RegistryFeed
