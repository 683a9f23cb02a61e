/*
 * Routes each parser event by type to its virtual handler; both handlers end in one shared step
 * that publishes the new state and reports how many bytes were taken.
 */
#include "parser/elementary/avs/AVSStream.h"

namespace SPL_AVS {

namespace {

// The bytes a header event takes: its start code.
template <typename Event>
uint8_t HeaderLength(const Event* event) {
    constexpr uint8_t kStartCodeSize = 4;
    // An event without a header record still takes the four bytes of a start code.
    return event->GetHeader() != nullptr ? event->GetHeader()->header_length : kStartCodeSize;
}

}  // namespace

AVSStream::AVSStream() = default;

AVSStream::AVSStream(const SPL::StreamIdentifier& identifier) : SPL::BaseStream(identifier, nullptr) {}

bool AVSStream::Handle(E_AVSStreamState state, SPL::BaseEvent* event, uint8_t headerLength, SPL::ConsumeInfo* info) {
    // Listeners are told before the consumed count is written; a null info only skips that count.
    NotifyState(state, event);
    if (info != nullptr) {
        info->consumed = headerLength;
    }
    return true;
}

bool AVSStream::OnSeqHdr(AVSSeqHdrEvent* event, SPL::ConsumeInfo* info) {
    return Handle(AVSStateSeqHdr, event, HeaderLength(event), info);
}

bool AVSStream::OnSlice(AVSSliceEvent* event, SPL::ConsumeInfo* info) {
    return Handle(AVSStateSlice, event, HeaderLength(event), info);
}

bool AVSStream::OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) {
    if (auto* e = SPL::EventAs<AVSSeqHdrEvent>(event)) {
        return OnSeqHdr(e, info);
    }
    if (auto* e = SPL::EventAs<AVSSliceEvent>(event)) {
        return OnSlice(e, info);
    }
    return false;
}

// Accepts the call without writing to the consume info.
bool AVSStream::OnData(uint64_t, const uint8_t*, int32_t, SPL::ConsumeInfo*, bool) { return true; }

// The last recorded state is left as it is.
void AVSStream::Reset() {}

}  // namespace SPL_AVS
