/*
 * Supplies the defaults of the PID stream interface: packet and payload calls report success
 * without using the data, Close does nothing, and SetStreamInfo narrows PID and program to 16
 * bits.
 */
#include "parser/containers/ts/TSStreamPIDBase.h"

namespace SPL_TS {

bool TSStreamPIDBase::OnTSPacket(uint64_t, const uint8_t*, uint32_t, bool) { return true; }

bool TSStreamPIDBase::OnTSPayload(uint64_t, const uint8_t*, uint32_t, bool, bool) { return true; }

void TSStreamPIDBase::SetStreamInfo(const SPL::StreamIdentifier& identifier, uint8_t streamType, uint32_t streamKind) {
    pid_ = static_cast<uint16_t>(identifier.pid);
    programNumber_ = static_cast<uint16_t>(identifier.program);
    streamType_ = streamType;
    streamKind_ = streamKind;
}

void TSStreamPIDBase::Close() {}

}  // namespace SPL_TS
