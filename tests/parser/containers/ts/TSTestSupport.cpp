/*
 * Builds transport-stream bytes for tests and reads back what a stream, or a text oracle, says
 * about its programs. The builders nest: a table body goes into Section, which adds length and
 * CRC, PacketizeSection cuts the result into 188-byte packets, and Lay sets them at the wanted
 * stride. CollectPSI runs the other way and feeds packets to the PAT and PMT tables; it needs an
 * accepted PAT before it can recognise a PMT PID. The oracle readers turn text into plain structs,
 * and a file that cannot be opened becomes a test failure plus an empty result.
 */
#include "tests/parser/containers/ts/TSTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/support/TestData.h"

namespace TSTest {

namespace {

constexpr uint32_t kPacketSize = 188;

// The register starts at all ones, takes the most significant bit first and gets no final
// inversion. Running it over a section that already ends in its CRC therefore gives 0.
uint32_t ReferenceCRC(const Bytes& data) {
    // Bit by bit, independent of the table-driven code under test.
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : data) {
        for (int bit = 7; bit >= 0; --bit) {
            // The incoming bit is compared with the register's top bit here because the shift on
            // the next line pushes that top bit out.
            const bool in = ((byte >> bit) & 1u) != ((crc >> 31) & 1u);
            crc <<= 1;
            if (in) crc ^= 0x04C11DB7u;
        }
    }
    return crc;
}

// Splits at whitespace and drops words without '='. A value that itself holds spaces is cut at the
// first one, which is why descriptor lists are fetched with AfterKey instead. When a key repeats,
// the last value wins.
std::map<std::string, std::string> KeyValues(const std::string& text) {
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        const size_t eq = token.find('=');
        if (eq != std::string::npos) out[token.substr(0, eq)] = token.substr(eq + 1);
    }
    return out;
}

// Each item is two hex digits of tag, one separator character, then the body as hex pairs from
// index 3 on. An item of just two digits gives an empty body, and a lone digit at the end is
// ignored. "-" stands for an empty list.
std::vector<OracleDescriptor> ParseDescriptors(const std::string& text) {
    std::vector<OracleDescriptor> out;
    if (text == "-") return out;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ' ')) {
        if (item.empty()) continue;
        OracleDescriptor d{};
        d.tag = static_cast<uint8_t>(std::stoul(item.substr(0, 2), nullptr, 16));
        for (size_t i = 3; i + 1 < item.size(); i += 2) {
            d.body.push_back(static_cast<uint8_t>(std::stoul(item.substr(i, 2), nullptr, 16)));
        }
        out.push_back(d);
    }
    return out;
}

// Returns the rest of the line with its spaces, so the key has to be the last one on the line. A
// missing key gives an empty string, which ParseDescriptors turns into an empty list.
std::string AfterKey(const std::string& line, const std::string& key) {
    const size_t at = line.find(key);
    return at == std::string::npos ? std::string() : line.substr(at + key.size());
}

// Fields of one comma-separated ffprobe segment.
std::map<std::string, std::string> CsvFields(const std::string& segment) {
    std::map<std::string, std::string> out;
    std::istringstream in(segment);
    std::string field;
    while (std::getline(in, field, ',')) {
        const size_t eq = field.find('=');
        // The first value of a repeated key is kept, unlike in KeyValues, where the last one wins.
        if (eq != std::string::npos && out.count(field.substr(0, eq)) == 0) {
            out[field.substr(0, eq)] = field.substr(eq + 1);
        }
    }
    return out;
}

