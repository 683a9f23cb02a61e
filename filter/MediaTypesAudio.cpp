// Audio media types: MPEG audio, AC-3, DVD and Blu-ray LPCM, AES3, AAC, DTS
// and DTS-HD.

#include <array>
#include <cstdint>

#include "filter/MediaTypeBlock.h"
#include "filter/MediaTypeGuids.h"
#include "filter/MediaTypes.h"
#include "parser/elementary/aac/AACStreamDescriptor.h"
#include "parser/elementary/ac3/AC3StreamDescriptor.h"
#include "parser/elementary/aes3/AES3StreamDescriptor.h"
#include "parser/elementary/avchdlpcm/AVCHDLPCMStreamDescriptor.h"
#include "parser/elementary/dts/DTSHDStreamDescriptor.h"
#include "parser/elementary/dts/DTSStreamDescriptor.h"
#include "parser/elementary/lpcm/LPCMStreamDescriptor.h"
#include "parser/elementary/mpegaudio/AESStreamDescriptor.h"

namespace DMX {

namespace {

constexpr WORD kTagMpeg = 0x0050;
constexpr WORD kTagMp3 = 0x0055;
constexpr WORD kTagAc3 = 0x2000;
constexpr WORD kTagAac = 0x00FF;
constexpr WORD kTagLatm = 0x01FF;
// This tag tells a reader to take the format from SubFormat and to expect the extensible fields,
// so cbSize has to count the 22 bytes (40 - 18) that follow WAVEFORMATEX.
constexpr WORD kTagExtensible = 0xFFFE;
// Bytes after WAVEFORMATEX in the extensible form.
constexpr WORD kExtensibleExtra = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);

// Sets the three GUIDs alone. Sample size and compression flags stay as the caller's fresh type
// has them.
void SetAudio(CMediaType& type, const GUID& subtype) {
    type.SetType(&kMediaTypeAudio);
    type.SetSubtype(&subtype);
    type.SetFormatType(&kFormatWaveFormatEx);
}

// Writes head as the whole format block; without memory the type stays
// without one.
template <typename T>
void WriteAudioBlock(CMediaType& type, const T& head, uint32_t size = sizeof(T)) {
    // size may be larger than T, and the bytes after head then stay zero from NewFormatBlock. It
    // must not be smaller, because WriteHead copies sizeof(T) bytes whatever the block's size.
    BYTE* block = NewFormatBlock(type, size);
    if (block != nullptr) WriteHead(block, head);
}

// Uncompressed PCM-like formats: block alignment and byte rate from
// channels, bits and rate.
WAVEFORMATEX PcmFormat(uint32_t channels, uint32_t rate, uint32_t bits) {
    // For 2 channels of 20 bits at 48000 Hz the block alignment is 2 * 20 / 8 = 5 and the byte
    // rate 2 * 20 * 48000 / 8 = 240000. The rate product is formed in 64 bits, so it cannot wrap
    // before the division by 8.
    WAVEFORMATEX wfx{};
    // The tag stays 0 for these formats; the subtype set by SetAudio tells them apart.
    wfx.wFormatTag = 0;
    wfx.nChannels = static_cast<WORD>(channels);
    wfx.nSamplesPerSec = rate;
    wfx.wBitsPerSample = static_cast<WORD>(bits);
    wfx.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    wfx.nAvgBytesPerSec = static_cast<DWORD>(uint64_t{channels} * bits * rate / 8);
    wfx.cbSize = 0;
    return wfx;
}

// The ACM_MPEG_* modes are single-bit flags, not the header's 0 to 3 codes, so the code cannot be
// stored directly. Code 3 reaches the default, which agrees with the one channel
// BuildMediaTypeMPEGAudio sets for it.
WORD MpegHeadMode(uint32_t mode) {
    switch (mode) {
    case 0:
        return ACM_MPEG_STEREO;
    case 1:
        return ACM_MPEG_JOINTSTEREO;
    case 2:
        return ACM_MPEG_DUALCHANNEL;
    default:
        return ACM_MPEG_SINGLECHANNEL;
    }
}

}  // namespace

