/*
 * Builds MPEG program stream structures byte by byte, reads ffprobe's CSV files, and drives a
 * parse loop over a source while recording what comes out. Feed hands chunks to the loop,
 * Consumer::OnHeader turns a recognised header into an event, and Container::OnEvent either stores
 * it or passes it to the PES stream of its key, whose listeners, such as PayloadCollector, gather
 * headers and payload. Consumer reuses one parser object for each header kind, so Container stores
 * copies. onNewStream has to be set before Feed runs, or the first packets go by without a
 * listener.
 */
#include "tests/parser/containers/ps/PSTestSupport.h"

#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

namespace PSTest {

namespace {

// Big-endian, as in all the structures below: 2028 becomes 07 EC. Higher bits are cut off, so
// 0x12345 is written as 23 45.
void Put16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Knows no quoting. Empty fields in the middle are kept, one after a final comma is not, and an
// empty line gives no fields, so callers check the size before they index.
std::vector<std::string> SplitCsv(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) {
        fields.push_back(field);
    }
    return fields;
}

// Any other text that does not begin with a number makes stoll throw, which ends the test.
std::optional<int64_t> NumberOrNone(const std::string& text) {
    if (text.empty() || text == "N/A") {
        return std::nullopt;
    }
    return std::stoll(text);
}

}  // namespace

// Splits the 33-bit value into 3, 15 and 15 bits, each followed by a marker bit of 1. With prefix
// 2, 90000 becomes 21 00 05 BF 21.
Bytes TimeStampField(uint8_t prefix, uint64_t v) {
    return {static_cast<uint8_t>((prefix << 4) | (((v >> 30) & 7) << 1) | 1), static_cast<uint8_t>(v >> 22),
            static_cast<uint8_t>(((v >> 15) & 0x7F) << 1 | 1), static_cast<uint8_t>(v >> 7),
            static_cast<uint8_t>((v & 0x7F) << 1 | 1)};
}

// The optional header is assembled first because both length fields in front of it depend on its
// size. A dts without a pts is ignored: no bytes are written and the flags stay 0.
Bytes PesPacket(const PesFields& fields) {
    Bytes header;
    if (fields.pts) {
        const bool both = fields.dts.has_value();
        // The prefix repeats the flags: 2 for a PTS alone, 3 for a PTS that a DTS follows, and 1
        // for that DTS.
        const Bytes pts = TimeStampField(both ? 3 : 2, *fields.pts);
        header.insert(header.end(), pts.begin(), pts.end());
        if (both) {
            const Bytes dts = TimeStampField(1, *fields.dts);
            header.insert(header.end(), dts.begin(), dts.end());
        }
    }
    // Stuffing follows the timestamps and counts towards the header data length, so a parser can
    // skip it.
    header.insert(header.end(), fields.stuffing, 0xFF);
    const uint8_t ptsDtsFlags = !fields.pts ? 0 : (fields.dts ? 3 : 2);
    Bytes out = {0x00, 0x00, 0x01, fields.streamId};
    // Counts everything after the length field: the two flag bytes, the header length byte, the
    // header and the payload. A PTS and 10 payload bytes give 3 + 5 + 10 = 18.
    const size_t length = 3 + header.size() + fields.payload.size();
    Put16(out, fields.unbounded ? 0 : static_cast<uint32_t>(length));
    out.push_back(0x80);
    out.push_back(static_cast<uint8_t>(ptsDtsFlags << 6));
    out.push_back(static_cast<uint8_t>(header.size()));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), fields.payload.begin(), fields.payload.end());
    return out;
}

