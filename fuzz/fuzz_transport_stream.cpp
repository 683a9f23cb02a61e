// The transport-stream object from hostile bytes, run as its owner runs it:
// a first pass with detection checks, the PSI-less mode when nothing was
// found (or when the input asks for it), the detected streams built, a
// second pass after a reset, then the end of data. Packets, continuity,
// PCRs, PAT, PMT and 14496 sections, descriptors, PID streams, PES packets
// and the elementary streams behind them all see the input. An input can
// ask for a prefix of PSI that announces MPEG-4 SL-packetised PIDs (an IOD,
// an object-descriptor section), so that its packets reach the SL streams.
// The input is handed over in pieces of an exact heap copy, so that any read
// past it is caught.
//
// The first byte chooses: bits 0-1 the stride (188, 192, 204, or detected),
// bit 2 clear: PSI-less mode from the start, bit 3 the SL prefix, bits 4-7
// the piece size. A transport stream's own first byte, 0x47, is the usual
// run: the stride detected, PSI first, no prefix.

#include "parser/containers/ts/TSStreamDescriptor.h"
#include "parser/containers/ts/TSStreamPID.h"
#include "parser/containers/ts/TSStreamPIDSL.h"
#include "parser/containers/ts/TSTransportStream.h"
#include "parser/containers/ts/TSTransportStreamParser.h"
#include "parser/containers/ts/TSTransportStreamParserConsumer.h"
#include "parser/framework/ParserProcessor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Loop = SPL::ParserProcessor<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer,
                                  SPL_TS::TSTransportStream>;

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

constexpr uint16_t kPMTPID = 0x0100;
constexpr uint16_t kODPID = 0x0101;
constexpr uint16_t kAACPID = 0x0102;
constexpr uint16_t kAVCPID = 0x0103;

