#include "parser/containers/ts/TSTransportStreamParser.h"

#include "parser/containers/ts/TSPacketHdr.h"

namespace SPL_TS {

const uint8_t* TSTransportStreamParser::Search() {
    const int64_t remaining = GetRemaining();
    const bool lastPacket = IsEndOfInput() && remaining >= static_cast<int64_t>(TSPacketHdr::kPacketSize);
    if (remaining < static_cast<int64_t>(window) && !lastPacket) {
        return nullptr;
    }
    // The common case, a packet right where the last one ended, without the
    // general search.
    const uint8_t* p = data_ + position_;
    if (remaining > static_cast<int64_t>(GetMinimumRemaining()) && TSPacketHdr::IsSyncByte(p)) {
        position_ += GetStep();
        return p;
    }
    return SPL::BaseParserSimple::FindNext();
}

// Searching, at least the minimum remaining bytes follow p. With the stride
// known, a packet start is taken only when the next packet's sync byte
// follows it: a 0x47 in the payload of a packet cut at the start of the
// input would otherwise swallow the first whole packet.
bool TSTransportStreamParser::IsSync(const uint8_t* p) {
    return TSPacketHdr::IsSyncByte(p) && (!strideKnown || TSPacketHdr::IsSyncByte(p + window));
}

bool TSTransportStreamParser::IsSyncInTail(const uint8_t* p, int32_t available) {
    return available >= static_cast<int32_t>(TSPacketHdr::kPacketSize) && TSPacketHdr::IsSyncByte(p);
}

}  // namespace SPL_TS
