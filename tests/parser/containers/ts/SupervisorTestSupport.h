#pragma once
// Drives a table supervisor packet by packet the way the transport stream
// does, recording what it announces; and builders of packets whose payload
// is laid out byte by byte.

#include <cstdint>
#include <memory>
#include <vector>

#include "parser/containers/ts/TSTableSupervisor.h"
#include "tests/parser/containers/ts/TSTestSupport.h"

namespace TSTest {

// A supervisor that records every PAT and PMT it delivers.
class RecordingSupervisor : public SPL_TS::TSTableSupervisor {
public:
    struct Delivery {
        const SPL_TS::TSTablePMT* object;
        uint16_t pid;
        uint16_t program;
        uint8_t version;
        uint32_t entries;
    };

    void OnPAT(SPL_TS::TSTablePAT& pat) override {
        ++patCount;
        SPL_TS::TSTableSupervisor::OnPAT(pat);
    }
    void OnPMT(SPL_TS::TSTablePMT& pmt) override {
        pmts.push_back({&pmt, pmt.GetPMTPID(), pmt.GetProgramNumber(), pmt.GetVersionNumber(), pmt.GetEntryCount()});
        SPL_TS::TSTableSupervisor::OnPMT(pmt);
    }

    // One 188-byte packet from an exact heap copy, so a read past it is
    // caught. Returns ProcessPacket's result; span receives its outputs.
    struct Span {
        bool set = false;
        uint32_t offset = 0;  // from the packet start
        uint32_t size = 0;
    };
    bool Feed(const Bytes& packet, Span* span = nullptr);
    // Every packet of a stream laid out with the stride.
    void FeedStream(const Bytes& stream, uint32_t stride);

    std::vector<uint16_t> Programs() const {
        std::vector<uint16_t> out;
        for (const Delivery& d : pmts) out.push_back(d.program);
        return out;
    }

    uint32_t patCount = 0;
    std::vector<Delivery> pmts;
};

// A packet of pid: the header (payload only, or with an adaptation field of
// afLength bytes when afLength is not negative), then payload, then 0xFF up
// to 188 bytes.
Bytes Packet(uint16_t pid, bool unitStart, const Bytes& payload, int afLength = -1, uint8_t counter = 0);

// The bytes of a section run split into 184-byte payloads: the first packet
// starts with pointer_field 0; a later one is a unit start with the given
// pointer_field when starts holds its index.
struct Split {
    uint32_t packet;  // index of the packet
    uint8_t pointer;  // its pointer_field
};
std::vector<Bytes> PacketizeRun(uint16_t pid, const Bytes& run, const std::vector<Split>& starts = {});

}  // namespace TSTest
