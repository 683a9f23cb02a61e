// Feeds arbitrary bytes to the PES, pack, system-header, stream-map and SL
// parses, and through a small program-stream container (parse loop, PES and
// SL PES streams) in arbitrary chunks, and as transport-stream payload pieces
// to a PES stream in PID mode. Checks that every header stays inside its
// bytes, every announced payload lies inside the input it was announced
// from, the loop's counters are sane, and SL records round-trip.

#include "parser/containers/mpeg4/MPEG4DescriptorSLConfig.h"
#include "parser/containers/mpeg4/MPEG4HdrSyncLayer.h"
#include "parser/containers/ps/PSHdrSysPack.h"
#include "parser/containers/ps/PSMap.h"
#include "parser/containers/ps/PSPESStream.h"
#include "parser/containers/ps/PSPESStreamSL.h"
#include "parser/containers/ps/PSPackHeader.h"
#include "parser/containers/ps/PSPacketStart.h"
#include "parser/containers/ps/PSPesPacket.h"
#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/BaseParserConsumer.h"
#include "parser/framework/BaseParserSimple.h"
#include "parser/framework/BitstreamWriter.h"
#include "parser/framework/ParserProcessor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Aborts instead of using assert, so the checks also hold in builds with NDEBUG and the fuzzer
// records the failing input.
void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

class Chunks {
public:
    // A xorshift state of zero would stay zero for good, so the low bit is forced on; seeds 4 and
    // 5 therefore give the same sequence. maxChunk must not be zero, as Size divides by it.
    Chunks(uint32_t seed, uint32_t maxChunk) : state_(seed | 1), max_(maxChunk) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    size_t Size() { return 1 + Next() % max_; }

private:
    uint32_t state_;
    uint32_t max_;
};

// The input the loop is working on; every announced span must lie in it.
const uint8_t* gInput = nullptr;
size_t gInputSize = 0;

// An empty span passes with any pointer, even null. For others the first and last byte are read as
// well, so the address sanitizer sees a span that overstates its memory. Between calls gInput is
// null and gInputSize 0, so a non-empty span announced then fails.
void RequireInInput(const uint8_t* data, uint32_t size) {
    if (size == 0) {
        return;
    }
    Require(data != nullptr && data >= gInput && data + size <= gInput + gInputSize);
    volatile uint8_t touch = data[0];
    touch = data[size - 1];
    (void)touch;
}

// Listens to the PES streams of both the container and the PID mode run. It has no state of its
// own, so one instance serves them all.
class SpanChecker : public SPL::BaseNotify {
public:
    void OnEvent(SPL::StreamStateHelper* helper) override {
        auto* stream = dynamic_cast<SPL_PS::PSPESStream*>(helper);
        Require(stream != nullptr && stream->GetEvent() != nullptr);
        const SPL::BaseEvent* event = stream->GetEvent();
        if (stream->GetState() == SPL_PS::PESStreamState_Header) {
            // A header announcement is held only to its first four bytes, or fewer if the event is
            // shorter; in the other states the whole span must lie in the input.
            RequireInInput(event->GetData(), std::min<uint32_t>(event->GetSize(), 4));
            return;
        }
        RequireInInput(event->GetData(), event->GetSize());
    }
};

SpanChecker gChecker;

class Parser : public SPL::BaseParserSimple {
public:
    Parser() : SPL::BaseParserSimple(1, 34) {}
    // Matches the start code prefix 00 00 01 and reads three bytes without a length check, so the
    // caller must have that many at p.
    bool IsSync(const uint8_t* p) override { return p[0] == 0 && p[1] == 0 && p[2] == 1; }
};