uint32_t CRC32(const Bytes& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : data) {
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

Bytes Framed(uint8_t tag, const Bytes& content) {
    Bytes out = {tag, static_cast<uint8_t>(content.size())};
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Section(uint8_t tableId, uint16_t extension, const Bytes& body) {
    const size_t length = 5 + body.size() + 4;
    Bytes s = {tableId,
               static_cast<uint8_t>(0xB0 | length >> 8),
               static_cast<uint8_t>(length),
               static_cast<uint8_t>(extension >> 8),
               static_cast<uint8_t>(extension),
               0xC1,
               0x00,
               0x00};
    s.insert(s.end(), body.begin(), body.end());
    const uint32_t crc = CRC32(s);
    s.insert(s.end(), {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 8),
                       static_cast<uint8_t>(crc)});
    return s;
}

void Packetize(Bytes& out, uint16_t pid, const Bytes& section) {
    Bytes payload = {0x00};
    payload.insert(payload.end(), section.begin(), section.end());
    uint8_t counter = 0;
    for (size_t offset = 0; offset < payload.size(); offset += 184) {
        Bytes p = {0x47, static_cast<uint8_t>((offset == 0 ? 0x40 : 0x00) | pid >> 8), static_cast<uint8_t>(pid),
                   static_cast<uint8_t>(0x10 | counter++)};
        const size_t n = std::min<size_t>(184, payload.size() - offset);
        p.insert(p.end(), payload.begin() + static_cast<std::ptrdiff_t>(offset),
                 payload.begin() + static_cast<std::ptrdiff_t>(offset + n));
        p.resize(188, 0xFF);
        out.insert(out.end(), p.begin(), p.end());
    }
}

// PAT, a PMT whose program loop holds an IOD naming the object-descriptor
// stream, and an object-descriptor section naming an AAC and an H.264 SL
// stream on kAACPID and kAVCPID.
Bytes SLPrefix() {
    const Bytes sl = {0x06, 0x01, 0x02};  // predefined SL configuration 2
    const Bytes sps = {0x67, 0x42, 0x00, 0x0A, 0xF8, 0x41, 0xA2};
    const Bytes pps = {0x68, 0xCE, 0x38, 0x80};
    Bytes avcRecord = {0x01, 0x42, 0x00, 0x0A, 0xFF, 0xE1, 0x00, static_cast<uint8_t>(sps.size())};
    avcRecord.insert(avcRecord.end(), sps.begin(), sps.end());
    avcRecord.insert(avcRecord.end(), {0x01, 0x00, static_cast<uint8_t>(pps.size())});
    avcRecord.insert(avcRecord.end(), pps.begin(), pps.end());
    auto decoderConfig = [](uint8_t objectType, uint8_t streamType, const Bytes& info) {
        Bytes content = {objectType, static_cast<uint8_t>(streamType << 2 | 1), 0, 0x18, 0, 0, 1, 0xF4, 0, 0, 1, 0x77,
                         0};
        content.insert(content.end(), info.begin(), info.end());
        return Framed(0x04, content);
    };
    auto es = [](uint16_t id, const Bytes& sub) {
        return Framed(0x03, Join({{static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id), 0x00}, sub}));
    };
    auto od = [](uint16_t id, const Bytes& sub) {
        return Framed(0x01, Join({{static_cast<uint8_t>(id >> 2), static_cast<uint8_t>((id & 3) << 6 | 0x1F)}, sub}));
    };
    const Bytes iodInner =
        Join({{0x00, 0x5F, 0xFF, 0xFF, 0xFE, 0xFE, 0xFF}, es(0x65, Join({decoderConfig(1, 1, {}), sl}))});
    const Bytes iod = Framed(0x1D, Join({{0x10, 0x01}, Framed(0x02, iodInner)}));
    auto slDescriptor = [](uint16_t id) {
        return Bytes{0x1E, 0x02, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
    };
    auto entry = [](uint8_t type, uint16_t pid, const Bytes& descriptors) {
        Bytes e = {type, static_cast<uint8_t>(0xE0 | pid >> 8), static_cast<uint8_t>(pid),
                   static_cast<uint8_t>(0xF0 | descriptors.size() >> 8), static_cast<uint8_t>(descriptors.size())};
        e.insert(e.end(), descriptors.begin(), descriptors.end());
        return e;
    };
    const Bytes pmtBody =
        Join({{0xE1, 0x03, static_cast<uint8_t>(0xF0 | iod.size() >> 8), static_cast<uint8_t>(iod.size())},
              iod,
              entry(0x13, kODPID, slDescriptor(0x65)),
              entry(0x12, kAACPID, slDescriptor(0x101)),
              entry(0x12, kAVCPID, slDescriptor(0x201))});
    const Bytes ods = Join({od(1, es(0x101, Join({decoderConfig(0x40, 5, Framed(0x05, {0x12, 0x10})), sl}))),
                            od(2, es(0x201, Join({decoderConfig(0x21, 4, Framed(0x05, avcRecord)), sl})))});
    // The SL header of predefined configuration 2: its two time-stamp flags.
    const Bytes odSection = Section(0x05, 0x65, Join({{0x00, 0x01, static_cast<uint8_t>(ods.size())}, ods}));
    Bytes out;
    Packetize(out, 0x0000, Section(0x00, 1, {0x00, 0x01, static_cast<uint8_t>(0xE0 | kPMTPID >> 8), kPMTPID & 0xFF}));
    Packetize(out, kPMTPID, Section(0x02, 1, pmtBody));
    Packetize(out, kODPID, odSection);
    return out;
}

// The source to the loop in pieces of piece bytes, by the caller's rules.
void Feed(Loop& loop, const uint8_t* data, size_t size, size_t piece) {
    size_t start = 0;
    size_t end = 0;
    while (true) {
        end = std::min(std::max(end, start) + piece, size);
        const bool last = end == size;
        const int32_t n = static_cast<int32_t>(end - start);
        if (last) {
            loop.ProcessEndOfInput(start, data + start, n, false, false);
        } else {
            loop.Process(start, data + start, n, false, false);
        }
        if (loop.GetSkipSize() > 0) {
            start = std::min(end + static_cast<size_t>(loop.GetSkipSize()), size);
            end = start;
        } else {
            start += static_cast<size_t>(loop.GetProcessedSize());
        }
        if (last || start >= size) {
            break;
        }
    }
}

void CheckStreams(SPL_TS::TSTransportStream& ts) {
    for (const auto& [pid, stream] : ts.GetPIDStreams()) {
        // A PMT may list any PID, the PAT's and its own included.
        Require(stream != nullptr && stream->GetPID() == pid);
        if (auto* sl = dynamic_cast<SPL_TS::TSStreamPIDSL*>(stream)) {
            Require(sl->DetectAll(false));
        } else if (auto* pidStream = dynamic_cast<SPL_TS::TSStreamPID*>(stream)) {
            // No PID stream keeps a block buffer.
            Require(pidStream->GetBuffer().GetCapacity() == 0);
            for (const auto& [id, es] : pidStream->GetProgramStream().GetStreams()) {
                Require(id.pidMode == 1 && id.pid == pid);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t control = input[0];
    Bytes joined = (control & 0x08) != 0 ? SLPrefix() : Bytes();
    joined.insert(joined.end(), input + 1, input + size);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[joined.empty() ? 1 : joined.size()]);
    if (!joined.empty()) std::memcpy(exact.get(), joined.data(), joined.size());
    const uint8_t* data = exact.get();
    const size_t length = joined.size();

    static const uint32_t kStrides[] = {188, 192, 204};
    uint32_t stride = 0;
    if ((control & 3) < 3) {
        stride = kStrides[control & 3];
    } else {
        SPL_TS::TSStreamDescriptor descriptor;
        stride = descriptor.Detect(data, static_cast<uint32_t>(length)) ? descriptor.GetStride() : 188;
        Require(stride == 188 || stride == 192 || stride == 204);
    }
    const size_t piece = size_t{1} << (7 + (control >> 4) % 10);

    auto loop = std::make_unique<Loop>();
    loop->GetParser().SetWindow(stride);
    loop->GetConsumer().SetPacketSize(static_cast<uint8_t>(stride));
    SPL_TS::TSTransportStream& ts = loop->GetStream();
    ts.SetNoPSIMode((control & 0x04) == 0);
    Feed(*loop, data, length, piece);
    if (ts.DetectAll(false)) {
        Require(ts.AllStreamsFound(false));
    }
    if (!ts.DetectAll(true) && !ts.IsNoPSIMode()) {
        loop->Reset();
        ts.SetNoPSIMode(true);
        Feed(*loop, data, length, piece);
        ts.DetectAll(true);
    }
    ts.CreateDetectedStreams();
    CheckStreams(ts);
    loop->Reset();
    Feed(*loop, data, length, piece);
    loop->Close();
    CheckStreams(ts);
    return 0;
}
