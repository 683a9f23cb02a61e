// Transport packets and PSI from hostile bytes: packet headers at every
// offset, stride detection, the parse loop over the input with its sections
// accumulated across packets into PAT and PMT tables, the tables parsed
// straight from the input, copies taken mid-section, and the descriptor
// loops read, classified and written back. Every buffer handed to the code
// is an exact heap copy, so that any read past it is caught.

#include "parser/containers/StreamClassification.h"
#include "parser/containers/TSDescriptorsList.h"
#include "parser/containers/ts/TSStreamDescriptor.h"
#include "parser/containers/ts/TSTablePAT.h"
#include "parser/containers/ts/TSTablePMT.h"
#include "parser/containers/ts/TSTransportStreamParser.h"
#include "parser/containers/ts/TSTransportStreamParserConsumer.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/BitstreamWriter.h"
#include "parser/framework/ParserProcessor.h"
#include "parser/framework/StreamIdentifier.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

// Aborts instead of using assert, so a broken rule stops the run even in a build with NDEBUG
// defined.
void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// An empty input still gets a one-byte allocation, so the pointer is never null, and memcpy is
// skipped. The caller owns the copy, which must outlive each parser that reads from it.
std::unique_ptr<uint8_t[]> ExactCopy(const uint8_t* data, size_t size) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0) {
        std::memcpy(copy.get(), data, size);
    }
    return copy;
}

// Checks sizes one descriptor at a time, two header bytes plus the body, then checks the whole
// list by a round trip through the writer and a second parse.
void CheckDescriptors(const SPL::TSDescriptorsList& list) {
    for (const SPL::TSDescriptorBase& d : list) {
        Require(d.GetSize() >= 2 && d.GetSize() == 2u + d.GetLength());
        Require(d.GetBodySize() == d.GetLength());
    }
    // Written back, the loop reads the same.
    std::vector<uint8_t> out(list.GetTotalSize() + 1);
    // The buffer has one byte more than the list, so an empty list still has storage, and a writer
    // that goes one byte too far shows up as a wrong position.
    SPL::BitstreamWriter writer(out.data(), static_cast<uint32_t>(out.size()));
    list.Write(writer);
    Require(writer.GetPosition() == list.GetTotalSize());
    SPL::TSDescriptorsList again;
    // Only the list's own size is passed, so the spare byte is not read as the start of another
    // descriptor.
    Require(again.AppendLoop(out.data(), list.GetTotalSize()));
    Require(again.GetCount() == list.GetCount() && again.GetStreamKind() == list.GetStreamKind());
}

void CheckPMT(const SPL_TS::TSTablePMT& pmt) {
    Require(pmt.GetProgramInfoLength() <= SPL_TS::TSTablePMT::kMaxProgramInfoLength);
    CheckDescriptors(pmt.GetDescriptors());
    for (uint32_t i = 0; i < pmt.GetEntryCount(); ++i) {
        // The checks below run on a copy of the entry, so its copy constructor is tested along
        // with its parser.
        SPL_TS::TSTablePMT::EntryPMT entry(*pmt.GetEntryPMT(i));
        CheckDescriptors(entry.GetDescriptors());
        Require(entry.GetDescriptors().GetTotalSize() <= entry.GetDescriptorBytesSize());
        const uint32_t kind =
            SPL::StreamKindFromPMT(entry.GetStreamType(), &entry.GetDescriptors(), &pmt.GetDescriptors());
        Require(kind <= 27);
        SPL::StreamIdentifier id;
        // The last argument alternates with the entry index: 0 for entries 0 and 2, 1 for entries
        // 1 and 3.
        id.Set(pmt.GetProgramNumber(), entry.GetStreamType(), 0, entry.GetElementaryPID(), i % 2);
        Require(SPL::StreamKindFromStreamId(id, entry.GetStreamType(), entry.GetDescriptors()) <= 27);
        entry.GetSLESId();
        // The buffer is exactly the size the entry reports. Write must fill it to the last byte,
        // and one byte more would leave the allocation.
        const uint32_t size = entry.GetSize();
        std::vector<uint8_t> out(size);
        SPL::BitstreamWriter writer(out.data(), size);
        entry.Write(writer);
        Require(writer.GetPosition() == size);
    }
    const SPL_TS::TSTablePMT copy(pmt);
    Require(copy.GetEntryCount() == pmt.GetEntryCount());
}

