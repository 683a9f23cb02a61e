/*
 * Gives the PES streams of one transport PID their names and expected kinds. SetStreamInfo stores
 * the PID's identity, which CompleteStreamId stamps on identifiers and CreateStreamForId uses for
 * placeholders, so it has to run before streams are created.
 */
#include "filter/adapters/DTSProgramStream.h"

#include "parser/containers/ts/TSProgramStream.h"

namespace DMX {

void DTSProgramStream::SetStreamInfo(const SPL::StreamIdentifier& identifier, uint8_t streamType,
                                     uint32_t forcedKind) {
    identifier_ = identifier;
    streamType_ = streamType;
    forcedKind_ = forcedKind;
}

void DTSProgramStream::CompleteStreamId(SPL::StreamIdentifier& identifier) {
    identifier.program = identifier_.program;
    identifier.pid = identifier_.pid;
    identifier.pidMode = 1;
}

SPL_PS::PSStreamDetector* DTSProgramStream::CreateStreamForId(const SPL::StreamIdentifier& identifier) {
    if (!detectorsOn_) {
        return nullptr;
    }
    return SPL_TS::TSProgramStream::CreatePlaceholder(*this, identifier, streamType_, forcedKind_);
}

}  // namespace DMX
