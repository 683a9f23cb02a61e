#pragma once
// MPEG-4 systems content in a transport stream, built from h264_aac.ts: a
// PMT with an initial object descriptor, an object-descriptor section
// naming an H.264 and an AAC stream, and their SL-packetised PES PIDs (the
// access units are h264_aac.ts's H.264 as length-prefixed NAL units and its
// AAC frames, each behind an SL header with a CTS).

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/parser/containers/mpeg4/MPEG4TestBytes.h"
#include "tests/parser/containers/ps/PSTestSupport.h"
#include "tests/parser/containers/ts/TSDemuxTestSupport.h"
#include "tests/parser/containers/ts/TransportStreamTestSupport.h"
#include "tests/support/TestData.h"

namespace SLFixture {

using TSTest::Bytes;

constexpr uint16_t kPMTPID = 0x0100;
constexpr uint16_t kODPID = 0x0101;
constexpr uint16_t kAACPID = 0x0102;
constexpr uint16_t kAVCPID = 0x0103;
constexpr uint16_t kODESID = 0x0065;
constexpr uint16_t kAACESID = 0x0101;
constexpr uint16_t kAVCESID = 0x0201;
// ISO/IEC 14496 SL-packetised stream.
constexpr uint8_t kSLStreamId = 0xFA;

inline Bytes SLDescriptor(uint16_t esId) { return {0x1E, 0x02, static_cast<uint8_t>(esId >> 8), static_cast<uint8_t>(esId)}; }

// The SL packet header under MPEG4Test::kSLConfigExplicit: start and end
// flags, the random access flag, no DTS, a 33-bit CTS; 38 bits in 5 bytes.
inline Bytes SLHeader(uint64_t cts, bool randomAccess) {
    uint64_t bits = (uint64_t{0b11} << 3) | (randomAccess ? 0b100 : 0) | 0b01;
    bits = (bits << 33) | (cts & ((uint64_t{1} << 33) - 1));
    bits <<= 2;  // 38 bits, padded to 40
    Bytes out(5);
    for (int i = 0; i < 5; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * (4 - i)));
    return out;
}

struct Nal {
    Bytes bytes;
    uint8_t type() const { return bytes.empty() ? 0 : bytes[0] & 0x1F; }
};

// The NAL units of an Annex B stream, without their start codes.
inline std::vector<Nal> SplitAnnexB(const Bytes& es) {
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 <= es.size(); ++i) {
        if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1) {
            starts.push_back(i + 3);
            i += 2;
        }
    }
    std::vector<Nal> nals;
    for (size_t k = 0; k < starts.size(); ++k) {
        size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : es.size();
        while (end > starts[k] && es[end - 1] == 0) --end;  // the zero of a 4-byte start code
        nals.push_back({Bytes(es.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                              es.begin() + static_cast<std::ptrdiff_t>(end))});
    }
    return nals;
}

