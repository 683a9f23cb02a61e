#include "parser/containers/ts/TSTransportStreamParserConsumer.h"

namespace SPL_TS {

SPL::BaseEvent* TSTransportStreamParserConsumer::OnHeader(uint64_t position, const uint8_t* data,
                                                          int32_t available) {
    // Whoever takes the event reads the whole 188-byte packet from data.
    if (data == nullptr || available < static_cast<int32_t>(TSPacketHdr::kPacketSize)) {
        return nullptr;
    }
    if (!header.ParseWithField(data, static_cast<uint32_t>(available), &adaptationField)) {
        return nullptr;
    }
    event.SetHeader(&header);
    event.Set(position, data, static_cast<uint32_t>(available), false, false);
    return &event;
}

}  // namespace SPL_TS
