/*
 * Chooses which kind of stream to expect on a PID and makes the detection placeholder for it.
 * SetStreamInfo stores the PID's identifier, stream_type and forced kind; CreateStreamForId later
 * passes the last two to the static CreatePlaceholder, which asks ExpectedKind for the kind.
 * SetStreamInfo therefore has to come first for the PMT data to count, and a later call changes
 * only placeholders made after it.
 */
#include "parser/containers/ts/TSProgramStream.h"

#include "parser/framework/StreamKind.h"

namespace SPL_TS {

void TSProgramStream::SetStreamInfo(const SPL::StreamIdentifier& identifier, uint8_t streamType, uint32_t forcedKind) {
    identifier_ = identifier;
    streamType_ = streamType;
    forcedKind_ = forcedKind;
}

void TSProgramStream::CompleteStreamId(SPL::StreamIdentifier& identifier) {
    identifier.program = identifier_.program;
    identifier.pid = identifier_.pid;
    identifier.pidMode = 1;
}

// The first source that gives an answer wins: forced kind, then stream_type, then the stream_id
// range. With no forced kind, stream_type 0x1B on stream_id 0xE0 gives H264, while an unlisted
// type such as 0x06 on 0xE0 falls through to MPEGVideo.
uint32_t TSProgramStream::ExpectedKind(uint8_t streamId, uint8_t streamType, uint32_t forcedKind) {
    if (forcedKind != SPL::StreamKind_Unknown) {
        return forcedKind;
    }
    switch (streamType) {
        case 0x01:
        case 0x02:
            return SPL::StreamKind_MPEGVideo;
        case 0x03:
        case 0x04:
            return SPL::StreamKind_MPEGAudio;
        case 0x0F:
            return SPL::StreamKind_AACADTS;
        case 0x10:
            return SPL::StreamKind_MPEG4Video;
        case 0x1B:
            return SPL::StreamKind_H264;
        case 0x81:
            return SPL::StreamKind_AC3;
        case 0xEA:
            return SPL::StreamKind_VC1;
        default:
            break;
    }
    if (streamId >= 0xE0 && streamId <= 0xEF) {
        return SPL::StreamKind_MPEGVideo;
    }
    if (streamId >= 0xC0 && streamId <= 0xDF) {
        return SPL::StreamKind_MPEGAudio;
    }
    if (streamId == 0xBD) {
        return SPL::StreamKind_AC3;
    }
    return SPL::StreamKind_Unknown;
}

SPL_PS::PSStreamDetector* TSProgramStream::CreatePlaceholder(SPL_PS::PSProgramStream& container,
                                                             const SPL::StreamIdentifier& identifier,
                                                             uint8_t streamType, uint32_t forcedKind) {
    const uint32_t kind = ExpectedKind(identifier.streamId, streamType, forcedKind);
    if (kind == SPL::StreamKind_Unknown) {
        return nullptr;
    }
    SPL_PS::PSStreamDetector* placeholder = container.CreateDetector(identifier, kind);
    // CreateDetector may return null; only a real placeholder is added as a child, and the caller
    // gets the null.
    if (placeholder != nullptr) {
        container.AddChild(placeholder);
    }
    return placeholder;
}

SPL_PS::PSStreamDetector* TSProgramStream::CreateStreamForId(const SPL::StreamIdentifier& identifier) {
    return CreatePlaceholder(*this, identifier, streamType_, forcedKind_);
}

}  // namespace SPL_TS
