/*
 * Sorts the events of a program stream and hands each PES packet to the stream object of its
 * stream id and substream id. Pack headers, system headers and stream maps are told to listeners
 * and consumed here, while for PES packets the chosen stream fills in the consume info. An id seen
 * for the first time, in a packet or in a stream map, gets a PSStreamDetector as placeholder. The
 * table streams_ holds the registered streams and the current one, so whatever leaves the
 * container has to be forgotten there as well.
 */
#include "parser/containers/ps/PSProgramStream.h"

#include "parser/containers/StreamClassification.h"
#include "parser/containers/StreamCopies.h"
#include "parser/framework/StreamKind.h"

#include <new>

namespace SPL_PS {

namespace {

constexpr uint8_t kVC1StreamId = 0xEA;

// The kind a stream id suggests before anything of its payload is known.
uint32_t ExpectedKindOf(const SPL::StreamIdentifier& id) {
    const bool pidMode = id.pidMode != 0;
    uint32_t kind = SPL::StreamKind_Unknown;
    if (id.IsVideo()) {
        kind = SPL::StreamKind_MPEGVideo;
    }
    if (id.IsAudio()) {
        kind = SPL::StreamKind_MPEGAudio;
    }
    if (!pidMode && id.IsPrivateStream1()) {
        // Later tests replace the result of earlier ones, so their order decides when an id passes
        // more than one.
        kind = SPL::StreamKind_PrivateStream1;
    }
    if (!pidMode && id.IsPrivateStream2()) {
        kind = SPL::StreamKind_PrivateStream2;
    }
    if (!pidMode && id.IsPadding()) {
        kind = SPL::StreamKind_Padding;
    }
    if (pidMode && id.streamId == kVC1StreamId) {
        kind = SPL::StreamKind_VC1;
    }
    return kind;
}

// Bytes of a pack header: its fixed fields, then pack_stuffing_length bytes.
int32_t PackHeaderBytes(const PackHeaderEvent& event) {
    // The low three bits of byte 13 hold the stuffing count: FB there gives 13 + 1 + 3 = 17 bytes.
    // If the event ends before that byte, all it has is taken.
    constexpr uint32_t kStuffingLengthByte = 13;
    if (event.GetData() == nullptr || event.GetSize() <= kStuffingLengthByte) {
        return static_cast<int32_t>(event.GetSize());
    }
    return static_cast<int32_t>(kStuffingLengthByte + 1 + (event.GetData()[kStuffingLengthByte] & 0x07));
}

// A header the container does not pass on is consumed whole, so that the
// parse loop neither looks for start codes inside it nor, when it is the
// last header of an input, hands it over a second time with the next.
bool Consumed(bool handled, SPL::ConsumeInfo* info, int32_t bytes) {
    if (info != nullptr) {
        info->consumed = bytes;
    }
    return handled;
}

}  // namespace

PSProgramStream::PSProgramStream() { mapNotice_.Set(0, nullptr, 0, false, false); }

void PSProgramStream::RemoveChild(SPL::BaseRelation* child) {
    // Forgotten before the base ends the relation, so that the table does not go on pointing to a
    // stream that is no longer a child.
    streams_.Forget(child);
    SPL::BaseRelation::RemoveChild(child);
}

void PSProgramStream::Close() { streams_.CloseAll(); }

void PSProgramStream::CreateStreams(PSProgramStream& target) {
    for (const auto& [id, stream] : streams_.GetMap()) {
        // Going through AddStream makes each copy a child of target and tells target's listeners;
        // the last one copied ends up as its current stream.
        target.AddStream(SPL::StreamCopies<PSPESStream>::Make(stream->GetDescriptor(), id, SPL::CopiedFormats::All));
    }
}

bool PSProgramStream::OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) {
    if (auto* pack = SPL::EventAs<PackHeaderEvent>(event)) {
        return Consumed(OnPackHeader(pack), info, PackHeaderBytes(*pack));
    }
    if (auto* pes = SPL::EventAs<PESHeaderEvent>(event)) {
        return OnPacket(pes, info);
    }
    if (auto* system = SPL::EventAs<SystemHeaderEvent>(event)) {
        // The length field does not count the four start-code bytes or its own two, hence the 6
        // here and for the map below.
        return Consumed(OnSystemHeader(system), info, system->GetHeader()->GetHeaderLength() + 6);
    }
    if (auto* map = SPL::EventAs<MapEvent>(event)) {
        return Consumed(OnPSMap(map), info, map->GetHeader()->GetProgramStreamMapLength() + 6);
    }
    return false;
}

bool PSProgramStream::OnPackHeader(PackHeaderEvent* event) {
    NotifyState(ProgramStreamState_PackHeader, event);
    return true;
}

bool PSProgramStream::OnSystemHeader(SystemHeaderEvent* event) {
    NotifyState(ProgramStreamState_SystemHeader, event);
    return true;
}

void PSProgramStream::SetCurrent(PSPESStream* stream) {
    // Listeners hear only of real changes, so a run of packets for one stream causes a single
    // notice. A null stream counts as a change when another was current.
    if (stream != streams_.GetCurrent()) {
        streams_.SetCurrent(stream);
        NotifyState(ProgramStreamState_CurrentChanged, nullptr);
    }
}