class Consumer : public SPL::BaseParserConsumer {
public:
    // Tries the four parses in a fixed order and the first that accepts the bytes decides the
    // event; null means none did. The returned event is a member that points into data, so it is
    // good only until the next header of its kind and while the input lives.
    SPL::BaseEvent* OnHeader(uint64_t position, const uint8_t* data, int32_t available) override {
        const uint32_t size = available > 0 ? static_cast<uint32_t>(available) : 0;
        RequireInInput(data, size);
        SPL::BaseEvent* event = nullptr;
        if (pack.Parse(data, size)) {
            event = &packEvent;
        } else if (pes.Parse(data, size, true)) {
            if (SPL_PS::PSPesPacket::HasOptionalHeader(pes.GetStreamId())) {
                Require(static_cast<uint32_t>(pes.GetHeaderLength()) <= size);
            }
            event = &pesEvent;
        } else if (system.ParseSection(data, size)) {
            // The length field counts only what follows it, so the 4-byte start code and the
            // 2-byte length are added: a length of 12 needs 18 bytes. The stream map below follows
            // the same rule.
            Require(uint32_t{system.GetHeaderLength()} + 6 <= size);
            event = &systemEvent;
        } else if (map.ParseSection(data, size)) {
            Require(uint32_t{map.GetProgramStreamMapLength()} + 6 <= size);
            event = &mapEvent;
        }
        if (event != nullptr) {
            event->Set(position, data, size, false, false);
        }
        return event;
    }

    SPL_PS::PSPackHeader pack;
    SPL_PS::PSPesPacket pes;
    SPL_PS::PSHdrSysPack system;
    SPL_PS::PSMap map;
    // Each event is tied to the header object beside it, so a successful Parse shows through the
    // event with no copying. Copying a Consumer would leave the copy's events pointing at the
    // original's headers.
    SPL::BaseEventParser<SPL_PS::PSPackHeader> packEvent{&pack};
    SPL::BaseEventParser<SPL_PS::PSPesPacket> pesEvent{&pes};
    SPL::BaseEventParser<SPL_PS::PSHdrSysPack> systemEvent{&system};
    SPL::BaseEventParser<SPL_PS::PSMap> mapEvent{&map};
};

// The SL configuration shared by the container and the PID mode run. CheckSL replaces it whenever
// the input yields one that parses, and so has to run before them.
SPL_MPEG4::MPEG4DescriptorSLConfig gConfig;

// Tells the loop how many bytes of each header event were used, and passes PES events on to one
// stream per stream and substream id, created when first seen.
class Container : public SPL::BaseRelation, public SPL::BaseEventConsumer {
public:
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override {
        if (dynamic_cast<SPL::BaseEventParser<SPL_PS::PSPackHeader>*>(event) != nullptr) {
            info->consumed = 13;
            return true;
        }
        if (auto* system = dynamic_cast<SPL::BaseEventParser<SPL_PS::PSHdrSysPack>*>(event)) {
            info->consumed = system->GetHeader()->GetHeaderLength() + 6;
            return true;
        }
        if (auto* map = dynamic_cast<SPL::BaseEventParser<SPL_PS::PSMap>*>(event)) {
            info->consumed = map->GetHeader()->GetProgramStreamMapLength() + 6;
            return true;
        }
        auto* pes = dynamic_cast<SPL_PS::PESHeaderEvent*>(event);
        if (pes == nullptr) {
            return false;
        }
        // Both ids go into one key: stream 0xBD with substream 0x80 becomes 0xBD80, so substreams
        // of one stream id stay apart.
        const uint16_t key = static_cast<uint16_t>(pes->GetHeader()->GetStreamId() << 8 | pes->GetHeader()->GetSubstreamId());
        // A reference into the map: a new key starts as null, and the assignments below fill that
        // same entry.
        SPL_PS::PSPESStream*& stream = streams[key];
        if (stream == nullptr) {
            SPL::StreamIdentifier id;
            id.Set(0, pes->GetHeader()->GetStreamId(), pes->GetHeader()->GetSubstreamId(), 0, 0);
            // 0xFA is the stream id for SL-packetized data, so it gets the SL variant, configured
            // before its first event arrives.
            if (id.streamId == 0xFA) {
                auto* sl = new SPL_PS::PSPESStreamSL(id, nullptr);
                sl->SetSLConfig(gConfig);
                stream = sl;
            } else {
                stream = new SPL_PS::PSPESStream(id, nullptr);
            }
            // The stream is handed to AddChild and not deleted here; the map keeps plain pointers
            // for lookup only.
            AddChild(stream);
            stream->AddListener(&gChecker);
        }
        stream->OnEvent(event, info);
        // A stream may not claim more than the event holds, since the loop moves on by this count.
        Require(info->consumed >= 0 && static_cast<uint32_t>(info->consumed) <= event->GetSize());
        return true;
    }
    // Bytes that belong to no header event are declined with nothing consumed, as the container
    // has no payload of its own.
    bool OnData(uint64_t, const uint8_t*, int32_t, SPL::ConsumeInfo* info, bool) override {
        info->consumed = 0;
        return false;
    }
    void Reset() override {}
    virtual void Close() {}