// For stream_ids without an optional header, such as padding: the payload directly follows the
// length, which counts the payload alone.
Bytes PlainPesPacket(uint8_t streamId, const Bytes& payload) {
    Bytes out = {0x00, 0x00, 0x01, streamId};
    Put16(out, static_cast<uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// scr is the 33-bit base in 90 kHz units and ext the 9-bit extension. Zero for both gives 44 00 04
// 00 04 01.
Bytes PackHeader(uint64_t scr, uint16_t ext, uint32_t muxRate, uint8_t stuffing) {
    Bytes out = {0x00, 0x00, 0x01, 0xBA};
    // The base is split into 3, 15 and 15 bits with a marker bit (0x04) after each part, so its
    // pieces do not line up with bytes.
    out.push_back(static_cast<uint8_t>(0x40 | ((scr >> 30) & 7) << 3 | 0x04 | ((scr >> 28) & 3)));
    out.push_back(static_cast<uint8_t>(scr >> 20));
    out.push_back(static_cast<uint8_t>(((scr >> 15) & 0x1F) << 3 | 0x04 | ((scr >> 13) & 3)));
    out.push_back(static_cast<uint8_t>(scr >> 5));
    out.push_back(static_cast<uint8_t>((scr & 0x1F) << 3 | 0x04 | ((ext >> 7) & 3)));
    out.push_back(static_cast<uint8_t>((ext & 0x7F) << 1 | 1));
    // 22 bits of rate, then two marker bits: 25200 becomes 01 89 C3.
    out.push_back(static_cast<uint8_t>(muxRate >> 14));
    out.push_back(static_cast<uint8_t>(muxRate >> 6));
    out.push_back(static_cast<uint8_t>((muxRate & 0x3F) << 2 | 3));
    // Only the low three bits count, both here and in the fill below, so the header stays
    // consistent: a stuffing of 9 writes 1 and adds one byte.
    out.push_back(static_cast<uint8_t>(0xF8 | (stuffing & 7)));
    out.insert(out.end(), stuffing & 7, 0xFF);
    return out;
}

Bytes SystemHeader(uint32_t rateBound, uint8_t audioBound, uint8_t videoBound, const std::vector<PSTDFields>& entries) {
    Bytes out = {0x00, 0x00, 0x01, 0xBB};
    Put16(out, static_cast<uint32_t>(6 + 3 * entries.size()));
    // The 22-bit rate bound stands between two marker bits: 25200 becomes 80 C4 E1.
    out.push_back(static_cast<uint8_t>(0x80 | (rateBound >> 15)));
    out.push_back(static_cast<uint8_t>(rateBound >> 7));
    out.push_back(static_cast<uint8_t>((rateBound & 0x7F) << 1 | 1));
    out.push_back(static_cast<uint8_t>(audioBound << 2 | 0x01));  // fixed 0, CSPS 1
    out.push_back(static_cast<uint8_t>(0xE0 | (videoBound & 0x1F)));  // both locks, marker
    out.push_back(0x7F);
    for (const PSTDFields& e : entries) {
        out.push_back(e.streamId);
        // Two marker bits, the scale bit and a 13-bit bound: stream 0xE0 with scale 1 and bound
        // 230 becomes E0 E0 E6.
        out.push_back(static_cast<uint8_t>(0xC0 | (e.scale ? 0x20 : 0) | ((e.bound >> 8) & 0x1F)));
        out.push_back(static_cast<uint8_t>(e.bound));
    }
    return out;
}

Bytes ProgramStreamMap(uint8_t version, const Bytes& programDescriptors, const std::vector<MapEntryFields>& entries) {
    Bytes loop;
    for (const MapEntryFields& e : entries) {
        loop.push_back(e.streamType);
        loop.push_back(e.streamId);
        Put16(loop, static_cast<uint32_t>(e.descriptors.size()));
        loop.insert(loop.end(), e.descriptors.begin(), e.descriptors.end());
    }
    Bytes out = {0x00, 0x00, 0x01, 0xBC};
    // The 10 covers the version and marker bytes, the two inner length fields and the four CRC
    // bytes at the end, which are written as zeros.
    Put16(out, static_cast<uint32_t>(10 + programDescriptors.size() + loop.size()));
    out.push_back(static_cast<uint8_t>(0x80 | 0x60 | (version & 0x1F)));
    out.push_back(0xFF);
    Put16(out, static_cast<uint32_t>(programDescriptors.size()));
    out.insert(out.end(), programDescriptors.begin(), programDescriptors.end());
    Put16(out, static_cast<uint32_t>(loop.size()));
    out.insert(out.end(), loop.begin(), loop.end());
    out.insert(out.end(), 4, 0x00);
    return out;
}

std::vector<ProbePacket> ReadProbePackets(const std::string& name) {
    std::ifstream in(TestData::Path(name + ".probe.csv"));
    // Does not stop the function: a missing file is reported here and yields an empty list.
    EXPECT_TRUE(in) << "no probe oracle for " << name;
    std::vector<ProbePacket> packets;
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = SplitCsv(line);
        // The size is tested first, so neither f[0] nor the highest index used below, f[10], can
        // be out of range.
        if (f.size() < 11 || f[0] != "packet") {
            continue;
        }
        ProbePacket p;
        p.codecType = f[1];
        p.streamIndex = std::stoi(f[2]);
        p.pts = NumberOrNone(f[3]);
        p.dts = NumberOrNone(f[5]);
        p.pos = NumberOrNone(f[10]);
        packets.push_back(p);
    }
    return packets;
}

// A stream with fewer than two hexadecimal fields gets no entry, so callers either test with count
// or let at() throw.
std::map<int, uint32_t> ReadProbeStreamIds(const std::string& name) {
    std::ifstream in(TestData::Path(name + ".probe.csv"));
    std::map<int, uint32_t> ids;
    std::string line;
    const std::regex hex("0x[0-9a-f]+");
    while (std::getline(in, line)) {
        const std::vector<std::string> f = SplitCsv(line);
        if (f.size() < 3 || f[0] != "stream") {
            continue;
        }
        // The first hexadecimal field is the codec tag, the second the id.
        int seen = 0;
        for (const std::string& field : f) {
            // The pattern must match the whole field and accepts lower-case digits only. seen
            // grows only on a match, since && skips the increment otherwise.
            if (std::regex_match(field, hex) && ++seen == 2) {
                ids[std::stoi(f[1])] = static_cast<uint32_t>(std::stoul(field, nullptr, 16));
                break;
            }
        }
    }
    return ids;
}

// The payloads point into stream, which has to outlive them. An incomplete packet at the end is
// ignored.
std::vector<TSPayload> WalkTransportStream(const Bytes& stream, uint32_t stride) {
    std::vector<TSPayload> payloads;
    const uint32_t prefix = stride == 192 ? 4 : 0;
    for (size_t k = 0; k + stride <= stream.size(); k += stride) {
        const uint8_t* p = stream.data() + k + prefix;
        EXPECT_EQ(p[0], 0x47) << "no sync byte at " << k;
        const uint16_t pid = static_cast<uint16_t>((p[1] & 0x1F) << 8 | p[2]);
        const uint8_t control = (p[3] >> 4) & 3;
        uint32_t offset = 4;
        // Bit 1 announces an adaptation field. Its length byte p[4] does not count itself: a value
        // of 7 puts the payload at offset 12.
        if (control & 2) {
            offset += 1 + p[4];
        }
        // Skips packets that carry no payload. The offset test also keeps 188 - offset from
        // wrapping around when the adaptation field fills the packet, as with a length of 183.
        if (!(control & 1) || offset >= 188) {
            continue;
        }
        payloads.push_back({k, k + prefix + offset, pid, (p[1] & 0x40) != 0, p + offset, 188 - offset});
    }
    return payloads;
}

void PayloadCollector::OnEvent(SPL::StreamStateHelper* helper) {
    auto* stream = dynamic_cast<SPL_PS::PSPESStream*>(helper);
    ASSERT_NE(stream, nullptr);
    if (stream->GetState() == SPL_PS::PESStreamState_Header) {
        auto* event = dynamic_cast<const SPL_PS::PESHeaderEvent*>(stream->GetEvent());
        ASSERT_NE(event, nullptr);
        const SPL_PS::PSPesPacket& h = *event->GetHeader();
        Header record{event->GetPosition(), h.GetStreamId(), h.GetSubstreamId(), std::nullopt, std::nullopt,
                      event->IsDiscontinuity()};
        if (h.HasPTS()) {
            record.pts = h.GetPTS();
        }
        if (h.HasDTS()) {
            record.dts = h.GetDTS();
        }
        headers.push_back(record);
        // Every header starts the count again, so the drop applies to each packet.
        toDrop_ = dropPerPacket_;
        return;
    }
    const SPL::BaseEvent* event = stream->GetEvent();
    ASSERT_NE(event, nullptr);
    const uint32_t size = event->GetSize();
    // Recorded before the size check, so empty pieces are listed too.
    pieces.push_back({event->GetPosition(), size});
    if (size == 0) {
        return;
    }
    // The range is tested before memcmp, so a position past the end counts as misplaced and is not
    // read.
    if (source != nullptr && (event->GetPosition() + size > source->size() ||
                              std::memcmp(source->data() + event->GetPosition(), event->GetData(), size) != 0)) {
        ++misplaced;
    }
    // The bytes to drop may be spread over several pieces: with 4 to drop and a first piece of 3,
    // that piece adds nothing and the next one loses 1 byte.
    const uint32_t drop = std::min(toDrop_, size);
    toDrop_ -= drop;
    payload.insert(payload.end(), event->GetData() + drop, event->GetData() + size);
}

// The parsers are tried in turn and the first that accepts the bytes decides the event type. Null
// means that no known header starts here. The returned event is a member and is overwritten by the
// next header of its kind.
SPL::BaseEvent* Consumer::OnHeader(uint64_t position, const uint8_t* data, int32_t available) {
    const uint32_t size = available > 0 ? static_cast<uint32_t>(available) : 0;
    SPL::BaseEvent* event = nullptr;
    if (pack.Parse(data, size)) {
        event = &packEvent;
    } else if (pes.Parse(data, size, true)) {
        event = &pesEvent;
    } else if (system.ParseSection(data, size)) {
        event = &systemEvent;
    } else if (map.ParseSection(data, size)) {
        event = &mapEvent;
    }
    if (event != nullptr) {
        event->Set(position, data, size, false, false);
    }
    return event;
}

bool Container::OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) {
    const uint8_t* data = event->GetData();
    if (auto* pack = dynamic_cast<SPL::BaseEventParser<SPL_PS::PSPackHeader>*>(event)) {
        packs.emplace_back(event->GetPosition(), *pack->GetHeader());
        // The + 1 is for byte 13 itself, which holds the stuffing count: 0xFB adds 4 bytes to the
        // fixed part. If that byte has not arrived yet, only the fixed part is consumed.
        const uint32_t stuffing = event->GetSize() > SPL_PS::PSPackHeader::kFixedSize ? (data[13] & 7) + 1 : 0;
        info->consumed = static_cast<int32_t>(SPL_PS::PSPackHeader::kFixedSize + stuffing);
        return true;
    }
    if (auto* system = dynamic_cast<SPL::BaseEventParser<SPL_PS::PSHdrSysPack>*>(event)) {
        systemHeaders.emplace_back(event->GetPosition(), *system->GetHeader());
        // The length field leaves out the 4-byte start code and its own two bytes: a length of 12
        // consumes 18.
        info->consumed = system->GetHeader()->GetHeaderLength() + 6;
        return true;
    }
    if (auto* map = dynamic_cast<SPL::BaseEventParser<SPL_PS::PSMap>*>(event)) {
        maps.emplace_back(event->GetPosition(), *map->GetHeader());
        info->consumed = map->GetHeader()->GetProgramStreamMapLength() + 6;
        return true;
    }
    auto* pes = dynamic_cast<SPL_PS::PESHeaderEvent*>(event);
    if (pes == nullptr) {
        return false;
    }
    const Key key(pes->GetHeader()->GetStreamId(), pes->GetHeader()->GetSubstreamId());
    // A reference to the map's slot, so the assignment below also registers the new stream for
    // later packets with this key.
    SPL_PS::PSPESStream*& stream = streams[key];
    if (stream == nullptr) {
        SPL::StreamIdentifier id;
        id.Set(0, key.first, key.second, 0, 0);
        stream = new SPL_PS::PSPESStream(id, nullptr);
        AddChild(stream);
        // Called before the event is passed on, so a listener added here receives this very
        // packet's header.
        if (onNewStream) {
            onNewStream(key, *stream);
        }
    }
    return stream->OnEvent(event, info);
}