bool PSProgramStream::OnPacket(PESHeaderEvent* event, SPL::ConsumeInfo* info) {
    // Told before the stream is looked up, so listeners also see the headers of packets that are
    // then dropped.
    NotifyState(ProgramStreamState_PESHeader, event);
    const PSPesPacket& header = *event->GetHeader();
    SPL::StreamIdentifier id;
    id.Set(0, header.GetStreamId(), header.GetSubstreamId(), 0, 0);
    CompleteStreamId(id);

    PSPESStream* stream = FindStream(id);
    SetCurrent(stream);
    if (stream == nullptr) {
        PSStreamDetector* placeholder = CreateStreamForId(id);
        if (placeholder == nullptr) {
            return true;  // the packet is dropped
        }
        AddDetector(placeholder);
        // The placeholder is made current before the call and the current stream is read again
        // after it, so the packet goes to whichever stream the call leaves there.
        streams_.SetCurrent(placeholder);
        // With nothing buffered yet this decides nothing.
        placeholder->CreateDetectedStream();
        stream = streams_.GetCurrent();
        if (stream == nullptr) {
            return true;
        }
    }
    // The stream measures the packet and fills in info, which this container leaves untouched for
    // PES packets.
    return static_cast<SPL::BaseEventConsumer*>(stream)->OnEvent(event, info);
}

void PSProgramStream::CompleteStreamId(SPL::StreamIdentifier& identifier) {
    identifier.program = 0;
    identifier.pid = 0;
    identifier.pidMode = 0;
    if (identifier.IsPrivateStream2()) {
        return;  // keeps the packet's first payload byte
    }
    // A stream registered whole (substream 0) keeps getting all packets of
    // its stream id.
    const SPL::StreamIdentifier* first = streams_.FirstWithStreamId(identifier.streamId);
    // With stream BD registered under substream 0, a packet of BD with substream 80 is looked up
    // as substream 0. Without such a stream it keeps 80 and gets a stream of its own.
    if (first != nullptr && first->substreamId == 0) {
        identifier.substreamId = 0;
    }
}

PSStreamDetector* PSProgramStream::CreateStreamForId(const SPL::StreamIdentifier& identifier) {
    PSStreamDetector* placeholder = CreateDetector(identifier, ExpectedKindOf(identifier));
    if (placeholder != nullptr) {
        // Only the child relation is made here; the caller still has to call AddDetector, as
        // OnPacket does.
        AddChild(placeholder);
    }
    return placeholder;
}

PSStreamDetector* PSProgramStream::CreateDetector(const SPL::StreamIdentifier& identifier, uint32_t kind) {
    try {
        return new PSStreamDetector(identifier, this, kind);
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes a null result: OnPacket then drops the packet, and OnPSMap
        // stops without announcing the map.
        return nullptr;
    }
}

bool PSProgramStream::OnPSMap(MapEvent* event) {
    const PSMap& map = *event->GetHeader();
    for (const PSMap::EntryPSMap& entry : map.GetEntries()) {
        SPL::StreamIdentifier id;
        id.Set(0, entry.GetElementaryStreamId(), 0, 0, 0);
        // A map that comes again finds its streams here and creates nothing twice; a stream
        // already known keeps its kind.
        if (FindStream(id) != nullptr) {
            continue;
        }
        const uint32_t kind = SPL::StreamKindFromStreamId(id, entry.GetStreamType(), entry.GetDescriptors());
        // An entry of no usable kind is not lost: OnPacket creates a placeholder once a packet
        // with its id arrives.
        if (!SPL::IsValidStreamKind(kind)) {
            continue;
        }
        PSStreamDetector* placeholder = CreateDetector(id, kind);
        if (placeholder == nullptr) {
            return true;
        }
        // Unlike in OnPacket, the placeholder is not made current, since no packet of it has come
        // yet.
        AddChild(placeholder);
        AddDetector(placeholder);
    }
    // The map is announced after the loop, so that a listener finds placeholders for its usable
    // entries already in place.
    mapNotice_.SetHeader(event->GetHeader());
    NotifyState(ProgramStreamState_StreamMap, &mapNotice_);
    return true;
}

void PSProgramStream::Reset() { streams_.ResetAll(); }

PSPESStream* PSProgramStream::FindStream(const SPL::StreamIdentifier& identifier) {
    // Registered streams take precedence over what the detection base knows. OnPacket and OnPSMap
    // both create a placeholder when the two lookups fail.
    if (PSPESStream* stream = streams_.Find(identifier)) {
        return stream;
    }
    return BaseDetect::FindStream(identifier);
}

void PSProgramStream::AddStream(PSPESStream* stream) {
    if (stream == nullptr) {
        return;
    }
    AddChild(stream);
    // Registered and made current before the notice, so a listener that asks for the current
    // stream gets the new one. No separate CurrentChanged is sent.
    streams_.Set(stream);
    streams_.SetCurrent(stream);
    NotifyState(ProgramStreamState_StreamAdded, nullptr);
}

// Drops the table's reference to the placeholder, which OnPacket may have made the current stream.
void PSProgramStream::OnDetectorReleased(PSStreamDetector* detector) { streams_.Forget(detector); }

}  // namespace SPL_PS
