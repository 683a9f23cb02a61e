#pragma once
// Turns a start code of a program stream into an event: a pack header, a
// PES packet header, a system header or a program stream map, tried in that
// order (the first that parses wins). Because the PES test comes first and
// accepts stream_id 0xBC, a map whose byte 6 begins '10' is taken as a PES
// packet of stream 0xBC.
//
// The headers and events are members, overwritten at every start code.

#include "parser/containers/ps/PSHdrSysPack.h"
#include "parser/containers/ps/PSMap.h"
#include "parser/containers/ps/PSPackHeader.h"
#include "parser/containers/ps/PSPesPacket.h"
#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseParserConsumer.h"

#include <cstdint>

namespace SPL_PS {

using PackHeaderEvent = SPL::BaseEventParser<PSPackHeader>;
using SystemHeaderEvent = SPL::BaseEventParser<PSHdrSysPack>;
using MapEvent = SPL::BaseEventParser<PSMap>;

class PSProgramStreamParserConsumer : public SPL::BaseParserConsumer {
public:
    PSProgramStreamParserConsumer();
    PSProgramStreamParserConsumer(const PSProgramStreamParserConsumer&) = delete;
    PSProgramStreamParserConsumer& operator=(const PSProgramStreamParserConsumer&) = delete;
    ~PSProgramStreamParserConsumer() override = default;

    // available: bytes from the start code to the end of the input.
    SPL::BaseEvent* OnHeader(uint64_t position, const uint8_t* data, int32_t available) override;

    const PSPackHeader& GetPackHeader() const { return pack_; }
    const PSPesPacket& GetPesPacket() const { return pes_; }
    const PSHdrSysPack& GetSystemHeader() const { return system_; }
    const PSMap& GetMap() const { return map_; }

private:
    PSPackHeader pack_;
    PSPesPacket pes_;
    PSHdrSysPack system_;
    PSMap map_;
    PackHeaderEvent packEvent_;
    SPL::BaseEventParser<PSPesPacket> pesEvent_;
    SystemHeaderEvent systemEvent_;
    MapEvent mapEvent_;
};

}  // namespace SPL_PS
