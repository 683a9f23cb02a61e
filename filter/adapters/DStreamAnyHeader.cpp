/*
 * Creates the output pins of three bare video formats. Each CreatePin fills a media type from the
 * detector, builds a registry record from the same detector and the stream's id, and hands both to
 * CreateStreamPin, whose result it returns.
 */
#include "filter/adapters/DStreamAnyHeader.h"

#include "filter/DemuxerPinOutputSimple.h"
#include "filter/DemuxerPinOutputVideo.h"
#include "filter/MediaTypes.h"
#include "navigation/SRStreamAVS.h"
#include "navigation/SRStreamH263.h"
#include "navigation/SRStreamMPEG4.h"

namespace DMX {

namespace {

// The declared bit rate of a bare stream whose headers carry none.
constexpr uint32_t kBareBitRate = 1000;

}  // namespace

HRESULT DMPEG4Stream::CreatePin(DataDispatcher* dispatcher, const SPL_MPEG4::MPEG4StreamDescriptor& detector) {
    CMediaType type;
    BuildMediaTypeMPEG4Video(type, detector);
    // The allocation does not throw, so on failure CreateStreamPin receives a null record; the
    // same holds for the two methods below.
    SRStream* record = new (std::nothrow) SRStreamMPEG4(GetStreamId(), kBareBitRate, detector);
    return CreateStreamPin<DemuxerPinOutputVideoMPEG4>(dispatcher, WSTR("MPEG4"), type, record);
}

HRESULT DStreamH263::CreatePin(DataDispatcher* dispatcher, const SPL_H263::H263StreamDescriptor& detector) {
    CMediaType type;
    BuildMediaTypeH263(type, detector);
    SRStream* record = new (std::nothrow) SRStreamH263(GetStreamId(), kBareBitRate, detector);
    // H.263 and AVS use the simple pin class, while MPEG-4 has a video pin class of its own.
    return CreateStreamPin<DemuxerPinOutputSimple>(dispatcher, WSTR("H263"), type, record);
}

HRESULT DStreamAVS::CreatePin(DataDispatcher* dispatcher, const SPL_AVS::AVSStreamDetector& detector) {
    CMediaType type;
    BuildMediaTypeAVS(type, detector);
    SRStream* record = new (std::nothrow) SRStreamAVS(GetStreamId(), kBareBitRate, detector);
    return CreateStreamPin<DemuxerPinOutputSimple>(dispatcher, WSTR("AVS"), type, record);
}

}  // namespace DMX
