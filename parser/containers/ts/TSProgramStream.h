#pragma once
// The program stream that parses the PES packets of one transport-stream
// PID. Its streams are named by the PID (PID mode), whatever their PES
// stream_id, and their expected kind comes from the PMT entry of the PID
// when it has one, else from the stream_type and the stream_id.

#include <cstdint>

#include "parser/containers/ps/PSProgramStream.h"
#include "parser/framework/StreamIdentifier.h"

namespace SPL_TS {

class TSProgramStream : public SPL_PS::PSProgramStream {
public:
    TSProgramStream() = default;
    ~TSProgramStream() override = default;

    // The PID of the stored identifier.
    uint32_t GetPID() const override { return identifier_.pid; }
    // Program and PID from the stored identifier, PID mode on; stream_id and
    // substream id stay.
    void CompleteStreamId(SPL::StreamIdentifier& identifier) override;
    // A placeholder of the kind ExpectedKind chooses, as a child. None for
    // kind 0: no detector could ever recognise such a stream, and its
    // placeholder would only fill a detection buffer.
    SPL_PS::PSStreamDetector* CreateStreamForId(const SPL::StreamIdentifier& identifier) override;

    // The PID's identifier, its PMT stream_type and the kind its PMT entry
    // gave it (0 for none).
    void SetStreamInfo(const SPL::StreamIdentifier& identifier, uint8_t streamType, uint32_t forcedKind);

    // The expected kind of a PES stream_id on a PID: from the stream_id,
    // replaced by what the stream_type says, replaced by a forced kind.
    static uint32_t ExpectedKind(uint8_t streamId, uint8_t streamType, uint32_t forcedKind);
    // The placeholder container makes (its CreateDetector) for a stream of a
    // PID with that stream_type and forced kind, adopted as its child; null
    // for kind 0 or when none can be made.
    static SPL_PS::PSStreamDetector* CreatePlaceholder(SPL_PS::PSProgramStream& container,
                                                       const SPL::StreamIdentifier& identifier, uint8_t streamType,
                                                       uint32_t forcedKind);

    const SPL::StreamIdentifier& GetPIDIdentifier() const { return identifier_; }
    uint8_t GetStreamType() const { return streamType_; }
    uint32_t GetForcedKind() const { return forcedKind_; }

private:
    uint8_t streamType_ = 0;
    SPL::StreamIdentifier identifier_;
    uint32_t forcedKind_ = 0;
};

}  // namespace SPL_TS
