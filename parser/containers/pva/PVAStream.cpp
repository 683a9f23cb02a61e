/*
 * Hands each PVA packet to the stream object of its stream id and passes the bytes that follow to
 * whichever stream is current. A packet whose id has no stream yet gets a placeholder, which
 * becomes current and receives that same packet. OnData looks at no identifier, so it relies on
 * the preceding packet event having set the current stream.
 */
#include "parser/containers/pva/PVAStream.h"

#include "parser/containers/StreamCopies.h"
#include "parser/framework/StreamKind.h"

#include <new>

namespace SPL_PVA {

void PVAStream::RemoveChild(SPL::BaseRelation* child) {
    // Done before the unlink, so that the map does not go on naming a stream that is no longer a
    // child.
    streams_.Forget(child);
    SPL::BaseRelation::RemoveChild(child);
}

void PVAStream::Close() { streams_.CloseAll(); }

void PVAStream::CreateStreams(PVAStream& target) {
    for (const auto& [id, stream] : streams_.GetMap()) {
        // AddStream ignores null, so the result of Make needs no test here.
        target.AddStream(
            SPL::StreamCopies<PVAEStream>::Make(stream->GetDescriptor(), id, SPL::CopiedFormats::VideoAndAudio));
    }
}

bool PVAStream::OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) {
    if (auto* packet = SPL::EventAs<PVAPacketEvent>(event)) {
        return OnPVAPacket(packet, info);
    }
    return false;
}

bool PVAStream::OnPVAPacket(PVAPacketEvent* event, SPL::ConsumeInfo* info) {
    NotifyState(PVAStreamState_Packet, event);
    SPL::StreamIdentifier id;
    id.Set(0, static_cast<uint8_t>(event->GetHeader()->GetStreamId()), 0, 0, 0);

    PVAEStream* stream = FindStream(id);
    // For an unknown id this clears the current stream before a placeholder is tried. If none can
    // be made, OnData finds no current stream and the rest of the dropped packet does not run into
    // the previous one's stream.
    if (stream != streams_.GetCurrent()) {
        streams_.SetCurrent(stream);
        NotifyState(PVAStreamState_CurrentChanged, nullptr);
    }
    if (stream == nullptr) {
        PVAStreamDetector* placeholder = CreateStreamForId(id);
        if (placeholder == nullptr) {
            return true;  // the packet is dropped
        }
        AddDetector(placeholder);
        streams_.SetCurrent(placeholder);
        stream = placeholder;
    }
    return static_cast<SPL::BaseEventConsumer*>(stream)->OnEvent(event, info);
}

PVAStreamDetector* PVAStream::CreateStreamForId(const SPL::StreamIdentifier& identifier) {
    uint32_t kind = SPL::StreamKind_Unknown;
    if (identifier.streamId == PVAHdr::kVideo) {
        kind = SPL::StreamKind_MPEGVideo;
    } else if (identifier.streamId == PVAHdr::kAudio) {
        kind = SPL::StreamKind_MPEGAudio;
    }
    PVAStreamDetector* placeholder = CreateDetector(identifier, kind);
    if (placeholder != nullptr) {
        // Made a child at once, so the placeholder has its owner before OnPVAPacket registers it
        // as a detector.
        AddChild(placeholder);
    }
    return placeholder;
}

PVAStreamDetector* PVAStream::CreateDetector(const SPL::StreamIdentifier& identifier, uint32_t kind) {
    try {
        return new PVAStreamDetector(identifier, this, kind);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool PVAStream::OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                       bool discontinuity) {
    PVAEStream* current = streams_.GetCurrent();
    if (current == nullptr) {
        return true;
    }
    return static_cast<SPL::BaseEventConsumer*>(current)->OnData(position, data, size, info, discontinuity);
}

void PVAStream::Reset() { streams_.ResetAll(); }

PVAEStream* PVAStream::FindStream(const SPL::StreamIdentifier& identifier) {
    if (PVAEStream* stream = streams_.Find(identifier)) {
        return stream;
    }
    return BaseDetect::FindStream(identifier);
}

void PVAStream::AddStream(PVAEStream* stream) {
    if (stream == nullptr) {
        return;
    }
    AddChild(stream);
    streams_.Set(stream);
    streams_.SetCurrent(stream);
    // Listeners get no event with this state, so the map and the current stream must already be
    // set for them to find the new stream.
    NotifyState(PVAStreamState_StreamAdded, nullptr);
}

// OnPVAPacket makes placeholders current, so streams_ has to be told when one is released.
void PVAStream::OnDetectorReleased(PVAStreamDetector* detector) { streams_.Forget(detector); }

}  // namespace SPL_PVA
