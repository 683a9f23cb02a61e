/*
 * Routes parsed PES packets to streams or detector placeholders, and feeds the parse loop that
 * produces them. LoopDriver passes windows of the source to the loop, PackAndPesConsumer turns
 * header bytes into events, and DetectionContainer picks the receiver in OnPacket. That choice is
 * kept in current_, which OnData uses for the bytes that follow, so a packet's header must come
 * before its data. AddStream, RemoveChild and OnDetectorReleased also change current_ as detection
 * replaces or removes receivers.
 */
#include "tests/parser/framework/detection/support/DetectionContainer.h"

#include <algorithm>

namespace DetectionTest {

// The video and audio ranges are tested before the PID, so 0xE0 is video in both modes, while 0xBD
// is private stream 1 without a PID and unknown with one.
uint32_t DetectionContainer::ExpectedKindOf(uint8_t streamId) const {
    if (streamId >= 0xE0 && streamId <= 0xEF) {
        return SPL::StreamKind_MPEGVideo;
    }
    if (streamId >= 0xC0 && streamId <= 0xDF) {
        return SPL::StreamKind_MPEGAudio;
    }
    if (pid_ != 0) {
        return SPL::StreamKind_Unknown;
    }
    switch (streamId) {
        case 0xBD:
            return SPL::StreamKind_PrivateStream1;
        case 0xBE:
            return SPL::StreamKind_Padding;
        case 0xBF:
            return SPL::StreamKind_PrivateStream2;
        default:
            return SPL::StreamKind_Unknown;
    }
}

// The event's dynamic type selects the handling. A pack header is used up here: if its byte 13 is
// 0xFA, the low three bits add 2 and 16 bytes are consumed. Other event types return false.
bool DetectionContainer::OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) {
    if (auto* pes = dynamic_cast<SPL::BaseEventParser<SPL_PS::PSPesPacket>*>(event)) {
        return OnPacket(pes, info);
    }
    if (auto* pack = dynamic_cast<SPL::BaseEventParser<SPL_PS::PSPackHeader>*>(event)) {
        // Its fixed fields, then pack_stuffing_length bytes.
        info->consumed = 14 + (pack->GetData()[13] & 7);
        return true;
    }
    return false;
}

bool DetectionContainer::OnPacket(SPL::BaseEventParser<SPL_PS::PSPesPacket>* event, SPL::ConsumeInfo* info) {
    const SPL_PS::PSPesPacket& header = *event->GetHeader();
    SPL::StreamIdentifier id;
    if (pid_ != 0) {
        id.Set(1, header.GetStreamId(), 0, pid_, 1);
    } else {
        id.Set(0, header.GetStreamId(), header.GetSubstreamId(), 0, 0);
    }
    // A private stream 1 registered whole keeps all its packets.
    for (const auto& [key, stream] : streams_) {
        // The first entry with this stream id decides. If 0xBD is registered with substream 0, a
        // packet of substream 0x80 is looked up as substream 0 and reaches that stream instead of
        // getting a new placeholder. 0xBF is exempt and keeps its own substream id.
        if (key.streamId == id.streamId) {
            if (key.substreamId == 0 && id.streamId != 0xBF) {
                id.substreamId = 0;
            }
            break;
        }
    }
    SPL_PS::PSPESStream* stream = FindStream(id);
    // Set even when nothing was found, so that if createDetector declines the stream, OnData
    // discards the packet's remaining bytes instead of giving them to the previous stream.
    current_ = stream;
    if (stream == nullptr) {
        Placeholder* placeholder = createDetector ? createDetector(*this, id, ExpectedKindOf(id.streamId))
                                                  : new Placeholder(id, this, ExpectedKindOf(id.streamId));
        if (placeholder == nullptr) {
            return true;
        }
        AddChild(placeholder);
        AddDetector(placeholder);
        current_ = stream = placeholder;
        // The placeholder is already a child, a registered detector and the current stream at this
        // point, so a call back into AddStream or OnDetectorReleased finds consistent state. The
        // event below still goes to the placeholder, through the local pointer.
        placeholder->CreateDetectedStream();
    }
    return static_cast<SPL::BaseEventConsumer*>(stream)->OnEvent(event, info);
}

bool DetectionContainer::OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                                bool discontinuity) {
    if (current_ == nullptr) {
        return true;
    }
    return current_->OnData(position, data, size, info, discontinuity);
}

// The streams stay registered. Clearing current_ means that data arriving before the next PES
// header is dropped.
void DetectionContainer::Reset() {
    for (auto& entry : streams_) {
        static_cast<SPL::BaseEventConsumer*>(entry.second)->Reset();
    }
    current_ = nullptr;
}