// Packet events of the parse loop, with the sections of PID 0 and of the
// PIDs the last PAT lists accumulated the way the table supervisor does.
class PSIGatherer : public SPL::BaseStream, public SPL::BaseEventConsumer {
public:
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override {
        auto* packet = dynamic_cast<SPL::BaseEventParser<SPL_TS::TSPacketHdr>*>(event);
        Require(packet != nullptr);
        const SPL_TS::TSPacketHdr& h = *packet->GetHeader();
        Require(h.IsValid() && event->GetSize() >= SPL_TS::TSPacketHdr::kPacketSize);
        Require(h.GetHeaderSize() >= 4 && h.GetHeaderSize() <= 188);
        // Tells the loop how far this packet reaches; the payload handed on below starts after the
        // header inside the same event data.
        info->consumed = static_cast<int32_t>(h.GetPacketSize());
        if (h.HasPayload()) {
            OnPayload(h, event->GetData() + h.GetHeaderSize(), h.GetPayloadSize());
        }
        return true;
    }
    bool OnData(uint64_t, const uint8_t*, int32_t, SPL::ConsumeInfo*, bool) override { return true; }
    void Reset() override {}

private:
    // Picks the table for the packet's PID, feeds it the payload, and acts only once a section is
    // complete and parses. Packets on PIDs that no accepted PAT lists are dropped.
    void OnPayload(const SPL_TS::TSPacketHdr& h, const uint8_t* payload, uint32_t size) {
        if (size == 0) {
            return;
        }
        SPL_TS::TSTable* table = nullptr;
        if (h.GetPID() == 0) {
            table = &scratchPAT;
        } else if (pat.IsValid()) {
            // Program number 0 is skipped because in a PAT it names the network PID, not a PMT.
            // The map creates a table on first use, and two programs sharing a PID share that
            // table.
            for (const auto& program : pat.GetPrograms()) {
                if (program.programNumber != 0 && program.pid == h.GetPID()) {
                    table = &pmts[h.GetPID()];
                }
            }
        }
        if (table == nullptr) {
            return;
        }
        if (h.IsPayloadUnitStart()) {
            const uint32_t pointer = payload[0];
            // The pointer byte counts too. With 184 bytes of payload, a pointer of 183 passes and
            // leaves size 0, while 184 is rejected before payload moves past the end.
            if (pointer + 1 > size) {
                return;
            }
            payload += 1 + pointer;
            size -= 1 + pointer;
        }
        // Parse gets the bytes on offer in taken and may change it, so size keeps the original
        // count for the check below.
        uint32_t taken = size;
        if (!table->Parse(payload, taken, h.IsPayloadUnitStart())) {
            return;
        }
        Require(taken <= size && table->GetAccumulatedSize() <= table->GetCapacity());
        if (!table->IsComplete()) {
            // A copy taken mid-section goes on accumulating in its own room.
            if (h.GetPID() != 0) {
                // The cast holds because a table for a PID other than 0 can only have come from
                // pmts. The same payload is fed again as a continuation, which makes the copy grow
                // without touching the original.
                SPL_TS::TSTablePMT copy(*static_cast<SPL_TS::TSTablePMT*>(table));
                uint32_t more = size;
                copy.Parse(payload, more, false);
                Require(copy.GetAccumulatedSize() <= copy.GetCapacity());
            }
            return;
        }
        if (!table->ParseSection(table->GetSectionData(), table->GetAccumulatedSize())) {
            return;
        }
        if (table == &scratchPAT) {
            // Copied only after a successful parse, so PMT lookups go on using the last good PAT
            // while the next one is still accumulating.
            pat = scratchPAT;
        } else {
            auto& pmt = *static_cast<SPL_TS::TSTablePMT*>(table);
            // A repeated program number assigns over a table that is already filled, so assignment
            // is tested on used storage as well as on new.
            programs[pmt.GetProgramNumber()].Assign(pmt);
            CheckPMT(pmt);
        }
    }

    SPL_TS::TSTablePAT scratchPAT;
    SPL_TS::TSTablePAT pat;
    // Keyed by PID, one accumulating table for each; the next map is keyed by program number and
    // holds finished tables.
    std::map<uint16_t, SPL_TS::TSTablePMT> pmts;
    std::map<uint16_t, SPL_TS::TSTablePMT> programs;
};

using Loop = SPL::ParserProcessor<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer,
                                  PSIGatherer>;