    std::map<uint16_t, SPL_PS::PSPESStream*> streams;
};

using Loop = SPL::ParserProcessor<Parser, Consumer, Container>;

// Plays the loop's caller: bytes the loop did not process stay in kept and are offered again with
// the next chunk in front of new ones. keptPosition is the source position of the first kept byte
// and must move together with every erase or skip.
void RunLoop(const std::vector<uint8_t>& source, Chunks& chunks) {
    Loop loop;
    std::vector<uint8_t> kept;
    uint64_t keptPosition = 0;
    size_t next = 0;
    auto call = [&](bool end) {
        // A fresh copy of exactly the kept size for each call, so a read past the end is seen and
        // the loop cannot lean on the address of an earlier input.
        const std::vector<uint8_t> input(kept);
        gInput = input.data();
        gInputSize = input.size();
        if (end) {
            loop.ProcessEndOfInput(keptPosition, input.data(), static_cast<int32_t>(input.size()), false, false);
        } else {
            loop.Process(keptPosition, input.data(), static_cast<int32_t>(input.size()), false, false);
        }
        Require(loop.GetProcessedSize() >= 0 && loop.GetProcessedSize() <= static_cast<int64_t>(input.size()));
        Require(loop.GetSkipSize() >= 0);
        gInput = nullptr;
        gInputSize = 0;
    };
    while (next < source.size()) {
        const size_t count = std::min(chunks.Size(), source.size() - next);
        kept.insert(kept.end(), source.begin() + static_cast<std::ptrdiff_t>(next),
                    source.begin() + static_cast<std::ptrdiff_t>(next + count));
        next += count;
        call(false);
        if (loop.GetSkipSize() > 0) {
            // The skip counts from the end of the bytes supplied so far. With 100 supplied, a skip
            // of 40 and a 120-byte source, keptPosition becomes 140 but next stops at 120, which
            // ends the reading.
            keptPosition = next + static_cast<uint64_t>(loop.GetSkipSize());
            next = static_cast<size_t>(std::min<uint64_t>(keptPosition, source.size()));
            kept.clear();
        } else {
            // With 10 bytes kept at position 50 and 7 processed, 3 remain, now starting at 57.
            const size_t processed = static_cast<size_t>(loop.GetProcessedSize());
            kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(processed));
            keptPosition += processed;
        }
    }
    // Runs even when nothing is kept or the source is empty, so the end of input with zero bytes
    // is tried too.
    call(true);
}