void DetectionContainer::Close() {
    for (auto& entry : streams_) {
        entry.second->Close();
    }
}

// Removes every map entry that points to the child, as one stream may be stored under several
// identifiers, and clears current_ so that OnData cannot reach a removed stream. Pointers are
// compared as BaseRelation because a base subobject can have a different address.
void DetectionContainer::RemoveChild(SPL::BaseRelation* child) {
    for (auto it = streams_.begin(); it != streams_.end();) {
        it = static_cast<SPL::BaseRelation*>(it->second) == child ? streams_.erase(it) : std::next(it);
    }
    if (static_cast<SPL::BaseRelation*>(current_) == child) {
        current_ = nullptr;
    }
    SPL::BaseRelation::RemoveChild(child);
}

// Registered streams take precedence; the lookup in BaseDetect is used when the map has no entry.
SPL_PS::PSPESStream* DetectionContainer::FindStream(const SPL::StreamIdentifier& identifier) {
    const auto found = streams_.find(identifier);
    if (found != streams_.end()) {
        return found->second;
    }
    return BaseDetect::FindStream(identifier);
}

void DetectionContainer::AddStream(SPL_PS::PSPESStream* stream) {
    if (stream == nullptr) {
        return;
    }
    AddChild(stream);
    // A stream already stored under this identifier is replaced in the map, but it is not removed
    // as a child here.
    streams_[stream->GetStreamId()] = stream;
    current_ = stream;
}

void DetectionContainer::OnDetectorReleased(Placeholder* detector) {
    released_.push_back(detector);
    // If AddStream has already made the detected stream current, that choice is left alone.
    if (current_ == detector) {
        current_ = nullptr;
    }
}

// Tries the pack header first, then the PES header. The returned event is a member that the next
// successful parse of the same kind overwrites, so it is valid just until then. A negative size
// counts as zero.
SPL::BaseEvent* PackAndPesConsumer::OnHeader(uint64_t position, const uint8_t* data, int32_t available) {
    const auto size = static_cast<uint32_t>(std::max(available, 0));
    if (pack.Parse(data, size)) {
        packEvent.Set(position, data, size, false, false);
        return &packEvent;
    }
    if (pes.Parse(data, size, true)) {
        pesEvent.Set(position, data, size, false, false);
        return &pesEvent;
    }
    return nullptr;
}

// Keeps windowPosition_ + window_.size() equal to readAt_. With a window of 40 bytes at 60 and a
// chunk of 100, the loop sees 140 bytes and readAt_ is 200. A skip of 50 empties the window and
// moves both positions to 250. Without a skip, 120 processed bytes leave 20 at position 180, which
// are presented again before the next chunk.
void LoopDriver::Step() {
    const size_t n = std::min(chunk_, source_.size() - readAt_);
    window_.insert(window_.end(), source_.begin() + static_cast<ptrdiff_t>(readAt_),
                   source_.begin() + static_cast<ptrdiff_t>(readAt_ + n));
    readAt_ += n;
    loop_.Process(windowPosition_, window_.data(), static_cast<int32_t>(window_.size()), false, false);
    const int64_t skip = loop_.GetSkipSize();
    if (skip > 0) {
        windowPosition_ += window_.size();
        window_.clear();
        const size_t dropped = std::min<size_t>(static_cast<size_t>(skip), source_.size() - readAt_);
        readAt_ += dropped;
        windowPosition_ += dropped;
        return;
    }
    const auto processed =
        static_cast<size_t>(std::clamp<int64_t>(loop_.GetProcessedSize(), 0, static_cast<int64_t>(window_.size())));
    window_.erase(window_.begin(), window_.begin() + static_cast<ptrdiff_t>(processed));
    windowPosition_ += processed;
}

// Stops at the end of the source even if position lies beyond it. The chunk size must not be zero,
// or the reading position might never advance.
void LoopDriver::RunUntil(size_t position) {
    while (readAt_ < source_.size() && readAt_ < position) {
        Step();
    }
}

void LoopDriver::Finish() {
    RunUntil(source_.size());
    // Called even when the window is empty, so the loop is told about the end in every case.
    loop_.ProcessEndOfInput(windowPosition_, window_.data(), static_cast<int32_t>(window_.size()), false, false);
    window_.clear();
    windowPosition_ = readAt_;
}

void LoopDriver::Rewind() {
    readAt_ = 0;
    window_.clear();
    windowPosition_ = 0;
}

}  // namespace DetectionTest