// Both numbers are read as base 16, with or without a 0x prefix. A missing field makes at() throw,
// which ends the test instead of yielding a zero PID.
ProbeStream StreamOf(const std::map<std::string, std::string>& f) {
    return {static_cast<uint16_t>(std::stoul(f.at("id"), nullptr, 16)), f.at("codec_name"),
            static_cast<uint32_t>(std::stoul(f.at("codec_tag"), nullptr, 16))};
}

}  // namespace

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Section(uint8_t tableId, uint16_t extension, uint8_t version, const Bytes& body) {
    // Counts what follows the length field: 5 remaining header bytes, the body and 4 CRC bytes. An
    // empty body gives 9, for 12 bytes in total. The field has 12 bits, so a body above 4086 bytes
    // would spill into the flag bits.
    const uint32_t sectionLength = 5 + static_cast<uint32_t>(body.size()) + 4;
    Bytes s = {tableId,
               static_cast<uint8_t>(0xB0 | (sectionLength >> 8)),
               static_cast<uint8_t>(sectionLength),
               static_cast<uint8_t>(extension >> 8),
               static_cast<uint8_t>(extension),
               static_cast<uint8_t>(0xC1 | ((version & 0x1F) << 1)),
               0x00,
               0x00};
    s.insert(s.end(), body.begin(), body.end());
    // The CRC covers the bytes from the table id to the end of the body, so it is computed after
    // the body is appended and then written most significant byte first.
    const uint32_t crc = ReferenceCRC(s);
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<uint8_t>(crc >> shift));
    return s;
}

Bytes PATSection(uint16_t transportStreamId, const std::vector<ProgramRecord>& programs, uint8_t version) {
    Bytes body;
    for (const ProgramRecord& p : programs) {
        body.insert(body.end(), {static_cast<uint8_t>(p.program >> 8), static_cast<uint8_t>(p.program),
                                 static_cast<uint8_t>(0xE0 | (p.pid >> 8)), static_cast<uint8_t>(p.pid)});
    }
    return Section(SPL_TS::TSTablePAT::kTableId, transportStreamId, version, body);
}

// PIDs are expected to fit 13 bits and descriptor lengths 12 bits; nothing is masked, so larger
// values would run into the reserved bits set by 0xE0 and 0xF0.
Bytes PMTBody(uint16_t pcrPid, const Bytes& programInfo, const std::vector<ESRecord>& streams) {
    Bytes body = {static_cast<uint8_t>(0xE0 | (pcrPid >> 8)), static_cast<uint8_t>(pcrPid),
                  static_cast<uint8_t>(0xF0 | (programInfo.size() >> 8)), static_cast<uint8_t>(programInfo.size())};
    body.insert(body.end(), programInfo.begin(), programInfo.end());
    for (const ESRecord& es : streams) {
        body.insert(body.end(), {es.streamType, static_cast<uint8_t>(0xE0 | (es.pid >> 8)),
                                 static_cast<uint8_t>(es.pid),
                                 static_cast<uint8_t>(0xF0 | (es.descriptors.size() >> 8)),
                                 static_cast<uint8_t>(es.descriptors.size())});
        body.insert(body.end(), es.descriptors.begin(), es.descriptors.end());
    }
    return body;
}

Bytes PMTSection(uint16_t program, uint16_t pcrPid, const Bytes& programInfo, const std::vector<ESRecord>& streams,
                 uint8_t version) {
    return Section(SPL_TS::TSTablePMT::kTableId, program, version, PMTBody(pcrPid, programInfo, streams));
}

std::vector<Bytes> PacketizeSection(uint16_t pid, const Bytes& section, uint8_t& counter) {
    Bytes payload = {0x00};  // pointer_field
    payload.insert(payload.end(), section.begin(), section.end());
    std::vector<Bytes> packets;
    // The pointer_field counts as payload. A 183-byte section fills one packet exactly; a 184-byte
    // section needs two, the second holding 1 section byte and 183 stuffing bytes.
    for (size_t offset = 0; offset < payload.size(); offset += kPacketSize - 4) {
        Bytes p = {0x47, static_cast<uint8_t>((offset == 0 ? 0x40 : 0x00) | (pid >> 8)), static_cast<uint8_t>(pid),
                   static_cast<uint8_t>(0x10 | (counter & 0x0F))};
        // Wraps from 15 to 0. The caller's variable is updated, so the next section on the same
        // PID continues the sequence.
        counter = static_cast<uint8_t>((counter + 1) & 0x0F);
        const size_t n = std::min<size_t>(kPacketSize - 4, payload.size() - offset);
        p.insert(p.end(), payload.begin() + static_cast<std::ptrdiff_t>(offset),
                 payload.begin() + static_cast<std::ptrdiff_t>(offset + n));
        p.resize(kPacketSize, 0xFF);
        packets.push_back(p);
    }
    return packets;
}

