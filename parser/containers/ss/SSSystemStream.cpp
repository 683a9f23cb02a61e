/*
 * Sorts the parse loop's events and sends packet data to the stream it belongs to. OnPacket looks
 * up the stream and makes it current, and OnData hands later bytes to that current stream, so a
 * packet event has to come before its continuation. An unknown video or audio id first gets a
 * placeholder, and AddStream later enters the real stream in the map. Listeners are told of a
 * packet before it is routed.
 */
#include "parser/containers/ss/SSSystemStream.h"

#include "parser/framework/StreamKind.h"

#include <new>

namespace SPL_SS {

namespace {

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

void SSSystemStream::RemoveChild(SPL::BaseRelation* child) {
    streams_.Forget(child);
    SPL::BaseRelation::RemoveChild(child);
}

void SSSystemStream::Close() { streams_.CloseAll(); }

bool SSSystemStream::OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) {
    if (auto* pack = SPL::EventAs<PackEvent>(event)) {
        return Consumed(OnPackHeader(pack), info, static_cast<int32_t>(SSHdrPack::kSize));
    }
    if (auto* packet = SPL::EventAs<PacketEvent>(event)) {
        // Consumption is not set here: the stream that receives the packet measures it and fills
        // info.
        return OnPacket(packet, info);
    }
    if (auto* system = SPL::EventAs<SystemHeaderEvent>(event)) {
        // The length field does not count the 4-byte start code or its own 2 bytes: a value of 12
        // makes 18 bytes.
        return Consumed(OnSystemHeader(system), info, system->GetHeader()->GetHeaderLength() + 6);
    }
    return false;
}

bool SSSystemStream::OnPackHeader(PackEvent* event) {
    NotifyState(SystemStreamState_PackHeader, event);
    return true;
}

bool SSSystemStream::OnSystemHeader(SystemHeaderEvent* event) {
    NotifyState(SystemStreamState_SystemHeader, event);
    return true;
}

bool SSSystemStream::OnPacket(PacketEvent* event, SPL::ConsumeInfo* info) {
    NotifyState(SystemStreamState_PacketHeader, event);
    SPL::StreamIdentifier id;
    id.Set(0, event->GetHeader()->GetStreamId(), 0, 0, 0);
    CompleteStreamId(id);

    SSESStream* stream = FindStream(id);
    // An id without a stream clears the current stream, so that OnData does not give this packet's
    // bytes to the previous one. A new id therefore has no current stream during its first packet;
    // at the second, FindStream returns the placeholder, which then becomes current.
    if (stream != streams_.GetCurrent()) {
        streams_.SetCurrent(stream);
        NotifyState(SystemStreamState_CurrentChanged, nullptr);
    }
    if (stream == nullptr) {
        SSStreamDetector* placeholder = CreateStreamForId(id);
        if (placeholder == nullptr) {
            // Nothing is remembered about the id, so its next packet comes through here again,
            // which also retries a failed allocation.
            return true;  // the packet is dropped
        }
        AddDetector(placeholder);
        stream = placeholder;
    }
    return static_cast<SPL::BaseEventConsumer*>(stream)->OnEvent(event, info);
}

void SSSystemStream::CompleteStreamId(SPL::StreamIdentifier& identifier) {
    identifier.program = 0;
    identifier.pid = 0;
    identifier.pidMode = 0;
    // Lookup needs an exact match, so the substream is set to 0 when the first entry of this
    // stream id has 0; otherwise it stays as given.
    const SPL::StreamIdentifier* first = streams_.FirstWithStreamId(identifier.streamId);
    if (first != nullptr && first->substreamId == 0) {
        identifier.substreamId = 0;
    }
}

SSStreamDetector* SSSystemStream::CreateStreamForId(const SPL::StreamIdentifier& identifier) {
    uint32_t kind = SPL::StreamKind_Unknown;
    if (identifier.IsVideo()) {
        kind = SPL::StreamKind_MPEGVideo;
    } else if (identifier.IsAudio()) {
        kind = SPL::StreamKind_MPEGAudio;
    } else {
        return nullptr;
    }
    SSStreamDetector* placeholder = CreateDetector(identifier, kind);
    if (placeholder != nullptr) {
        // As a child the placeholder is released with the system stream; OnPacket only registers
        // it as a detector.
        AddChild(placeholder);
    }
    return placeholder;
}

SSStreamDetector* SSSystemStream::CreateDetector(const SPL::StreamIdentifier& identifier, uint32_t kind) {
    try {
        return new SSStreamDetector(identifier, this, kind);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool SSSystemStream::OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                            bool discontinuity) {
    SSESStream* current = streams_.GetCurrent();
    // Reached for the rest of a dropped packet; info is left untouched.
    if (current == nullptr) {
        return true;
    }
    return static_cast<SPL::BaseEventConsumer*>(current)->OnData(position, data, size, info, discontinuity);
}

void SSSystemStream::Reset() { streams_.ResetAll(); }

SSESStream* SSSystemStream::FindStream(const SPL::StreamIdentifier& identifier) {
    // The map goes first, so a stream entered there wins over a placeholder of the same id.
    if (SSESStream* stream = streams_.Find(identifier)) {
        return stream;
    }
    return BaseDetect::FindStream(identifier);
}

void SSSystemStream::AddStream(SSESStream* stream) {
    if (stream == nullptr) {
        return;
    }
    AddChild(stream);
    streams_.Set(stream);
    streams_.SetCurrent(stream);
    // Sent last, so that a listener already finds the new stream through GetCurrentStream and
    // GetStreams. State 4 is not sent for this change.
    NotifyState(SystemStreamState_StreamAdded, nullptr);
}

// OnPacket can make a placeholder the current stream, so streams_ has to learn of its release too.
void SSSystemStream::OnDetectorReleased(SSStreamDetector* detector) { streams_.Forget(detector); }

}  // namespace SPL_SS
