/*
 * Test doubles log what the transport-stream code does, and packet builders make the bytes that
 * drive it. The stream double creates a recording PID stream for a requested PID; that child
 * appends each packet, payload or PES callback to one list, so order across kinds survives. A
 * separate listener snapshots the stream's state at each notification. The builders lay out
 * 188-byte packets by hand, and their results can be joined into one input.
 */
#include "tests/parser/containers/ts/TransportStreamTestSupport.h"

#include <gtest/gtest.h>

namespace TSTest {

namespace {

constexpr uint32_t kPacketSize = 188;

}  // namespace

bool RecordingPIDStream::OnTSPacket(uint64_t position, const uint8_t*, uint32_t size, bool unitStart) {
    // The bytes stay empty here and for payload calls, so a test can check only position, size and
    // flags; the PES callbacks copy their data, which keeps it readable after the caller's buffer
    // is gone.
    calls.push_back({PIDCall::Packet, position, size, false, unitStart, {}});
    return true;
}

bool RecordingPIDStream::OnTSPayload(uint64_t position, const uint8_t*, uint32_t size, bool discontinuity,
                                     bool unitStart) {
    calls.push_back({PIDCall::Payload, position, size, discontinuity, unitStart, {}});
    return true;
}

bool RecordingPIDStream::OnPESContinue(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity) {
    calls.push_back({PIDCall::Continue, position, size, discontinuity, false, Bytes(data, data + size)});
    return true;
}

bool RecordingPIDStream::OnPESStart(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity,
                                    bool randomAccess) {
    calls.push_back({PIDCall::Start, position, size, discontinuity, randomAccess, Bytes(data, data + size)});
    return true;
}

std::vector<PIDCall> RecordingPIDStream::Of(PIDCall::Kind kind) const {
    std::vector<PIDCall> out;
    for (const PIDCall& c : calls) {
        if (c.kind == kind) out.push_back(c);
    }
    return out;
}

SPL_TS::TSStreamPIDBase* RecordingTransportStream::CreatePIDStream(uint16_t pid, uint16_t program, uint8_t streamType,
                                                                   uint32_t kind) {
    // A refusal leaves no trace: nothing is added as a child and the PID does not enter the
    // creation list.
    if (refuseCreation) {
        return nullptr;
    }
    auto* stream = new RecordingPIDStream(pid, program, streamType, kind);
    AddChild(stream);
    created.push_back(pid);
    return stream;
}

uint8_t RecordingTransportStream::MapStreamType(uint8_t streamType, uint16_t pid) {
    // Calling an empty std::function would throw, so without a replacement the type passes through
    // unchanged.
    return mapStreamType ? mapStreamType(streamType, pid) : streamType;
}

RecordingPIDStream* RecordingTransportStream::Recorder(uint16_t pid) const {
    // Null when the lookup finds nothing or the stream found is not a recording one.
    return dynamic_cast<RecordingPIDStream*>(FindPIDStream(pid));
}

void TransportStateRecorder::OnEvent(SPL::StreamStateHelper* source) {
    auto* ts = dynamic_cast<SPL_TS::TSTransportStream*>(source);
    // A fatal assertion returns from this function at once, so a foreign source adds no entry.
    ASSERT_NE(ts, nullptr);
    // PID and program start at 0 and stay so for other states, or when the event or its header is
    // absent.
    Entry e{ts->GetState(), 0, 0, ts->GetEvent() != nullptr};
    switch (ts->GetState()) {
        case SPL_TS::TransportStreamState_Packet: {
            const auto* packet = dynamic_cast<const SPL_TS::TSTransportStream::PacketEvent*>(ts->GetEvent());
            if (packet != nullptr && packet->GetHeader() != nullptr) e.pid = packet->GetHeader()->GetPID();
            break;
        }
        case SPL_TS::TransportStreamState_PIDStreamAdded:
            if (ts->GetCurrentPIDStream() != nullptr) e.pid = ts->GetCurrentPIDStream()->GetPID();
            break;
        case SPL_TS::TransportStreamState_PMT: {
            const auto* pmt = dynamic_cast<const SPL_TS::TSTransportStream::PMTEvent*>(ts->GetEvent());
            if (pmt != nullptr && pmt->GetHeader() != nullptr) e.program = pmt->GetHeader()->GetProgramNumber();
            break;
        }
        default:
            break;
    }
    entries.push_back(e);
}

std::vector<SPL_TS::E_TransportStreamState> TransportStateRecorder::States() const {
    std::vector<SPL_TS::E_TransportStreamState> out;
    for (const Entry& e : entries) out.push_back(e.state);
    return out;
}

Bytes BuildPacket(const PacketSpec& spec) {
    const uint8_t control = static_cast<uint8_t>((spec.field ? 0x20 : 0x00) | (spec.payload ? 0x10 : 0x00));
    // The 13-bit PID is split over two bytes: 0x100 with a unit start gives 0x41, 0x00.
    Bytes p = {0x47, static_cast<uint8_t>((spec.unitStart ? 0x40 : 0x00) | ((spec.pid >> 8) & 0x1F)),
               static_cast<uint8_t>(spec.pid), static_cast<uint8_t>(control | (spec.counter & 0x0F))};
    if (spec.field) {
        Bytes body = {spec.flags};
        // Giving a PCR does not touch the flags byte; the caller must set the PCR bit (0x10) in
        // flags itself.
        if (spec.pcrBase) {
            const uint64_t base = *spec.pcrBase;
            body.push_back(static_cast<uint8_t>(base >> 25));
            body.push_back(static_cast<uint8_t>(base >> 17));
            body.push_back(static_cast<uint8_t>(base >> 9));
            body.push_back(static_cast<uint8_t>(base >> 1));
            // The fifth byte joins the lowest base bit, six reserved one bits and the top
            // extension bit: base 1 with extension 0x12B gives 0xFF, then 0x2B.
            body.push_back(static_cast<uint8_t>(((base & 1) << 7) | 0x7E | ((spec.pcrExtension >> 8) & 1)));
            body.push_back(static_cast<uint8_t>(spec.pcrExtension));
        }
        // The 5 is the header plus the length byte. With 100 payload bytes the field gets 83, and
        // 4 + 1 + 83 + 100 = 188. Data may therefore hold at most 182 bytes beside a field, or 176
        // with a PCR.
        const size_t room = kPacketSize - 5 - (spec.payload ? spec.data.size() : 0);
        EXPECT_GE(room, body.size());
        body.resize(room, 0xFF);
        p.push_back(static_cast<uint8_t>(body.size()));
        p.insert(p.end(), body.begin(), body.end());
    }
    if (spec.payload) {
        p.insert(p.end(), spec.data.begin(), spec.data.end());
    }
    EXPECT_LE(p.size(), kPacketSize);
    // Without a field this filler counts as payload to a parser: 10 data bytes are followed by 174
    // of 0xFF. The check above does not stop the function, so an overlong packet is reported and
    // then cut.
    p.resize(kPacketSize, 0xFF);
    return p;
}

std::vector<Bytes> PacketizePES(uint16_t pid, const Bytes& pes, uint8_t& counter, int firstField) {
    std::vector<Bytes> packets;
    size_t offset = 0;
    // Testing first makes even an empty PES packet yield one packet.
    for (bool first = true; first || offset < pes.size(); first = false) {
        const size_t rest = pes.size() - offset;
        // Here field counts the length byte too, so firstField 0 takes one byte and -1 none;
        // firstField may be at most 183.
        size_t field = first && firstField >= 0 ? static_cast<size_t>(firstField) + 1 : 0;
        if (rest < 184 - field) {
            // A 200-byte PES packet without a first field puts 184 bytes in one packet and leaves
            // 16, so field becomes 168: length byte 167, a zero flags byte and 166 stuffing bytes.
            field = 184 - rest;  // stuffing up to the end of the packet
        }
        const size_t n = std::min(rest, 184 - field);
        Bytes p = {0x47, static_cast<uint8_t>((first ? 0x40 : 0x00) | ((pid >> 8) & 0x1F)), static_cast<uint8_t>(pid),
                   static_cast<uint8_t>((field > 0 ? 0x30 : 0x10) | (counter & 0x0F))};
        counter = static_cast<uint8_t>((counter + 1) & 0x0F);
        if (field > 0) {
            p.push_back(static_cast<uint8_t>(field - 1));
            // A field of one byte is the length byte alone, with value 0 and no flags; this is how
            // exactly 183 remaining bytes fit.
            if (field > 1) {
                p.push_back(0x00);
                p.insert(p.end(), field - 2, 0xFF);
            }
        }
        p.insert(p.end(), pes.begin() + static_cast<std::ptrdiff_t>(offset),
                 pes.begin() + static_cast<std::ptrdiff_t>(offset + n));
        EXPECT_EQ(p.size(), kPacketSize);
        offset += n;
        packets.push_back(p);
    }
    return packets;
}

// The counter is taken by value, so unlike with PacketizePES the caller must advance its own
// before sending more on this PID.
std::vector<Bytes> SectionPackets(uint16_t pid, const Bytes& section, uint8_t counter) {
    return PacketizeSection(pid, section, counter);
}

Bytes Concat(const std::vector<Bytes>& packets) {
    Bytes out;
    for (const Bytes& p : packets) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace TSTest