Bytes NullPacket() {
    Bytes p = {0x47, 0x1F, 0xFF, 0x10};
    p.resize(kPacketSize, 0xFF);
    return p;
}

Bytes Lay(const std::vector<Bytes>& packets, uint32_t stride) {
    Bytes out;
    uint32_t index = 0;
    for (const Bytes& p : packets) {
        if (stride == 192) {
            // An artificial big-endian prefix that grows by 1000 per packet: 0, 1000, 2000.
            const uint32_t timestamp = index * 1000;
            out.insert(out.end(), {static_cast<uint8_t>(timestamp >> 24), static_cast<uint8_t>(timestamp >> 16),
                                   static_cast<uint8_t>(timestamp >> 8), static_cast<uint8_t>(timestamp)});
        }
        out.insert(out.end(), p.begin(), p.end());
        if (stride == 204) out.insert(out.end(), 16, 0x00);
        ++index;
    }
    return out;
}

CollectedPSI CollectPSI(const Bytes& stream, uint32_t stride) {
    CollectedPSI out;
    SPL_TS::TSTablePAT scratchPAT;
    // Keyed by PID, so programs that share a PMT PID also share one accumulating table;
    // out.programs tells them apart by program number.
    std::map<uint16_t, SPL_TS::TSTablePMT> accumulators;
    std::vector<Bytes> seenPMTs;
    const uint32_t prefix = stride == 192 ? 4 : 0;

    for (size_t at = prefix; at + kPacketSize <= stream.size(); at += stride) {
        const uint8_t* p = stream.data() + at;
        // Steps stay at the fixed stride: a position without a sync byte is passed over, with no
        // search for the next sync.
        if (p[0] != 0x47) continue;
        const uint16_t pid = static_cast<uint16_t>(((p[1] & 0x1F) << 8) | p[2]);
        const bool unitStart = (p[1] & 0x40) != 0;
        const uint8_t control = (p[3] >> 4) & 3;
        // 1 means payload only and 3 means adaptation field plus payload; the other two values
        // carry no payload.
        if (control != 1 && control != 3) continue;
        // Four header bytes, the length byte and the field itself. A length of 183 gives 188,
        // which leaves no payload and is refused on the next line.
        uint32_t header = control == 3 ? 5u + p[4] : 4u;
        if (header >= kPacketSize) continue;
        const uint8_t* payload = p + header;
        uint32_t size = kPacketSize - header;
        if (unitStart) {
            const uint32_t pointer = payload[0];
            if (pointer + 1 > size) continue;
            payload += 1 + pointer;
            size -= 1 + pointer;
        }

        SPL_TS::TSTable* table = nullptr;
        bool isPMT = false;
        if (pid == 0) {
            table = &scratchPAT;
        } else if (out.pat.IsValid()) {
            for (const auto& prog : out.pat.GetPrograms()) {
                // Program number 0 names the network PID, not a PMT.
                if (prog.programNumber != 0 && prog.pid == pid) {
                    table = &accumulators[pid];
                    isPMT = true;
                    break;
                }
            }
        }
        if (table == nullptr) continue;

        uint32_t taken = size;
        if (!table->Parse(payload, taken, unitStart) || !table->IsComplete()) continue;
        if (!table->ParseSection(table->GetSectionData(), table->GetAccumulatedSize())) continue;
        if (!isPMT) {
            // Copied after ParseSection has accepted the table, so a partial or refused PAT leaves
            // the last good one in place.
            out.pat = scratchPAT;
            ++out.patCount;
            continue;
        }
        auto& pmt = static_cast<SPL_TS::TSTablePMT&>(*table);
        pmt.SetPMTPID(pid);
        ++out.pmtCount;
        Bytes bytes(pmt.GetSectionData(), pmt.GetSectionData() + pmt.GetAccumulatedSize());
        // Compares raw section bytes: an identical repeat raises pmtCount but adds nothing to
        // pmts.
        if (std::find(seenPMTs.begin(), seenPMTs.end(), bytes) == seenPMTs.end()) {
            seenPMTs.push_back(bytes);
            out.pmts.push_back(pmt);
        }
        out.programs[pmt.GetProgramNumber()].Assign(pmt);
    }
    return out;
}