HRESULT BuildMediaTypeMPEGAudio(CMediaType& type, const SPL_AES::AESStreamDescriptor& detector, bool mpeg2Subtype) {
    const SPL_AES::AESHdr& hdr = detector.GetReferenceHeader();
    WAVEFORMATEX wfx{};
    // Mode 3 is single channel; stereo, joint stereo and dual channel carry two.
    wfx.nChannels = hdr.GetMode() == 3 ? 1 : 2;
    wfx.nSamplesPerSec = hdr.GetSamplingFrequency();
    wfx.nAvgBytesPerSec = hdr.GetBitrate() / 8;
    wfx.nBlockAlign = static_cast<WORD>(hdr.GetFrameSize());
    wfx.wBitsPerSample = 0;

    // Layer III leaves here with its own structure, so mpeg2Subtype has no effect on it.
    if (hdr.GetLayer() == SPL_AES::AESHdr::kLayer3) {
        SetAudio(type, kSubtypeMP3);
        MPEGLAYER3WAVEFORMAT mp3{};
        mp3.wfx = wfx;
        mp3.wfx.wFormatTag = kTagMp3;
        mp3.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
        mp3.wID = MPEGLAYER3_ID_MPEG;
        mp3.fdwFlags = 0;
        mp3.nBlockSize = 1;
        mp3.nFramesPerBlock = 1;
        mp3.nCodecDelay = 0;
        WriteAudioBlock(type, mp3);
        return S_OK;
    }

    SetAudio(type, mpeg2Subtype ? kSubtypeMPEG2Audio : kSubtypeMPEG1Audio);
    MPEG1WAVEFORMAT mpeg{};
    mpeg.wfx = wfx;
    mpeg.wfx.wFormatTag = kTagMpeg;
    // 40 - 18 = 22 bytes of MPEG fields follow WAVEFORMATEX. The two PTS fields among them are
    // never assigned and stay 0.
    mpeg.wfx.cbSize = sizeof(MPEG1WAVEFORMAT) - sizeof(WAVEFORMATEX);
    mpeg.fwHeadLayer = hdr.GetLayer() == SPL_AES::AESHdr::kLayer1   ? ACM_MPEG_LAYER1
                       : hdr.GetLayer() == SPL_AES::AESHdr::kLayer2 ? ACM_MPEG_LAYER2
                                                                    : 0;
    mpeg.dwHeadBitrate = hdr.GetBitrate();
    mpeg.fwHeadMode = MpegHeadMode(hdr.GetMode());
    mpeg.fwHeadModeExt = hdr.GetModeExtension();
    mpeg.wHeadEmphasis = 0;
    // Each header bit adds its own flag. The version flag is set for MPEG-1 and left out for the
    // other versions, whichever subtype the caller asked for.
    WORD flags = 0;
    if (hdr.GetPrivateBit()) flags |= ACM_MPEG_PRIVATEBIT;
    if (hdr.GetCopyright()) flags |= ACM_MPEG_COPYRIGHT;
    if (hdr.GetOriginalCopy()) flags |= ACM_MPEG_ORIGINALHOME;
    if (hdr.GetProtectionBit()) flags |= ACM_MPEG_PROTECTIONBIT;
    if (hdr.GetVersionId() == SPL_AES::AESHdr::kVersion1) flags |= ACM_MPEG_ID_MPEG1;
    mpeg.fwHeadFlags = flags;
    WriteAudioBlock(type, mpeg);
    return S_OK;
}

HRESULT BuildMediaTypeAC3(CMediaType& type, const SPL_AC3::AC3StreamDescriptor& detector) {
    const SPL_AC3::AC3Hdr& hdr = detector.GetReferenceHeader();
    SetAudio(type, kSubtypeAC3);
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = kTagAc3;
    wfx.nChannels = hdr.GetChannelCount();
    wfx.nSamplesPerSec = hdr.GetSamplingFrequency();
    wfx.nAvgBytesPerSec = hdr.GetBitrate() / 8;
    wfx.nBlockAlign = hdr.GetFrameSize();
    wfx.wBitsPerSample = 0;
    // cbSize and the size passed to WriteAudioBlock must agree: 18 + 5 = 23 bytes. The 5 extra
    // bytes are never written here and keep the zeros of the new block.
    wfx.cbSize = 5;
    WriteAudioBlock(type, wfx, sizeof(WAVEFORMATEX) + 5);
    return S_OK;
}

HRESULT BuildMediaTypeDVDLPCM(CMediaType& type, const SPL_LPCM::LPCMStreamDescriptor& detector) {
    const SPL_LPCM::LPCMHdr& hdr = detector.GetReferenceHeader();
    SetAudio(type, kSubtypeDVDLPCM);
    WriteAudioBlock(type, PcmFormat(hdr.GetChannelCount(), hdr.GetSamplingFrequency(), hdr.GetBitsPerSample()));
    return S_OK;
}

