/*
 * Drives a table supervisor with packets built byte by byte. PacketizeRun cuts a section run into
 * payloads and has Packet wrap each one, while FeedStream cuts a finished stream into packets and
 * passes them to Feed. Feed parses one packet, leaves it out unless its PID carries sections, and
 * returns what ProcessPacket says of it.
 */
#include "tests/parser/containers/ts/SupervisorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "parser/containers/ts/TSAdaptationField.h"

namespace TSTest {

namespace {

constexpr uint32_t kPacketSize = 188;

}  // namespace

bool RecordingSupervisor::Feed(const Bytes& packet, Span* span) {
    EXPECT_EQ(packet.size(), kPacketSize);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[packet.size()]);
    std::copy(packet.begin(), packet.end(), exact.get());
    SPL_TS::TSPacketHdr header;
    SPL_TS::TSAdaptationField field;
    if (!header.ParseWithField(exact.get(), static_cast<uint32_t>(packet.size()), &field)) {
        ADD_FAILURE() << "packet does not parse";
        return false;
    }
    PacketEvent event(&header);
    event.Set(0, exact.get(), static_cast<uint32_t>(packet.size()), false, false);
    if (!IsSectionPID(event)) {
        return false;
    }
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    const bool result = ProcessPacket(event, data, size);
    // The early returns above leave span as the caller had it. The copy is freed on return, so the
    // position is given as an offset into the packet.
    if (span != nullptr) {
        span->set = data != nullptr;
        span->offset = data != nullptr ? static_cast<uint32_t>(data - exact.get()) : 0;
        span->size = size;
    }
    return result;
}

void RecordingSupervisor::FeedStream(const Bytes& stream, uint32_t stride) {
    // In 192-byte packets the sync byte sits behind a 4-byte prefix. A slot without 0x47 is
    // skipped at the same stride, with no search for the next sync byte.
    const uint32_t prefix = stride == 192 ? 4 : 0;
    for (size_t at = prefix; at + kPacketSize <= stream.size(); at += stride) {
        if (stream[at] != 0x47) continue;
        Feed(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                   stream.begin() + static_cast<std::ptrdiff_t>(at + kPacketSize)));
    }
}

Bytes Packet(uint16_t pid, bool unitStart, const Bytes& payload, int afLength, uint8_t counter) {
    const uint8_t control = afLength >= 0 ? 0x30 : 0x10;
    Bytes p = {0x47, static_cast<uint8_t>((unitStart ? 0x40 : 0x00) | (pid >> 8)), static_cast<uint8_t>(pid),
               static_cast<uint8_t>(control | (counter & 0x0F))};
    // The length byte does not count itself: 0 adds one byte, 7 adds eight and leaves 176 for the
    // payload.
    if (afLength >= 0) {
        p.push_back(static_cast<uint8_t>(afLength));
        if (afLength > 0) {
            p.push_back(0x00);
            p.insert(p.end(), static_cast<size_t>(afLength - 1), 0xFF);
        }
    }
    p.insert(p.end(), payload.begin(), payload.end());
    EXPECT_LE(p.size(), kPacketSize);
    p.resize(kPacketSize, 0xFF);
    return p;
}

std::vector<Bytes> PacketizeRun(uint16_t pid, const Bytes& run, const std::vector<Split>& starts) {
    std::vector<Bytes> packets;
    size_t offset = 0;
    uint8_t counter = 0;
    // An empty run still gives one packet. Pointer bytes take payload room: 400 bytes are cut into
    // 183, 184 and 33, or 183, 183 and 34 when starts names packet 1.
    for (uint32_t index = 0; offset < run.size() || index == 0; ++index) {
        Bytes payload;
        bool unitStart = index == 0;
        if (index == 0) payload.push_back(0x00);
        for (const Split& s : starts) {
            if (s.packet == index) {
                unitStart = true;
                payload.push_back(s.pointer);
            }
        }
        const size_t n = std::min(run.size() - offset, kPacketSize - 4 - payload.size());
        payload.insert(payload.end(), run.begin() + static_cast<std::ptrdiff_t>(offset),
                       run.begin() + static_cast<std::ptrdiff_t>(offset + n));
        offset += n;
        packets.push_back(Packet(pid, unitStart, payload, -1, counter++));
    }
    return packets;
}

}  // namespace TSTest
