#pragma once
// The program stream that parses the PES packets of one transport-stream
// PID for the filter: its streams are named by the PID (PID mode), whatever
// their PES stream_id, and get the expected kind the library's PID program
// stream gives them (the stream_id, replaced by what the PMT stream_type
// says, replaced by the kind the PMT classification forced). Kind 0 gets no
// placeholder, nor does any stream while detectors are off (an SL PID,
// whose one stream is built from its descriptors).

#include <cstdint>

#include "filter/adapters/DPSProgramStream.h"
#include "parser/framework/StreamIdentifier.h"

namespace DMX {

class DTSProgramStream : public DPSProgramStream {
public:
    uint32_t GetPID() const override { return identifier_.pid; }
    // Program and PID of the PID, PID mode; stream_id and substream id stay.
    void CompleteStreamId(SPL::StreamIdentifier& identifier) override;
    SPL_PS::PSStreamDetector* CreateStreamForId(const SPL::StreamIdentifier& identifier) override;

    // The PID's identifier, its PMT stream_type and forced kind (0: none).
    void SetStreamInfo(const SPL::StreamIdentifier& identifier, uint8_t streamType, uint32_t forcedKind);
    void SetDetectorsOn(bool on) { detectorsOn_ = on; }

    const SPL::StreamIdentifier& GetPIDIdentifier() const { return identifier_; }
    uint8_t GetStreamType() const { return streamType_; }
    uint32_t GetForcedKind() const { return forcedKind_; }

private:
    SPL::StreamIdentifier identifier_;
    uint8_t streamType_ = 0;
    uint32_t forcedKind_ = 0;
    bool detectorsOn_ = true;
};

}  // namespace DMX
