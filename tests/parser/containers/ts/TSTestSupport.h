#pragma once
// Helpers of the transport-stream tests: section and packet builders for
// hand-made fixtures, a small PSI collector that feeds the sections of a
// stream into the tables, and readers of the ffprobe and PSI-dump oracles.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "parser/containers/ts/TSTablePAT.h"
#include "parser/containers/ts/TSTablePMT.h"

namespace TSTest {

using Bytes = std::vector<uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts);

// A long-form section: header (syntax 1, current), body, CRC_32.
Bytes Section(uint8_t tableId, uint16_t extension, uint8_t version, const Bytes& body);

struct ProgramRecord {
    uint16_t program;
    uint16_t pid;
};
Bytes PATSection(uint16_t transportStreamId, const std::vector<ProgramRecord>& programs, uint8_t version = 0);

struct ESRecord {
    uint8_t streamType;
    uint16_t pid;
    Bytes descriptors;
};
Bytes PMTBody(uint16_t pcrPid, const Bytes& programInfo, const std::vector<ESRecord>& streams);
Bytes PMTSection(uint16_t program, uint16_t pcrPid, const Bytes& programInfo, const std::vector<ESRecord>& streams,
                 uint8_t version = 0);

// 188-byte packets carrying one section on pid: pointer_field 0 in the
// first, 0xFF stuffing after the end. counter is the continuity counter to
// use next and is advanced.
std::vector<Bytes> PacketizeSection(uint16_t pid, const Bytes& section, uint8_t& counter);
// A packet of the null PID.
Bytes NullPacket();
// Packets laid out with the given stride: a 4-byte prefix before each for
// 192, 16 parity bytes after each for 204.
Bytes Lay(const std::vector<Bytes>& packets, uint32_t stride);

// The PSI of a stream, gathered packet by packet the way the table
// supervisor does: sections accumulated with TSTable::Parse from the unit
// start (pointer_field honoured), parsed when complete.
struct CollectedPSI {
    SPL_TS::TSTablePAT pat;              // the last good PAT
    std::vector<SPL_TS::TSTablePMT> pmts;  // every distinct complete PMT section, in order of arrival
    std::map<uint16_t, SPL_TS::TSTablePMT> programs;  // the last PMT per program_number
    uint32_t patCount = 0;
    uint32_t pmtCount = 0;
};
CollectedPSI CollectPSI(const Bytes& stream, uint32_t stride);

// One line of NAME.psi.txt's tables.
struct OracleDescriptor {
    uint8_t tag;
    Bytes body;
};
struct OracleES {
    uint8_t streamType;
    uint16_t pid;
    std::vector<OracleDescriptor> descriptors;
};
struct OraclePMT {
    uint16_t pid;
    uint16_t program;
    uint8_t version;
    uint16_t pcrPid;
    std::vector<OracleDescriptor> descriptors;
    std::vector<OracleES> streams;
};
struct OraclePSI {
    uint16_t transportStreamId = 0;
    uint8_t version = 0;
    std::vector<ProgramRecord> programs;
    std::vector<OraclePMT> pmts;
};
OraclePSI ReadPSIOracle(const std::string& name);

// The programs of NAME.programs.csv (ffprobe -show_programs -show_streams).
struct ProbeStream {
    uint16_t pid;
    std::string codecName;
    uint32_t codecTag;
};
struct ProbeProgram {
    uint16_t programNumber;
    uint16_t pmtPid;
    uint16_t pcrPid;
    std::vector<ProbeStream> streams;
};
std::vector<ProbeProgram> ReadProgramsOracle(const std::string& name);

}  // namespace TSTest
