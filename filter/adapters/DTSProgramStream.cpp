#include "filter/adapters/DTSProgramStream.h"

#include "parser/containers/ts/TSProgramStream.h"
#include "parser/framework/StreamKind.h"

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
    const uint32_t kind = SPL_TS::TSProgramStream::ExpectedKind(identifier.streamId, streamType_, forcedKind_);
    if (kind == SPL::StreamKind_Unknown) {
        return nullptr;
    }
    SPL_PS::PSStreamDetector* placeholder = CreateDetector(identifier, kind);
    if (placeholder != nullptr) {
        AddChild(placeholder);
    }
    return placeholder;
}

}  // namespace DMX