OraclePSI ReadPSIOracle(const std::string& name) {
    OraclePSI out;
    std::ifstream in(TestData::Path(name + ".psi.txt"));
    if (!in) {
        ADD_FAILURE() << "cannot open " << name << ".psi.txt";
        return out;
    }
    std::string line;
    while (std::getline(in, line)) {
        const auto kv = KeyValues(line);
        if (line.rfind("pat ", 0) == 0) {
            out.transportStreamId = static_cast<uint16_t>(std::stoul(kv.at("transport_stream_id")));
            out.version = static_cast<uint8_t>(std::stoul(kv.at("version")));
        } else if (line.rfind("  program ", 0) == 0) {
            // The program number is a bare word without '=', so KeyValues does not deliver it.
            std::istringstream fields(line);
            std::string word;
            unsigned program = 0;
            fields >> word >> program;
            out.programs.push_back({static_cast<uint16_t>(program), static_cast<uint16_t>(std::stoul(kv.at("pid")))});
        } else if (line.rfind("pmt ", 0) == 0) {
            OraclePMT pmt{};
            pmt.pid = static_cast<uint16_t>(std::stoul(kv.at("pid")));
            pmt.program = static_cast<uint16_t>(std::stoul(kv.at("program")));
            pmt.version = static_cast<uint8_t>(std::stoul(kv.at("version")));
            pmt.pcrPid = static_cast<uint16_t>(std::stoul(kv.at("pcr_pid")));
            pmt.descriptors = ParseDescriptors(AfterKey(line, "descriptors="));
            out.pmts.push_back(pmt);
        } else if (line.rfind("  es ", 0) == 0 && !out.pmts.empty()) {
            OracleES es{};
            es.streamType = static_cast<uint8_t>(std::stoul(kv.at("stream_type"), nullptr, 16));
            es.pid = static_cast<uint16_t>(std::stoul(kv.at("pid")));
            es.descriptors = ParseDescriptors(AfterKey(line, "descriptors="));
            out.pmts.back().streams.push_back(es);
        }
    }
    return out;
}

std::vector<ProbeProgram> ReadProgramsOracle(const std::string& name) {
    std::vector<ProbeProgram> out;
    std::ifstream in(TestData::Path(name + ".programs.csv"));
    if (!in) {
        ADD_FAILURE() << "cannot open " << name << ".programs.csv";
        return out;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // A program line holds the program and its first stream; the program's
    // other streams follow it, one line each.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("program,", 0) != 0) continue;
        // Without a stream part this is npos, and the substr below then takes the whole line.
        const size_t streamAt = lines[i].find(",stream,");
        const auto programFields = CsvFields(lines[i].substr(0, streamAt));
        ProbeProgram program{};
        program.programNumber = static_cast<uint16_t>(std::stoul(programFields.at("program_num")));
        program.pmtPid = static_cast<uint16_t>(std::stoul(programFields.at("pmt_pid")));
        program.pcrPid = static_cast<uint16_t>(std::stoul(programFields.at("pcr_pid")));
        const unsigned count = static_cast<unsigned>(std::stoul(programFields.at("nb_streams")));
        if (count > 0 && streamAt != std::string::npos) {
            program.streams.push_back(StreamOf(CsvFields(lines[i].substr(streamAt + 1))));
            // Starts at 1 because the first stream sits on the program line: nb_streams 3 reads
            // lines i+1 and i+2. The second bound stops at the end of a file that is cut short.
            for (unsigned k = 1; k < count && i + k < lines.size(); ++k) {
                program.streams.push_back(StreamOf(CsvFields(lines[i + k])));
            }
        }
        out.push_back(program);
    }
    return out;
}

}  // namespace TSTest