DWORD HDMVChannelMask(uint32_t m) {
    using H = SPL_AVCHDLPCM::AVCHDLPCMHdr;
    // The three front bits are copied unchanged, which relies on the layout constants having the
    // same values as SPEAKER_FRONT_LEFT, RIGHT and CENTER. The other positions differ and are
    // mapped one by one.
    DWORD mask = m & (H::kFrontLeft | H::kFrontRight | H::kFrontCenter);
    if (m & H::kLowFrequency) mask |= SPEAKER_LOW_FREQUENCY;
    if (m & H::kSurround) mask |= SPEAKER_BACK_CENTER;
    // The left rear bit alone decides whether there is a second pair. With front three, low
    // frequency and one surround pair, the pair goes to the back and the mask is 0x3F; with the
    // rear pair added, the surrounds move to the sides and it is 0x63F.
    if (m & H::kRearLeft) {
        // Two surround pairs: the rear pair at the back, the first at the sides.
        mask |= SPEAKER_BACK_LEFT;
        if (m & H::kRearRight) mask |= SPEAKER_BACK_RIGHT;
        if (m & H::kSurroundLeft) mask |= SPEAKER_SIDE_LEFT;
        if (m & H::kSurroundRight) mask |= SPEAKER_SIDE_RIGHT;
    } else {
        if (m & H::kSurroundLeft) mask |= SPEAKER_BACK_LEFT;
        if (m & H::kSurroundRight) mask |= SPEAKER_BACK_RIGHT;
    }
    return mask;
}

HRESULT BuildMediaTypeHDMVLPCM(CMediaType& type, const SPL_AVCHDLPCM::AVCHDLPCMStreamDescriptor& detector) {
    const SPL_AVCHDLPCM::AVCHDLPCMHdr& hdr = detector.GetReferenceHeader();
    SetAudio(type, kSubtypeHDMVLPCM);
    const uint32_t channels = hdr.GetChannelCount();
    const uint32_t bits = hdr.GetBitsPerSample();
    // Rounds the sample size up to whole bytes: 20 bits give 27 / 8 * 8 = 24, while 16 stays 16.
    // The unrounded size goes to wValidBitsPerSample, so a reader can tell padding from sample
    // bits.
    const uint32_t containerBits = (bits + 7) / 8 * 8;
    WAVEFORMATEXTENSIBLE wfx{};
    wfx.Format.wFormatTag = kTagExtensible;
    wfx.Format.nChannels = static_cast<WORD>(channels);
    wfx.Format.nSamplesPerSec = hdr.GetSamplingFrequency();
    wfx.Format.wBitsPerSample = static_cast<WORD>(containerBits);
    wfx.Format.nBlockAlign = static_cast<WORD>(containerBits * channels / 8);
    // Derived from the block alignment, so padding counts: 2 channels of 20 bits in 24 give 6
    // bytes per block and 288000 bytes per second at 48000 Hz.
    wfx.Format.nAvgBytesPerSec = static_cast<DWORD>(uint64_t{wfx.Format.nBlockAlign} * hdr.GetSamplingFrequency());
    wfx.Format.cbSize = kExtensibleExtra;
    wfx.Samples.wValidBitsPerSample = static_cast<WORD>(bits);
    wfx.dwChannelMask = HDMVChannelMask(hdr.GetChannelMask());
    wfx.SubFormat = kSubFormatPCM;
    WriteAudioBlock(type, wfx);
    return S_OK;
}

HRESULT BuildMediaTypeAES3(CMediaType& type, const SPL_AES3::AES3StreamDescriptor& detector) {
    const SPL_AES3::AES3Hdr& hdr = detector.GetReferenceHeader();
    SetAudio(type, kSubtypeAES3);
    // The rate is the constant 48000, not a value read from the header; channels and bits come
    // from the header.
    WriteAudioBlock(type, PcmFormat(hdr.GetChannelCount(), 48000, hdr.GetBitsPerSample()));
    return S_OK;
}

HRESULT BuildMediaTypeAACConfig(CMediaType& type, uint32_t samplingFrequency, uint32_t channels,
                                const uint8_t* config, uint32_t length, bool latm) {
    // Tested before the type is touched, so a refused length leaves it as it was passed in.
    if (length > 0xFFFFu) return E_FAIL;  // cbSize is 16 bits
    // Without a source pointer the length is dropped too, so cbSize never announces bytes that
    // were not copied. The block is then the bare 18-byte WAVEFORMATEX.
    if (config == nullptr) length = 0;
    SetAudio(type, latm ? kSubtypeLATMAAC : kSubtypeAAC);
    BYTE* block = NewFormatBlock(type, sizeof(WAVEFORMATEX) + uint64_t{length});
    if (block == nullptr) return E_OUTOFMEMORY;
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = latm ? kTagLatm : kTagAac;
    wfx.nChannels = static_cast<WORD>(channels);
    wfx.nSamplesPerSec = samplingFrequency;
    wfx.cbSize = static_cast<WORD>(length);
    WriteHead(block, wfx);
    WriteCodecData(block, sizeof(WAVEFORMATEX), config, length);
    return S_OK;
}

