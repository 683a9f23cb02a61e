#pragma once
// Output media types, one builder per stream format, from the detector or
// header record that found the stream.
//
// Contract for every builder: the caller passes a freshly constructed
// CMediaType (fixed-size samples of size 1, no temporal compression, no
// format block); the builder sets major type, subtype, format type, the
// sample properties its format needs and a zero-filled, little-endian format
// block of exactly the size its structure gives. Video builders return
// E_OUTOFMEMORY when the block cannot be allocated, and E_FAIL when the
// record holds sizes the block's fields cannot carry. Audio builders then
// leave the type without a format block and return S_OK.

#include <cstdint>

#include "platform/DShow.h"

namespace SPL_VES {
class VESStreamDetector;
}
namespace SPL_H264 {
class H264StreamDescriptor;
}
namespace SPL_MPEG4 {
class MPEG4StreamDescriptor;
}
namespace SPL_VC1 {
class VC1StreamDescriptor;
}
namespace SPL_H263 {
class H263StreamDescriptor;
}
namespace SPL_AVS {
class AVSStreamDetector;
}
namespace SPL_AES {
class AESStreamDescriptor;
}
namespace SPL_AC3 {
class AC3StreamDescriptor;
}
namespace SPL_LPCM {
class LPCMStreamDescriptor;
}
namespace SPL_AVCHDLPCM {
class AVCHDLPCMStreamDescriptor;
}
namespace SPL_AES3 {
class AES3StreamDescriptor;
}
namespace SPL_AAC {
class AACStreamDescriptor;
}
namespace SPL_DTS {
class DTSStreamDescriptor;
class DTSHDStreamDescriptor;
}  // namespace SPL_DTS

namespace DMX {

// Greatest common divisor of two positive integers (Euclid).
uint32_t Gcd(uint32_t a, uint32_t b);

// MPEG-1 form when the detector found no sequence extension, else MPEG-2;
// the MPEG-2 form and S_FALSE when the detector has not detected a stream.
HRESULT BuildMediaTypeMPEGVideo(CMediaType& type, const SPL_VES::VESStreamDetector& detector);
// MPEG2VIDEOINFO of 136 + L bytes, the L kept sequence-header bytes at 132.
HRESULT BuildMediaTypeMPEG2Video(CMediaType& type, const SPL_VES::VESStreamDetector& detector);
// MPEG1VIDEOINFO of 104 + L bytes, the L kept bytes at 96.
HRESULT BuildMediaTypeMPEG1Video(CMediaType& type, const SPL_VES::VESStreamDetector& detector);

// H.264 subtype, or AVC1 when asAVC1; MPEG2VIDEOINFO with the kept
// parameter-set bytes.
HRESULT BuildMediaTypeH264(CMediaType& type, const SPL_H264::H264StreamDescriptor& record, bool asAVC1 = false);
// From an AVC decoder configuration record (config, size): its first sequence
// and picture parameter sets are parsed into record, whose kept bytes become
// both sets each behind a 2-byte big-endian length; the record is marked
// detected and keeps the NAL length size, which also goes to dwFlags.
// E_FAIL for a configuration that is cut or whose parameter sets do not parse.
HRESULT BuildMediaTypeAVC1(CMediaType& type, const uint8_t* config, uint32_t size,
                           SPL_H264::H264StreamDescriptor& record);

HRESULT BuildMediaTypeMPEG4Video(CMediaType& type, const SPL_MPEG4::MPEG4StreamDescriptor& detector);
HRESULT BuildMediaTypeVC1(CMediaType& type, const SPL_VC1::VC1StreamDescriptor& detector);
HRESULT BuildMediaTypeH263(CMediaType& type, const SPL_H263::H263StreamDescriptor& detector);
HRESULT BuildMediaTypeAVS(CMediaType& type, const SPL_AVS::AVSStreamDetector& detector);

// Layers I and II: MPEG1WAVEFORMAT, MPEG-2 audio subtype when asked, else
// MPEG-1 audio. Layer III: MPEGLAYER3WAVEFORMAT with the MP3 subtype.
HRESULT BuildMediaTypeMPEGAudio(CMediaType& type, const SPL_AES::AESStreamDescriptor& detector,
                                bool mpeg2Subtype);
HRESULT BuildMediaTypeAC3(CMediaType& type, const SPL_AC3::AC3StreamDescriptor& detector);
HRESULT BuildMediaTypeDVDLPCM(CMediaType& type, const SPL_LPCM::LPCMStreamDescriptor& detector);
HRESULT BuildMediaTypeHDMVLPCM(CMediaType& type, const SPL_AVCHDLPCM::AVCHDLPCMStreamDescriptor& detector);
HRESULT BuildMediaTypeAES3(CMediaType& type, const SPL_AES3::AES3StreamDescriptor& detector);
// From the detected ADTS or LOAS stream; 44100 Hz stereo without
// configuration bytes when the descriptor has detected none.
HRESULT BuildMediaTypeAAC(CMediaType& type, const SPL_AAC::AACStreamDescriptor& detector);
// WAVEFORMATEX of 18 + length bytes with the AudioSpecificConfig behind it.
// E_OUTOFMEMORY when the block cannot be allocated; E_FAIL when length does
// not fit cbSize.
HRESULT BuildMediaTypeAACConfig(CMediaType& type, uint32_t samplingFrequency, uint32_t channels,
                                const uint8_t* config, uint32_t length, bool latm);
HRESULT BuildMediaTypeDTS(CMediaType& type, const SPL_DTS::DTSStreamDescriptor& detector);
HRESULT BuildMediaTypeDTSHD(CMediaType& type, const SPL_DTS::DTSHDStreamDescriptor& detector);

// Channel mask of a Blu-ray LPCM layout mask (front left, right, centre,
// single surround, surround pair, rear pair, low frequency) in the speaker
// positions of WAVEFORMATEXTENSIBLE.
DWORD HDMVChannelMask(uint32_t layoutMask);

}  // namespace DMX