// The source cut into pieces, each handed over as a transport packet's
// payload would be: a piece that begins a PES header is a header event, the
// others continue the packet.
void RunPIDMode(const std::vector<uint8_t>& source, Chunks& chunks, bool sl) {
    SPL::StreamIdentifier id;
    id.Set(1, 0, 0, 0x100, 1);
    SPL_PS::PSPESStreamSL slStream(id, nullptr);
    slStream.SetSLConfig(gConfig);
    SPL_PS::PSPESStream plainStream(id, nullptr);
    SPL_PS::PSPESStream& stream = sl ? slStream : plainStream;
    stream.AddListener(&gChecker);
    // These live across pieces: the info filled in for a header event is what later tells whether
    // a packet is still open.
    SPL_PS::PSPesPacket header;
    SPL_PS::PESHeaderEvent event(&header);
    SPL::ConsumeInfo info;
    uint64_t position = 0;
    for (size_t next = 0; next < source.size();) {
        const size_t count = std::min(chunks.Size(), source.size() - next);
        const std::vector<uint8_t> piece(source.begin() + static_cast<std::ptrdiff_t>(next),
                                         source.begin() + static_cast<std::ptrdiff_t>(next + count));
        gInput = piece.data();
        gInputSize = piece.size();
        const uint32_t roll = chunks.Next();
        // One roll decides both the gap and a flag of the header event: 2211 divides by 11 and by
        // 3, so the position jumps by 211 and the flag is true. A gap moves only the position; no
        // source byte is dropped.
        if (roll % 11 == 0) {
            position += roll % 1000;  // a gap, as after a lost packet
        }
        if (header.Parse(piece.data(), static_cast<uint32_t>(count), true)) {
            event.Set(position, piece.data(), static_cast<uint32_t>(count), roll % 3 == 0, false);
            info.consumed = 0;
            stream.OnEvent(&event, &info);
            Require(info.consumed >= 0 && static_cast<size_t>(info.consumed) <= count);
        } else if (info.remaining != 0) {
            info.consumed = 0;
            stream.OnData(position, piece.data(), static_cast<int32_t>(count), &info, false);
            Require(info.consumed >= 0 && static_cast<size_t>(info.consumed) <= count);
        }
        gInput = nullptr;
        gInputSize = 0;
        next += count;
        position += count;
    }
}

// Gives the same bytes to each parser directly, without the loop. A refusal is a fine answer; only
// what an accepted parse reports is checked.
void CheckHeaders(const uint8_t* data, size_t size) {
    const uint32_t n = static_cast<uint32_t>(size);
    SPL_PS::PSPesPacket pes;
    if (pes.Parse(data, n, false) && pes.IsValid() && SPL_PS::PSPesPacket::HasOptionalHeader(pes.GetStreamId())) {
        Require(static_cast<uint32_t>(pes.GetHeaderLength()) <= n);
        // PTS, DTS and the SCR base are 33-bit fields, so a larger value means bits were put
        // together wrongly.
        Require(pes.GetPTS() < (uint64_t{1} << 33) && pes.GetDTS() < (uint64_t{1} << 33));
    }
    SPL_PS::PSPackHeader pack;
    if (pack.Parse(data, n)) {
        Require(n >= SPL_PS::PSPackHeader::kFixedSize && pack.GetSCRBase() < (uint64_t{1} << 33));
    }
    SPL_PS::PSHdrSysPack system;
    if (system.ParseSection(data, n)) {
        // Each entry takes three bytes, so the entries and the fixed part together cannot outgrow
        // the input.
        Require(system.GetEntries().size() * 3 + SPL_PS::PSHdrSysPack::kFixedSize <= n);
        // Both objects are destroyed at the end of the block, so entry storage shared between them
        // would be freed twice and noticed.
        const SPL_PS::PSHdrSysPack copy(system);
        Require(copy.GetEntries().size() == system.GetEntries().size());
    }
    SPL_PS::PSMap map;
    if (map.ParseSection(data, n)) {
        Require(map.GetProgramStreamInfoLength() <= SPL_PS::PSMap::kMaxMapLength);
        uint32_t total = 0;
        for (const auto& entry : map.GetEntries()) {
            // An entry has four bytes of its own before its descriptors: two entries with 0 and 6
            // descriptor bytes add up to 14.
            total += 4 + entry.GetDescriptorBytesSize();
        }
        Require(total <= map.GetElementaryStreamMapLength());
        const SPL_PS::PSMap copy(map);
        Require(copy.GetEntries().size() == map.GetEntries().size());
    }
    const uint32_t searched = std::min<uint32_t>(n, 4096);
    const int32_t start = SPL_PS::FindNextPacketStart(data, searched);
    // A negative result means no start was found; otherwise the whole 4-byte start code must lie
    // in the searched part.
    Require(start < 0 || static_cast<uint32_t>(start) + 4 <= searched);
}