namespace {

// The 2-byte AudioSpecificConfig of an ADTS header: audioObjectType (the
// profile + 1), samplingFrequencyIndex and channelConfiguration.
std::array<uint8_t, 2> AudioSpecificConfigOf(const SPL_AAC::AACHdr& hdr) {
    // AAC LC (profile 1) at index 4 with 2 channels gives 2 << 11 | 4 << 7 | 2 << 3 = 0x1210,
    // stored high byte first as 12 10. The three lowest bits, the flags that end the
    // configuration, stay 0.
    const uint32_t config = ((hdr.GetProfile() + 1u) << 11) | (uint32_t{hdr.GetSamplingFrequencyIndex()} << 7) |
                            (uint32_t{hdr.GetChannelConfiguration()} << 3);
    return {static_cast<uint8_t>(config >> 8), static_cast<uint8_t>(config)};
}

}  // namespace

HRESULT BuildMediaTypeAAC(CMediaType& type, const SPL_AAC::AACStreamDescriptor& detector) {
    if (!detector.IsDetected()) return BuildMediaTypeAACConfig(type, 44100, 2, nullptr, 0, false);
    const SPL_AAC::AACHdr& hdr = detector.GetReferenceHeader();
    // The last argument selects both the LATM subtype and its tag. A kept frame longer than 65535
    // bytes makes the call return E_FAIL.
    if (detector.IsLOAS()) {
        // The LOAS frame that carried the stream's mux configuration.
        return BuildMediaTypeAACConfig(type, hdr.GetSamplingFrequency(), hdr.GetChannelCount(), detector.GetData(),
                                       detector.GetDataSize(), true);
    }
    // An ADTS descriptor keeps a whole frame, which no decoder reads as a
    // configuration: the AudioSpecificConfig its header implies goes instead.
    const std::array<uint8_t, 2> config = AudioSpecificConfigOf(hdr);
    // The array is local; its two bytes are copied into the format block before the call returns.
    return BuildMediaTypeAACConfig(type, hdr.GetSamplingFrequency(), hdr.GetChannelCount(), config.data(),
                                   static_cast<uint32_t>(config.size()), false);
}

HRESULT BuildMediaTypeDTS(CMediaType& type, const SPL_DTS::DTSStreamDescriptor& detector) {
    const SPL_DTS::DTSHdr& hdr = detector.GetReferenceHeader();
    SetAudio(type, kSubtypeDTS);
    WAVEFORMATEXTENSIBLE wfx{};
    wfx.Format.wFormatTag = kTagExtensible;
    wfx.Format.nChannels = static_cast<WORD>(hdr.GetChannelCount());
    wfx.Format.nSamplesPerSec = hdr.GetSamplingFrequency();
    wfx.Format.nAvgBytesPerSec = hdr.GetBitrate() / 8;
    // FSIZE in a DTS core header is the frame length minus 1, so 1005 stands for a frame of 1006
    // bytes.
    wfx.Format.nBlockAlign = static_cast<WORD>(hdr.GetFsize() + 1u);
    // The header's source resolution (0 when it gives none).
    wfx.Format.wBitsPerSample = hdr.GetBitsPerSample();
    wfx.Format.cbSize = kExtensibleExtra;
    wfx.Samples.wValidBitsPerSample = hdr.GetBitsPerSample();
    // A mask of 0 assigns no speaker positions; the channel count is all the type says about the
    // layout.
    wfx.dwChannelMask = 0;
    wfx.SubFormat = kSubFormatPCM;
    WriteAudioBlock(type, wfx);
    return S_OK;
}

HRESULT BuildMediaTypeDTSHD(CMediaType& type, const SPL_DTS::DTSHDStreamDescriptor& detector) {
    SetAudio(type, kSubtypeDTS);
    WAVEFORMATEXTENSIBLE wfx{};
    wfx.Format.wFormatTag = kTagExtensible;
    // The reference header supplies this field alone. Channels, sampling rate and byte rate keep
    // the 0 of the initialised structure, so a reader has to take them from the stream.
    wfx.Format.nBlockAlign = static_cast<WORD>(detector.GetReferenceHeader().GetExtSSFsize() & 0xFFFFu);
    wfx.Format.cbSize = kExtensibleExtra;
    wfx.SubFormat = kSubFormatPCM;
    WriteAudioBlock(type, wfx);
    return S_OK;
}

}  // namespace DMX
