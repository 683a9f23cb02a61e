#pragma once
// Turns a transport packet start into a packet event. One header, one
// adaptation-field object and one event are reused for every packet, so
// parsing a packet allocates nothing; an event stays valid until the next
// OnHeader.

#include <cstdint>

#include "parser/containers/ts/TSAdaptationField.h"
#include "parser/containers/ts/TSPacketHdr.h"
#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseParserConsumer.h"

namespace SPL_TS {

class TSTransportStreamParserConsumer : public SPL::BaseParserConsumer {
public:
    using PacketEvent = SPL::BaseEventParser<TSPacketHdr>;

    TSTransportStreamParserConsumer() = default;
    TSTransportStreamParserConsumer(const TSTransportStreamParserConsumer&) = delete;
    TSTransportStreamParserConsumer& operator=(const TSTransportStreamParserConsumer&) = delete;
    ~TSTransportStreamParserConsumer() override = default;

    // Null when no valid packet header starts at data, or when fewer than
    // 188 bytes (one whole packet) are available from it.
    // Inline: the parse loop calls it for every packet.
    SPL::BaseEvent* OnHeader(uint64_t position, const uint8_t* data, int32_t available) override {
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
    void Reset() override {}

    // The stride the packets occupy (188, 192 or 204), carried in the header.
    void SetPacketSize(uint8_t size) { header.SetPacketSize(size); }
    const TSPacketHdr& GetHeader() const { return header; }

private:
    TSPacketHdr header;
    PacketEvent event;
    TSAdaptationField adaptationField;
};

}  // namespace SPL_TS