// The SL configuration from the front of the bytes (explicit form), then
// an SL header under it from the rest; both must read back as written.
void CheckSL(const uint8_t* data, size_t size) {
    // Needs at least one byte, since data[0] is read below; the caller skips empty bodies.
    SPL_MPEG4::MPEG4DescriptorSLConfig config;
    uint32_t consumed = 0;
    if (config.Parse(data, static_cast<uint32_t>(size), consumed)) {
        std::vector<uint8_t> out(600, 0);
        SPL::BitstreamWriter writer(out.data(), static_cast<uint32_t>(out.size()));
        config.Write(writer);
        Require(writer.GetPosition() <= out.size());
        SPL_MPEG4::MPEG4DescriptorSLConfig back;
        uint32_t backConsumed = 0;
        Require(back.Parse(out.data(), writer.GetPosition(), backConsumed));
        // The second parse must use exactly the bytes written, which shows a length that disagrees
        // with the fields.
        Require(backConsumed == writer.GetPosition());
        Require(back.predefined == config.predefined && back.timeStampLength == config.timeStampLength &&
                back.useTimeStampsFlag == config.useTimeStampsFlag &&
                back.startCompositionTimeStamp == config.startCompositionTimeStamp);
        // Published only after the round trip held. If the parse fails, the header below is read
        // under the configuration already in place.
        gConfig = config;
    }
    const size_t skip = std::min<size_t>(size, 24);
    SPL_MPEG4::MPEG4HdrSyncLayer header;
    // With 24 bytes or fewer nothing is left for the header, and the parse must still succeed on
    // zero bytes.
    Require(header.Parse(data + skip, static_cast<uint32_t>(size - skip), gConfig, data[0] & 1));
    std::vector<uint8_t> out(256, 0);
    SPL::BitstreamWriter writer(out.data(), static_cast<uint32_t>(out.size()));
    // Written from a copy, so the parsed header stays as it was for the comparisons.
    SPL_MPEG4::MPEG4HdrSyncLayer written = header;
    written.Write(writer, gConfig);
    Require(written.GetHeaderLength() == header.GetHeaderLength());
    SPL_MPEG4::MPEG4HdrSyncLayer back;
    // Reads back with the parsed header's own start flag, as the flag is an argument of the parse
    // and not taken from the bytes.
    back.Parse(out.data(), written.GetHeaderLength(), gConfig, header.accessUnitStartFlag);
    Require(back.compositionTimeStamp == header.compositionTimeStamp &&
            back.decodingTimeStamp == header.decodingTimeStamp && back.accessUnitLength == header.accessUnitLength &&
            back.GetHeaderLength() == header.GetHeaderLength());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    const uint8_t mode = data[0];
    // The top four bits of mode set the chunk limit, from 8 bytes to 256 KiB, and bit 0 picks the
    // SL stream: 0x41 gives 1 << 7 = 128 and SL.
    const uint32_t seed = data[1] | (uint32_t{data[2]} << 8);
    const std::vector<uint8_t> body(data + 3, data + size);

    // Copies, so that every read beyond the bytes given is seen.
    for (size_t offset = 0; offset < std::min<size_t>(body.size(), 64); offset += 7) {
        // Starts at offsets 0, 7 and so on up to 63, at most ten, so headers are also tried from
        // places that are not aligned to anything.
        const std::vector<uint8_t> tail(body.begin() + static_cast<std::ptrdiff_t>(offset), body.end());
        CheckHeaders(tail.data(), tail.size());
    }
    if (!body.empty()) {
        CheckSL(body.data(), body.size());
    }

    // Small chunks over large inputs would make a run slow without finding more.
    const uint32_t maxChunk = std::max<uint32_t>(1u << (3 + (mode >> 4)), static_cast<uint32_t>(body.size() / 2000));
    Chunks chunks(seed, maxChunk);
    // Both runs draw from the same generator, so the PID mode pieces depend on how many numbers
    // the loop run used.
    RunLoop(body, chunks);
    RunPIDMode(body, chunks, (mode & 1) != 0);
    return 0;
}
