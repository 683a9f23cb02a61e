/*
 * Offers the bytes at a start code to each header parser in turn and returns the event of the
 * first that accepts them.
 */
#include "parser/containers/ss/SSParserConsumer.h"

namespace SPL_SS {

// Each event points at a header member of the same object, so a member-wise copy would refer to
// the original's headers.
SSParserConsumer::SSParserConsumer() : packEvent_(&pack_), packetEvent_(&packet_), systemEvent_(&system_) {}

SPL::BaseEvent* SSParserConsumer::OnHeader(uint64_t position, const uint8_t* data, int32_t available) {
    if (data == nullptr || available <= 0) {
        return nullptr;
    }
    const auto size = static_cast<uint32_t>(available);
    SPL::BaseEvent* event = nullptr;
    if (pack_.Parse(data, size)) {
        event = &packEvent_;
    } else if (packet_.Parse(data, size)) {
        event = &packetEvent_;
    } else if (system_.ParseSection(data, size)) {
        event = &systemEvent_;
    } else {
        return nullptr;
    }
    event->Set(position, data, size, false, false);
    return event;
}

}  // namespace SPL_SS
