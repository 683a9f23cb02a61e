/*
 * Offers the bytes at a start code to four header parsers in turn and returns the member event
 * bound to the one that succeeds, so what an event shows lasts only until a later call parses over
 * it.
 */
#include "parser/containers/ps/PSProgramStreamParserConsumer.h"

namespace SPL_PS {

PSProgramStreamParserConsumer::PSProgramStreamParserConsumer()
    : packEvent_(&pack_), pesEvent_(&pes_), systemEvent_(&system_), mapEvent_(&map_) {}

SPL::BaseEvent* PSProgramStreamParserConsumer::OnHeader(uint64_t position, const uint8_t* data, int32_t available) {
    if (data == nullptr || available <= 0) {
        return nullptr;
    }
    const auto size = static_cast<uint32_t>(available);
    SPL::BaseEvent* event = nullptr;
    if (pack_.Parse(data, size)) {
        event = &packEvent_;
    } else if (pes_.Parse(data, size, true)) {
        event = &pesEvent_;
    } else if (system_.ParseSection(data, size)) {
        event = &systemEvent_;
    } else if (map_.ParseSection(data, size)) {
        event = &mapEvent_;
    } else {
        return nullptr;
    }
    // The event spans everything available, not just the header; its receiver has to limit itself
    // to the packet's own size.
    event->Set(position, data, size, false, false);
    return event;
}

}  // namespace SPL_PS
