#pragma once
// Turns a start code of an MPEG-1 system stream into an event: a pack
// header, a packet header or a system header (the same layout as in program
// streams), tried in that order. The headers and events are members,
// overwritten at every start code.

#include "parser/containers/ps/PSHdrSysPack.h"
#include "parser/containers/ss/SSHdrPack.h"
#include "parser/containers/ss/SSHdrPacket.h"
#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseParserConsumer.h"

#include <cstdint>

namespace SPL_SS {

using PackEvent = SPL::BaseEventParser<SSHdrPack>;
using PacketEvent = SPL::BaseEventParser<SSHdrPacket>;
using SystemHeaderEvent = SPL::BaseEventParser<SPL_PS::PSHdrSysPack>;

class SSParserConsumer : public SPL::BaseParserConsumer {
public:
    SSParserConsumer();
    SSParserConsumer(const SSParserConsumer&) = delete;
    SSParserConsumer& operator=(const SSParserConsumer&) = delete;
    ~SSParserConsumer() override = default;

    SPL::BaseEvent* OnHeader(uint64_t position, const uint8_t* data, int32_t available) override;

private:
    SSHdrPack pack_;
    SSHdrPacket packet_;
    SPL_PS::PSHdrSysPack system_;
    PackEvent packEvent_;
    PacketEvent packetEvent_;
    SystemHeaderEvent systemEvent_;
};

}  // namespace SPL_SS