// Bytes the loop did not process are kept and offered again in front of the next chunk.
// keptPosition is the source offset of the first byte in kept.
void Feed(SPL::ParserProcessorBase& loop, const Bytes& source, const std::function<size_t()>& nextChunk) {
    Bytes kept;
    uint64_t keptPosition = 0;
    size_t next = 0;
    while (next < source.size()) {
        // At least one byte is taken, so the loop always advances, and never more than the source
        // still has.
        const size_t count = std::min(std::max<size_t>(nextChunk(), 1), source.size() - next);
        kept.insert(kept.end(), source.begin() + static_cast<std::ptrdiff_t>(next),
                    source.begin() + static_cast<std::ptrdiff_t>(next + count));
        next += count;
        const Bytes input(kept);  // a fresh buffer each call, so stale pointers show
        loop.Process(keptPosition, input.data(), static_cast<int32_t>(input.size()), false, false);
        if (loop.GetSkipSize() > 0) {
            // The loop wants nothing from the bytes it has and none of the next ones up to this
            // position: with next at 2048 and a skip of 500, reading resumes at 2548. A skip past
            // the end ends the loop.
            keptPosition = next + static_cast<uint64_t>(loop.GetSkipSize());
            next = static_cast<size_t>(std::min<uint64_t>(keptPosition, source.size()));
            kept.clear();
        } else {
            const auto processed =
                static_cast<size_t>(std::clamp<int64_t>(loop.GetProcessedSize(), 0, static_cast<int64_t>(kept.size())));
            kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(processed));
            keptPosition += processed;
        }
    }
    const Bytes input(kept);
    // Runs once even for an empty source or with nothing kept. Without it, a packet of unknown
    // length at the end could not be completed.
    loop.ProcessEndOfInput(keptPosition, input.data(), static_cast<int32_t>(input.size()), false, false);
}

std::function<size_t()> RandomChunks(uint32_t seed, uint32_t max) {
    // An xorshift generator. Zero would stay zero forever, so the lowest bit of the seed is set,
    // which makes seeds 8 and 9 give the same sequence. The state lives in the returned function,
    // and a copy continues on its own.
    return [state = seed | 1u, max]() mutable {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Gives 1 to max, so max must not be 0.
        return static_cast<size_t>(1 + state % max);
    };
}

}  // namespace PSTest
