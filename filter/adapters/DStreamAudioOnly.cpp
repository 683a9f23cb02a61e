/*
 * Creates the output pins of bare MPEG audio, AC-3 and AAC streams. Each CreatePin builds the
 * media type from the detector and a registry record from a bit rate, then passes CreateStreamPin
 * a constant that tells the audio pin which kind of payload it gets.
 */
#include "filter/adapters/DStreamAudioOnly.h"

#include "filter/DemuxerPinOutputAudio.h"
#include "filter/MediaTypes.h"
#include "filter/PinDelivererAudio.h"
#include "navigation/SRStreamAudio.h"

namespace DMX {

namespace {

// An empty identifier: the bare stream is the source's only one.
SRStream* NewAudioRecord(uint32_t bitRate) {
    // Gives null when memory runs out, and CreateStreamPin is then called with that null.
    return new (std::nothrow) SRStreamAudio(SPL::StreamIdentifier(), bitRate);
}

}  // namespace

HRESULT DStreamAESOnly::CreatePin(DataDispatcher* dispatcher, const SPL_AES::AESStreamDescriptor& detector) {
    const SPL_AES::AESHdr& header = detector.GetReferenceHeader();
    CMediaType type;
    // The last argument is true for any version id except 3.
    BuildMediaTypeMPEGAudio(type, detector, header.GetVersionId() != 3);
    return CreateStreamPin<DemuxerPinOutputAudio>(dispatcher, WSTR("AES"), type, NewAudioRecord(header.GetBitrate()),
                                                  static_cast<uint32_t>(PinDelivererAudio::kMPEGAudio));
}

HRESULT DStreamAC3Only::CreatePin(DataDispatcher* dispatcher, const SPL_AC3::AC3StreamDescriptor& detector) {
    CMediaType type;
    BuildMediaTypeAC3(type, detector);
    return CreateStreamPin<DemuxerPinOutputAudio>(dispatcher, WSTR("AC3"), type,
                                                  NewAudioRecord(detector.GetReferenceHeader().GetBitrate()),
                                                  static_cast<uint32_t>(PinDelivererAudio::kAC3));
}

HRESULT DStreamAACOnly::CreatePin(DataDispatcher* dispatcher, const SPL_AAC::AACStreamDescriptor& detector) {
    CMediaType type;
    BuildMediaTypeAAC(type, detector);
    // No bit rate is read from the AAC detector: the record gets the largest 32-bit value, where
    // the other two formats use their reference header's rate.
    return CreateStreamPin<DemuxerPinOutputAudio>(dispatcher, WSTR("AAC"), type, NewAudioRecord(0xFFFFFFFF),
                                                  static_cast<uint32_t>(PinDelivererAudio::kAACADTS));
}

}  // namespace DMX