// The parser window and the consumer's packet size must agree on the stride before the first call.
// Unprocessed bytes are offered again with the next piece.
void RunLoop(const uint8_t* data, size_t size, uint32_t stride, size_t piece) {
    Loop loop;
    loop.GetParser().SetWindow(stride);
    loop.GetConsumer().SetPacketSize(static_cast<uint8_t>(stride));
    size_t start = 0;
    size_t end = 0;
    while (true) {
        // Grows from the old end, not from start, so the loop finishes even if nothing is
        // processed. With piece 189 and 188 bytes processed, the next call covers offsets 188 to
        // 378.
        end = std::min(end + piece, size);
        const bool last = end == size;
        const int32_t n = static_cast<int32_t>(end - start);
        if (last) {
            loop.ProcessEndOfInput(start, data + start, n, false, false);
        } else {
            loop.Process(start, data + start, n, false, false);
        }
        if (loop.GetSkipSize() > 0) {
            // A skip counts from the end of the bytes already handed over, so nothing is carried
            // across it; the cap keeps start inside the input.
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

void ParseHeaders(const uint8_t* data, size_t size) {
    SPL_TS::TSTransportStreamParserConsumer consumer;
    for (size_t at = 0; at < size && at < 4096; ++at) {
        if (data[at] != 0x47) {
            continue;
        }
        const uint32_t left = static_cast<uint32_t>(size - at);
        SPL_TS::TSPacketHdr owned;
        if (owned.Parse(data + at, left)) {
            // With an adaptation field the header must fit in the bytes left; without one, only
            // the 188 limit is checked.
            Require(owned.GetHeaderSize() <= 188 && (owned.GetHeaderSize() <= left || !owned.HasAdaptationField()));
            const SPL_TS::TSPacketHdr copy(owned);
            Require(copy.GetHeaderSize() == owned.GetHeaderSize());
        }
        if (SPL::BaseEvent* event = consumer.OnHeader(at, data + at, static_cast<int32_t>(left))) {
            // An event must point at the very byte it was asked about, and may exist only when a
            // whole 188-byte packet remains.
            Require(event->GetData() == data + at && left >= 188);
        }
    }
}

void ParseTables(const uint8_t* data, size_t size) {
    const uint32_t n = static_cast<uint32_t>(size);
    SPL_TS::TSTablePAT pat;
    if (pat.ParseSection(data, n)) {
        Require(!pat.GetPrograms().empty());
    }
    SPL_TS::TSTablePMT pmt;
    if (pmt.ParseSection(data, n)) {
        CheckPMT(pmt);
    }
    SPL::TSDescriptorsList list;
    // The result is ignored on purpose: whatever descriptors the list kept from a malformed loop
    // must still pass the round trip.
    list.AppendLoop(data, n);
    CheckDescriptors(list);
    // With no input, the single allocated byte was never written, so 0 is passed instead of
    // reading it.
    SPL::StreamKindFromPMT(n != 0 ? data[0] : 0, &list, &list);
    SPL::HasCUEIRegistration(&list);
    // Fragments of the input as a section across packets, a copy midway.
    SPL_TS::TSTable table;
    // 183 is what a 184-byte packet payload holds after its pointer byte. For 500 bytes, if all
    // 183 are taken, the copy made midway is offered the other 317.
    uint32_t first = std::min<uint32_t>(n, 183);
    if (table.Parse(data, first, true) && first < n) {
        SPL_TS::TSTable copy(table);
        uint32_t rest = n - first;
        copy.Parse(data + first, rest, false);
        Require(copy.GetAccumulatedSize() <= copy.GetCapacity() && copy.GetAccumulatedSize() <= copy.GetExpectedSize());
    }
    SPL_TS::CheckSectionCRC(data, n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 1) {
        return 0;
    }
    // Byte 0: stride (two bits) and piece size of the loop; the rest is the stream.
    static const uint32_t kStrides[] = {188, 192, 204, 188};
    const uint32_t stride = kStrides[input[0] & 3];
    // Ranges from 189 to 189 + 63 * 97 = 6300. A first byte of 0x47 gives stride 188 and a piece
    // of 189 + 17 * 97 = 1838.
    const size_t piece = 189 + (input[0] >> 2) * 97;
    const size_t dataSize = size - 1;
    const std::unique_ptr<uint8_t[]> data = ExactCopy(input + 1, dataSize);

    ParseHeaders(data.get(), dataSize);
    ParseTables(data.get(), dataSize);

    SPL_TS::TSStreamDescriptor detector;
    // The detected stride is only checked. The loop below uses the one from byte 0, so it also
    // runs with strides that do not match the data.
    if (detector.Detect(data.get(), static_cast<uint32_t>(dataSize))) {
        const uint32_t found = detector.GetStride();
        Require(found == 188 || found == 192 || found == 204);
    }
    RunLoop(data.get(), dataSize, stride, piece);
    return 0;
}
