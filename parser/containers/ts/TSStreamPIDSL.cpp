/*
 * Turns the ES descriptor copied at construction into one elementary stream for the PID.
 * CreateDetectedStreams picks a builder by the descriptor's streamType, stores the result in
 * slStream_, hands it to the program stream and then lets that program stream create its own
 * detected streams. Both builders give the new stream the descriptor's SL configuration before
 * returning it, and the video builder also parses parameter sets into it.
 */
#include "parser/containers/ts/TSStreamPIDSL.h"

#include <new>

#include "parser/containers/mpeg4/MPEG4DescriptorDecoderConfig.h"
#include "parser/framework/StreamKind.h"

namespace SPL_TS {

TSStreamPIDSL::TSStreamPIDSL(uint16_t pid, uint16_t programNumber, uint8_t slKind,
                             const SPL_MPEG4::MPEG4DescriptorES& esDescriptor)
    : TSStreamPID(pid, programNumber, slKind, SPL::StreamKind_Unknown), esDescriptor_(esDescriptor) {}

bool TSStreamPIDSL::DetectAll(bool) { return true; }

void TSStreamPIDSL::CreateDetectedStreams() {
    if (slStream_ == nullptr) {
        SPL::StreamIdentifier identifier;
        identifier.Set(GetProgramNumber(), kStreamId, 0, GetPID(), 1);
        switch (esDescriptor_.decoderConfig.streamType) {
            case SPL_MPEG4::MPEG4DescriptorDecoderConfig::kStreamTypeVisual:
                slStream_ = BuildVideoStream(identifier);
                break;
            case SPL_MPEG4::MPEG4DescriptorDecoderConfig::kStreamTypeAudio:
                slStream_ = BuildAudioStream(identifier);
                break;
            default:
                break;
        }
        // Null here means another streamType or a failed allocation. slStream_ then stays null, so
        // a later call goes through the switch again; once it is set, the block is skipped and the
        // stream is not added twice.
        if (slStream_ != nullptr) {
            GetProgramStream().AddStream(slStream_);
        }
    }
    GetProgramStream().CreateDetectedStreams();
}

SPL_PS::PSPESStreamSL* TSStreamPIDSL::BuildVideoStream(const SPL::StreamIdentifier& identifier) const {
    TSSLVideoStream* stream = nullptr;
    try {
        stream = new TSSLVideoStream(identifier, nullptr, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    stream->SetSLConfig(esDescriptor_.slConfig);
    // The parameter sets of the decoder configuration, so that the first
    // slices parse.
    const auto& avc = esDescriptor_.decoderConfig.decoderSpecificInfo.avc;
    // Parsing goes straight into the consumer's own parameter sets. Just index 0 of each kind is
    // used, and the count is tested first so that an empty list is not indexed.
    SPL_H264::H264ParserConsumer& consumer = stream->GetParserProcessor().GetConsumer();
    if (avc.GetSequenceParameterSetCount() > 0) {
        const auto& sps = avc.GetSequenceParameterSet(0);
        consumer.GetSeqParSet().ParseNalUnit(sps.data(), static_cast<int32_t>(sps.size()));
    }
    if (avc.GetPictureParameterSetCount() > 0) {
        const auto& pps = avc.GetPictureParameterSet(0);
        consumer.GetPictParSet().ParseNalUnit(pps.data(), static_cast<int32_t>(pps.size()));
    }
    return stream;
}

SPL_PS::PSPESStreamSL* TSStreamPIDSL::BuildAudioStream(const SPL::StreamIdentifier& identifier) const {
    TSSLAudioStream* stream = nullptr;
    try {
        stream = new TSSLAudioStream(identifier, nullptr, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    stream->SetSLConfig(esDescriptor_.slConfig);
    return stream;
}

}  // namespace SPL_TS
