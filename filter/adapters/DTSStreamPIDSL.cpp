/*
 * Builds the single stream of an SL-packetised PID from its ES descriptor instead of from detected
 * data. CreateDetectedStreams chooses video or audio; the chosen method derives a media type,
 * makes a pin and its record, announces both, and adds an adapter to the program stream. The
 * handler and its filter must exist by then.
 */
#include "filter/adapters/DTSStreamPIDSL.h"

#include <memory>
#include <new>

#include "filter/DataDispatcher.h"
#include "filter/DemuxerFilter.h"
#include "filter/DemuxerPinOutputAudio.h"
#include "filter/DemuxerPinOutputSimple.h"
#include "filter/MediaTypes.h"
#include "filter/PinDelivererAudio.h"
#include "filter/adapters/DPSPESStreamSL.h"
#include "filter/adapters/NewStream.h"
#include "filter/adapters/StreamBinding.h"
#include "navigation/SRStreamH264.h"
#include "navigation/SRStreamPES.h"
#include "parser/containers/mpeg4/MPEG4DescriptorDecoderConfig.h"
#include "parser/elementary/aac/AACStreamDescriptor.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"

namespace DMX {

namespace {

// The first video and first audio stream_id of MPEG systems; they are assigned here, not read from
// packets.
constexpr uint8_t kVideoStreamId = 0xE0;
constexpr uint8_t kAudioStreamId = 0xC0;
// The audio record gets this fixed rate, while the video record takes its rate from the sequence
// parameter set.
constexpr uint32_t kAudioBitRate = 100000;

}  // namespace

DTSStreamPIDSL::DTSStreamPIDSL(DataDispatcher* handler, uint16_t pid, uint16_t programNumber, uint8_t code,
                               const SPL_MPEG4::MPEG4DescriptorES& esDescriptor)
    : DTSStreamPID(handler, pid, programNumber, code, 0), esDescriptor_(esDescriptor) {
    // Keeps the program stream from making placeholders for arriving packets, so the adapter added
    // below is not joined by detected streams.
    GetProgramStream().SetDetectorsOn(false);
}

// Nothing waits for data, so detection counts as complete at once.
bool DTSStreamPIDSL::DetectAll(bool /*final*/) { return true; }

void DTSStreamPIDSL::CreateDetectedStreams() {
    // These checks come before created_ is set, so a call made too early can be repeated later.
    if (created_ || GetHandler() == nullptr || GetHandler()->GetFilter() == nullptr) {
        return;
    }
    // Set before the work starts: a creation that fails halfway is not tried again, and no second
    // pin appears.
    created_ = true;
    switch (esDescriptor_.decoderConfig.streamType) {
        case SPL_MPEG4::MPEG4DescriptorDecoderConfig::kStreamTypeVisual:
            CreateVideoStream();
            break;
        case SPL_MPEG4::MPEG4DescriptorDecoderConfig::kStreamTypeAudio:
            CreateAudioStream();
            break;
        default:
            break;
    }
}

void DTSStreamPIDSL::CreateVideoStream() {
    DemuxerFilter* filter = GetHandler()->GetFilter();
    CMediaType type;
    SPL_H264::H264StreamDescriptor detector;
    const std::vector<uint8_t>& avc = esDescriptor_.decoderConfig.decoderSpecificInfo.avc.GetRawBytes();
    // This must come first: the record's bit rate and parameter sets and the adapter's copy are
    // all taken from detector afterwards.
    BuildMediaTypeAVC1(type, avc.data(), static_cast<uint32_t>(avc.size()), detector);
    // The adapter will own its descriptor, so it gets a heap copy. Allocating it before the pin
    // and record means a failure here leaves nothing to undo.
    std::unique_ptr<SPL::BaseStreamDetector> copy(new (std::nothrow) SPL_H264::H264StreamDescriptor(detector));
    if (!copy) return;
    SPL::StreamIdentifier id;
    id.Set(GetProgramNumber(), kVideoStreamId, 0, GetPID(), 1);
    auto* record = new (std::nothrow) SRStreamH264(id, detector.GetSeqParSet().GetBitRate(), detector);
    if (record == nullptr) return;
    HRESULT hr = S_OK;
    auto* pin = new (std::nothrow) DemuxerPinOutputSimple(filter, filter->FilterLock(), &hr, WSTR("H264"), filter, id, 0);
    if (pin == nullptr) {
        // Until Announce the record belongs to this method, so it has to be freed when there is no
        // pin.
        delete record;
        return;
    }
    // The type is added first, so the pin is never announced without one.
    pin->AddMediaType(type);
    StreamBinding::Announce(GetHandler(), pin, record);
    auto* adapter = NewStream<DPSPESStreamSL>(id, std::move(copy), GetHandler(), pin, 0, esDescriptor_.slConfig);
    if (adapter != nullptr) GetProgramStream().AddStream(adapter);
}

void DTSStreamPIDSL::CreateAudioStream() {
    DemuxerFilter* filter = GetHandler()->GetFilter();
    const auto& audio = esDescriptor_.decoderConfig.decoderSpecificInfo.audio;
    CMediaType type;
    BuildMediaTypeAACConfig(type, audio.samplingFrequency, audio.channelConfiguration, audio.configuration.data(),
                            audio.configurationLength, false);
    // Unlike the video descriptor this one stays default-built; the AAC configuration reaches the
    // pin through the media type alone.
    std::unique_ptr<SPL::BaseStreamDetector> descriptor(new (std::nothrow) SPL_AAC::AACStreamDescriptor());
    if (!descriptor) return;
    SPL::StreamIdentifier id;
    id.Set(GetProgramNumber(), kAudioStreamId, 0, GetPID(), 1);
    WCHAR name[StreamBinding::kPinNameLength];
    // The name is built from the program and PID in id, so id must be filled in first.
    StreamBinding::FormatPinName(name, WSTR("AAC"), id);
    auto* record = new (std::nothrow) SRStreamPES(id, kAudioBitRate);
    if (record == nullptr) return;
    HRESULT hr = S_OK;
    auto* pin = new (std::nothrow)
        DemuxerPinOutputAudio(filter, filter->FilterLock(), &hr, name, filter,
                              id, 0, PinDelivererAudio::kAACSL);
    if (pin == nullptr) {
        delete record;
        return;
    }
    pin->AddMediaType(type);
    StreamBinding::Announce(GetHandler(), pin, record);
    auto* adapter =
        NewStream<DPSPESStreamSL>(id, std::move(descriptor), GetHandler(), pin, 0, esDescriptor_.slConfig);
    if (adapter != nullptr) GetProgramStream().AddStream(adapter);
}

}  // namespace DMX
