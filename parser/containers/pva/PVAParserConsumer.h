#pragma once
// Turns a sync position of a PVA stream into a packet event. The header and
// event are members, overwritten at every sync.

#include "parser/containers/pva/PVAHdr.h"
#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseParserConsumer.h"

#include <cstdint>

namespace SPL_PVA {

using PVAPacketEvent = SPL::BaseEventParser<PVAHdr>;

class PVAParserConsumer : public SPL::BaseParserConsumer {
public:
    PVAParserConsumer() : event_(&header_) {}
    PVAParserConsumer(const PVAParserConsumer&) = delete;
    PVAParserConsumer& operator=(const PVAParserConsumer&) = delete;
    ~PVAParserConsumer() override = default;

    SPL::BaseEvent* OnHeader(uint64_t position, const uint8_t* data, int32_t available) override;

private:
    PVAHdr header_;
    PVAPacketEvent event_;
};

}  // namespace SPL_PVA
