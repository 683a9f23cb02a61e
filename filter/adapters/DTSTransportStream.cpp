/*
 * Creates the filter's stream for each PID and can rebuild the same set inside another transport
 * stream. CreatePIDStream picks the plain or the SL class, names the stream and adds it as a
 * child; CreateStreams walks the existing PID streams and makes library counterparts of them. On
 * the way, OnPacket records clock samples from the PCR. Without a handler no PID stream is
 * created.
 */
#include "filter/adapters/DTSTransportStream.h"

#include <new>

#include "filter/adapters/ClockSamples.h"
#include "filter/adapters/DTSStreamPID.h"
#include "filter/adapters/DTSStreamPIDSL.h"
#include "filter/adapters/NewStream.h"
#include "filter/adapters/PayloadTarget.h"
#include "parser/containers/ts/TSAdaptationField.h"
#include "parser/containers/ts/TSStreamPIDSL.h"

namespace DMX {

bool DTSTransportStream::OnPacket(PacketEvent* event, SPL::ConsumeInfo* info) {
    const SPL_TS::TSPacketHdr* header = event != nullptr ? event->GetHeader() : nullptr;
    if (header != nullptr && header->HasAdaptationField() && header->GetAdaptationField()->HasPCR()) {
        // The 27 MHz count's 90 kHz base.
        const int64_t time = Time90kTo100ns(header->GetAdaptationField()->GetPCR() / 300);
        // Pairs the packet's position with its clock time. One second of PCR is 27000000 counts,
        // which becomes 90000 and then 10000000 units of 100 ns.
        UpdateClockSamples(firstClock_, lastClock_, static_cast<int64_t>(event->GetPosition()), time);
    }
    return TSTransportStream::OnPacket(event, info);
}

uint8_t DTSTransportStream::MapStreamType(uint8_t streamType, uint16_t /*pid*/) {
    const auto found = streamTypes_.find(streamType);
    // A type without an entry in the table passes through unchanged.
    return found != streamTypes_.end() ? found->second : streamType;
}

SPL_TS::TSStreamPIDBase* DTSTransportStream::CreatePIDStream(uint16_t pid, uint16_t programNumber,
                                                             uint8_t streamType, uint32_t streamKind) {
    if (handler_ == nullptr) {
        return nullptr;
    }
    DTSStreamPID* stream = nullptr;
    uint32_t kind = streamKind;
    if (streamType == kStreamTypeSL || streamType == kStreamTypeSections14496) {
        const SPL_TS::TSTablePMT::EntryPMT* entry = FindPMTEntry(pid);
        // The path runs from the PMT entry to its ES id and on to the ES descriptor, with 0
        // meaning no id. If a step finds nothing, the PID gets no stream, since an SL stream
        // cannot be built without its descriptor.
        const uint16_t esId = entry != nullptr ? entry->GetSLESId() : 0;
        const SPL_MPEG4::MPEG4DescriptorES* es = esId != 0 ? GetSection14496().FindESDescriptor(esId) : nullptr;
        if (es == nullptr) {
            return nullptr;
        }
        // From here on the code chosen from the descriptor stands in for the PMT's stream_type,
        // both in the new stream and in SetStreamInfo. No kind is forced, as nothing will be
        // detected.
        streamType = SLKindOf(*es);
        kind = 0;
        stream = NewStream<DTSStreamPIDSL>(handler_, pid, programNumber, streamType, *es);
    } else {
        stream = NewStream<DTSStreamPID>(handler_, pid, programNumber, streamType, streamKind);
    }
    if (stream == nullptr) {
        return nullptr;
    }
    // Its streams are named by this identifier.
    SPL::StreamIdentifier identifier;
    identifier.Set(programNumber, 0, 0, pid, 1);
    // Must be done before the stream is handed out, because its program stream copies program and
    // PID from this identifier.
    stream->SetStreamInfo(identifier, streamType, kind);
    AddChild(stream);
    return stream;
}

void DTSTransportStream::CreateStreams(SPL_TS::TSTransportStream& target, SPL::BaseNotify* listener) {
    for (const auto& [pid, base] : GetPIDStreams()) {
        SPL_TS::TSStreamPID* copy = nullptr;
        auto* plain = dynamic_cast<DTSStreamPID*>(base);
        // PID streams of other classes have no counterpart to build and are passed over.
        if (plain == nullptr) {
            continue;
        }
        // An SL stream is also a DTSStreamPID, so this second cast decides which class the copy
        // gets.
        auto* sl = dynamic_cast<DTSStreamPIDSL*>(plain);
        const uint32_t kind = plain->GetStreamKind();
        try {
            if (sl != nullptr) {
                copy = new SPL_TS::TSStreamPIDSL(pid, plain->GetProgramNumber(), plain->GetStreamType(),
                                                 sl->GetESDescriptor());
            } else {
                copy = new SPL_TS::TSStreamPID(pid, plain->GetProgramNumber(), plain->GetStreamType(), kind);
            }
        } catch (const std::bad_alloc&) {
            // Ends the whole copy; streams added to the target in earlier rounds stay there.
            return;
        }
        SPL::StreamIdentifier identifier;
        // The same form of identifier as in CreatePIDStream, so both sides name their streams
        // alike.
        identifier.Set(plain->GetProgramNumber(), 0, 0, pid, 1);
        copy->SetStreamInfo(identifier, plain->GetStreamType(), kind);
        target.AddChild(copy);
        target.AddPIDStream(copy);
        if (listener != nullptr) {
            // Attached before the streams below are created, so the listener is in place when they
            // appear.
            copy->GetProgramStream().AddListener(listener);
        }
        if (sl != nullptr) {
            // An SL copy builds its stream from the descriptor it was given; a plain one is filled
            // from the streams its source already has.
            copy->CreateDetectedStreams();
        } else {
            plain->GetProgramStream().CreateStreams(copy->GetProgramStream());
        }
    }
}

}  // namespace DMX