// The ADTS frames of an AAC stream.
inline std::vector<Bytes> SplitADTS(const Bytes& es) {
    std::vector<Bytes> frames;
    for (size_t at = 0; at + 7 <= es.size();) {
        const size_t length = (size_t{es[at + 3]} & 3) << 11 | size_t{es[at + 4]} << 3 | es[at + 5] >> 5;
        if (length < 7 || at + length > es.size()) break;
        frames.emplace_back(es.begin() + static_cast<std::ptrdiff_t>(at),
                            es.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    return frames;
}

inline Bytes PESOf(const Bytes& payload, uint64_t pts) {
    PSTest::PesFields f;
    f.streamId = kSLStreamId;
    f.pts = pts;
    f.payload = payload;
    return PSTest::PesPacket(f);
}

struct Fixture {
    Bytes source;
    Bytes sps, pps;
    std::vector<Bytes> videoUnits;  // the SL payloads: length-prefixed NAL units
    std::vector<Bytes> audioFrames;
    size_t slices = 0;
};

inline Fixture Build() {
    Fixture fx;
    const auto real = TSTest::RunDemux(TestData::ReadFile("h264_aac.ts"));
    const std::vector<Nal> nals = SplitAnnexB(real->recorder.records.at(0x100).payload);
    fx.audioFrames = SplitADTS(real->recorder.records.at(0x101).payload);
    // Access units begin at access unit delimiters; the parameter sets go
    // into the decoder configuration.
    Bytes unit;
    for (const Nal& nal : nals) {
        if (nal.type() == 7 && fx.sps.empty()) fx.sps = nal.bytes;
        if (nal.type() == 8 && fx.pps.empty()) fx.pps = nal.bytes;
        if (nal.type() == 9) {
            if (!unit.empty()) fx.videoUnits.push_back(unit);
            unit.clear();
            continue;
        }
        if (nal.type() == 7 || nal.type() == 8) continue;
        if (nal.type() == 1 || nal.type() == 5) ++fx.slices;
        const uint32_t n = static_cast<uint32_t>(nal.bytes.size());
        unit.insert(unit.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                                 static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
        unit.insert(unit.end(), nal.bytes.begin(), nal.bytes.end());
    }
    if (!unit.empty()) fx.videoUnits.push_back(unit);

    const Bytes sl = MPEG4Test::kSLConfigExplicit;
    const Bytes iod =
        MPEG4Test::IOD(MPEG4Test::ES(kODESID, MPEG4Test::Join({MPEG4Test::DecoderConfig(0x01, 1, {}), sl})));
    const Bytes ods = MPEG4Test::Join(
        {MPEG4Test::OD(1, MPEG4Test::ES(kAACESID, MPEG4Test::Join({MPEG4Test::AACDecoderConfig(), sl}))),
         MPEG4Test::OD(
             2,
             MPEG4Test::ES(kAVCESID,
                           MPEG4Test::Join({MPEG4Test::DecoderConfig(
                                                0x21, 4, MPEG4Test::Framed(0x05, MPEG4Test::AVCRecord(fx.sps, fx.pps))),
                                            sl})))});
    const Bytes pmt = TSTest::PMTSection(1, kAVCPID, iod,
                                         {{0x13, kODPID, SLDescriptor(kODESID)},
                                          {0x12, kAACPID, SLDescriptor(kAACESID)},
                                          {0x12, kAVCPID, SLDescriptor(kAVCESID)}});
    const Bytes section =
        TSTest::Section(0x05, kODESID, 0, MPEG4Test::Join({SLHeader(0, true), MPEG4Test::Framed(0x01, ods)}));
    uint8_t c0 = 0, c1 = 0, c2 = 0, cAudio = 0, cVideo = 0;
    std::vector<Bytes> packets = TSTest::PacketizeSection(0, TSTest::PATSection(1, {{1, kPMTPID}}), c0);
    for (const Bytes& p : TSTest::PacketizeSection(kPMTPID, pmt, c1)) packets.push_back(p);
    for (const Bytes& p : TSTest::PacketizeSection(kODPID, section, c2)) packets.push_back(p);
    const size_t count = std::max(fx.videoUnits.size(), fx.audioFrames.size());
    for (size_t i = 0; i < count; ++i) {
        const uint64_t time = 90000 + i * 3600;
        if (i < fx.videoUnits.size()) {
            const Bytes payload = MPEG4Test::Join({SLHeader(time, i == 0), fx.videoUnits[i]});
            for (const Bytes& p : TSTest::PacketizePES(kAVCPID, PESOf(payload, time), cVideo)) packets.push_back(p);
        }
        if (i < fx.audioFrames.size()) {
            const Bytes payload = MPEG4Test::Join({SLHeader(time, true), fx.audioFrames[i]});
            for (const Bytes& p : TSTest::PacketizePES(kAACPID, PESOf(payload, time), cAudio)) packets.push_back(p);
        }
    }
    fx.source = TSTest::Concat(packets);
    return fx;
}

}  // namespace SLFixture
