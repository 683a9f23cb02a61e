#pragma once
// The stream of a PID that carries MPEG-4 SL-packetised PES (stream_type
// 0x12 or 0x13). Its one elementary stream is not detected: it is built from
// the ES descriptor that the object descriptors announced, H.264 or AAC, and
// takes every PES packet of the PID.

#include <cstdint>

#include "parser/containers/mpeg4/MPEG4DescriptorES.h"
#include "parser/containers/ps/PSPESStreamSL.h"
#include "parser/containers/ts/TSStreamPID.h"
#include "parser/elementary/h264/H264ParserProcessorNALU.h"
#include "parser/framework/BaseStreamTemplate.h"
#include "parser/framework/EmbeddedLoops.h"

namespace SPL_TS {

// SL-packetised H.264: length-prefixed NAL units.
using TSSLVideoStream = SPL::BaseStreamTemplate<SPL_H264::H264ParserProcessorNALU, SPL_PS::PSPESStreamSL>;
// SL-packetised AAC.
using TSSLAudioStream = SPL::BaseStreamTemplate<SPL::AACInPlaceLoop, SPL_PS::PSPESStreamSL>;

class TSStreamPIDSL : public TSStreamPID {
public:
    // The PES stream_id of the identifier the elementary stream gets.
    static constexpr uint8_t kStreamId = 0xE0;

    // slKind: the kind the transport stream chose from the ES descriptor's
    // streamType (15 audio, 27 visual, 0 other); it is the stream_type of
    // the PID stream, whose kind is 0.
    TSStreamPIDSL(uint16_t pid, uint16_t programNumber, uint8_t slKind,
                  const SPL_MPEG4::MPEG4DescriptorES& esDescriptor);
    ~TSStreamPIDSL() override = default;

    // Nothing to detect.
    bool DetectAll(bool final) override;
    // Builds the elementary stream the ES descriptor names, once; a stream
    // of another streamType gets none. Placeholders the program stream made
    // for the PID's packets meanwhile are released.
    void CreateDetectedStreams() override;

    const SPL_MPEG4::MPEG4DescriptorES& GetESDescriptor() const { return esDescriptor_; }
    // The elementary stream built, or null.
    SPL_PS::PSPESStreamSL* GetSLStream() const { return slStream_; }

private:
    SPL_PS::PSPESStreamSL* BuildVideoStream(const SPL::StreamIdentifier& identifier) const;
    SPL_PS::PSPESStreamSL* BuildAudioStream(const SPL::StreamIdentifier& identifier) const;

    SPL_MPEG4::MPEG4DescriptorES esDescriptor_;
    SPL_PS::PSPESStreamSL* slStream_ = nullptr;
};

}  // namespace SPL_TS
