/*
 * Raises one header event per packet start: Process parses the header behind the substream id,
 * wraps it in an event and calls OnFrameHeader, the handler OnEvent also uses for events from
 * outside.
 */
#include "parser/elementary/lpcm/LPCMStream.h"

namespace SPL_LPCM {

namespace {

constexpr int32_t kSubstreamIdBytes = 1;

}  // namespace

bool LPCMStream::OnFrameHeader(Event* event) {
    NotifyState(LPCMStreamState_FrameHeader, event);
    return true;
}

bool LPCMStream::OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* /*info*/) {
    auto* header = SPL::EventAs<Event>(event);
    return header != nullptr && OnFrameHeader(header);
}

bool LPCMStream::OnData(uint64_t, const uint8_t*, int32_t, SPL::ConsumeInfo*, bool) { return true; }

bool LPCMStream::Process(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity, bool packetStart) {
    // At least 7 bytes are needed, the id and the 6-byte header.
    if (!packetStart || data == nullptr || size < kSubstreamIdBytes + LPCMHdr::kHeaderBytes) {
        return false;
    }
    LPCMHdr header;
    if (!header.Parse(data + kSubstreamIdBytes, size - kSubstreamIdBytes)) {
        return false;
    }
    // The event is built on the address of header, so header must outlive it.
    Event event(&header);
    event.Set(position, data, static_cast<uint32_t>(size), discontinuity, false);
    // The handler's result is ignored, so an override returning false does not make Process fail.
    OnFrameHeader(&event);
    // The event lives on this call's stack only.
    SetState(LPCMStreamState_FrameHeader, nullptr);
    return true;
}

}  // namespace SPL_LPCM
