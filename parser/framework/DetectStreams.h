#pragma once
// The detection set of one PES stream whose format the container does not
// know yet: it buffers the stream's payload, runs the format detectors that
// the container's expected kind allows, settles the stream's kind and
// reports it through one OnDetected<Format> callback. A private stream 1 is
// split by substream id into one DetectStreamsSub per substream.
//
// Each stream gets one callback: when several detectors accept the same
// bytes, only the kind that wins (MPEG-1/2 video over MPEG-4 video over
// H.264, DTS over AC-3) is reported. A substream is reported once as well.
//
// The callbacks do nothing here; the demultiplexer overrides them to build
// the real stream at the moment of detection. They get references to the
// set's own descriptors (or a substream detector's), which an override
// copies when it needs them beyond the call.

#include "parser/elementary/aac/AACStreamDescriptor.h"
#include "parser/elementary/ac3/AC3StreamDescriptor.h"
#include "parser/elementary/aes3/AES3StreamDescriptor.h"
#include "parser/elementary/avchdlpcm/AVCHDLPCMStreamDescriptor.h"
#include "parser/elementary/dts/DTSHDStreamDescriptor.h"
#include "parser/elementary/dts/DTSStreamDescriptor.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"
#include "parser/elementary/hdmv/HDMV_GSStreamDescriptor.h"
#include "parser/elementary/lpcm/LPCMStreamDescriptor.h"
#include "parser/elementary/mpeg4/MPEG4StreamDescriptor.h"
#include "parser/elementary/mpegaudio/AESStreamDescriptor.h"
#include "parser/elementary/subp/SUBPStreamDescriptor.h"
#include "parser/elementary/vc1/VC1StreamDescriptor.h"
#include "parser/elementary/ves/VESStreamDetector.h"
#include "parser/framework/BufferSequential.h"
#include "parser/framework/StreamIdentifier.h"
#include "parser/framework/StreamKind.h"

#include <cstdint>
#include <map>
#include <memory>

namespace SPL {

class DetectStreamsSub;

class DetectStreams {
public:
    // Buffer sizes: MPEG audio, AC-3 and ADTS frames are short, every other
    // format starts with the larger block. Either grows to 16 times its
    // start and then forgets its oldest bytes.
    static constexpr uint32_t kAudioBufferSize = 0x7FFF;
    static constexpr uint32_t kBufferSize = 0x1FFFF;
    static constexpr uint32_t kBufferGrowth = 16;
    // The current substream id before the first packet start.
    static constexpr uint8_t kNoSubstream = 0xFF;

    using SubstreamMap = std::map<uint8_t, std::unique_ptr<DetectStreamsSub>>;

    DetectStreams(const StreamIdentifier& identifier, uint32_t expectedKind);
    DetectStreams(const DetectStreams&) = delete;
    DetectStreams& operator=(const DetectStreams&) = delete;
    virtual ~DetectStreams();

    // True once the stream's kind is known; a private stream 1 only when
    // each substream met so far has its kind too. Runs the detectors on the
    // buffered bytes when no kind is known yet (final changes nothing).
    virtual bool Detect(bool final);

    virtual void OnDetectedMPEGVideo(const SPL_VES::VESStreamDetector& /*descriptor*/) {}
    virtual void OnDetectedMPEGAudio(const SPL_AES::AESStreamDescriptor& /*descriptor*/) {}
    // ADTS and LOAS/LATM alike (the descriptor tells them apart).
    virtual void OnDetectedAAC(const SPL_AAC::AACStreamDescriptor& /*descriptor*/) {}
    virtual void OnDetectedAES3(const SPL_AES3::AES3StreamDescriptor& /*descriptor*/) {}
    virtual void OnDetectedSubstreamAC3(const SPL_AC3::AC3StreamDescriptor& /*descriptor*/,
                                        const StreamIdentifier& /*substream*/) {}
    virtual void OnDetectedAC3(const SPL_AC3::AC3StreamDescriptor& /*descriptor*/) {}
    virtual void OnDetectedSubstreamLPCM(const SPL_LPCM::LPCMStreamDescriptor& /*descriptor*/,
                                         const StreamIdentifier& /*substream*/) {}
    virtual void OnDetectedH264(const SPL_H264::H264StreamDescriptor& /*descriptor*/) {}
    virtual void OnDetectedMPEG4Video(const SPL_MPEG4::MPEG4StreamDescriptor& /*descriptor*/) {}
    virtual void OnDetectedVC1(const SPL_VC1::VC1StreamDescriptor& /*descriptor*/) {}
    // A DVB subtitle stream (the set's descriptor, the stream's identifier)
    // or a DVD subpicture substream (a fresh descriptor, the substream's).
    virtual void OnDetectedSubpicture(const SPL_SUBP::SUBPStreamDescriptor& /*descriptor*/,
                                      const StreamIdentifier& /*identifier*/) {}
    virtual void OnDetectedKind16() {}
    virtual void OnDetectedHDMVGraphics(const SPL_HDMV::HDMV_GSStreamDescriptor& /*descriptor*/,
                                        const StreamIdentifier& /*identifier*/) {}
    virtual void OnDetectedAVCHDLPCM(const SPL_AVCHDLPCM::AVCHDLPCMStreamDescriptor& /*descriptor*/,
                                     const StreamIdentifier& /*identifier*/) {}
    virtual void OnDetectedSubstreamDTS(const SPL_DTS::DTSStreamDescriptor& /*descriptor*/,
                                        const StreamIdentifier& /*substream*/) {}
    virtual void OnDetectedDTS(const SPL_DTS::DTSStreamDescriptor& /*descriptor*/) {}
    virtual void OnDetectedDTSHD(const SPL_DTS::DTSHDStreamDescriptor& /*descriptor*/) {}
    // Private stream 2: passed on as plain PES.
    virtual void OnDetectedPlainPES() {}

    // One payload piece, in stream order; payloadStart is set for the first
    // piece of a packet. Kinds that need no payload are settled here; the
    // rest is buffered, and a full buffer runs the detectors.
    void Feed(const uint8_t* data, uint32_t size, bool payloadStart);
    // One detection attempt on the buffered bytes, while no kind is known.
    void RunDetectors(bool final);
    // Detect on every substream detector; true when each has its kind.
    bool DetectSubstreams();

    const StreamIdentifier& GetDetectionId() const { return identifier_; }
    uint32_t GetDetectedKind() const { return detectedKind_; }
    uint32_t GetExpectedKind() const { return expectedKind_; }
    uint8_t GetCurrentSubstreamId() const { return currentSubstreamId_; }
    const BufferSequential& GetDetectionBuffer() const { return buffer_; }
    const SubstreamMap& GetSubstreamDetectors() const { return substreams_; }

    const SPL_VES::VESStreamDetector& GetVESDetector() const { return ves_; }
    const SPL_AES::AESStreamDescriptor& GetAESDescriptor() const { return aes_; }
    const SPL_AAC::AACStreamDescriptor& GetAACDescriptor() const { return aac_; }
    const SPL_AC3::AC3StreamDescriptor& GetAC3Descriptor() const { return ac3_; }
    const SPL_H264::H264StreamDescriptor& GetH264Descriptor() const { return h264_; }
    const SPL_MPEG4::MPEG4StreamDescriptor& GetMPEG4Descriptor() const { return mpeg4_; }
    const SPL_SUBP::SUBPStreamDescriptor& GetSUBPDescriptor() const { return subp_; }
    const SPL_AES3::AES3StreamDescriptor& GetAES3Descriptor() const { return aes3_; }
    const SPL_VC1::VC1StreamDescriptor& GetVC1Descriptor() const { return vc1_; }
    const SPL_HDMV::HDMV_GSStreamDescriptor& GetHDMVDescriptor() const { return hdmv_; }
    const SPL_AVCHDLPCM::AVCHDLPCMStreamDescriptor& GetAVCHDLPCMDescriptor() const { return avchdLpcm_; }
    const SPL_DTS::DTSStreamDescriptor& GetDTSDescriptor() const { return dts_; }
    const SPL_DTS::DTSHDStreamDescriptor& GetDTSHDDescriptor() const { return dtsHd_; }

private:
    friend class DetectStreamsSub;

    // A substream detector recognised its substream, or an unknown
    // substream id ended the routing.
    void SetDetectedKind(uint32_t kind) { detectedKind_ = kind; }

    // Settles the kinds decided from the classification or the packet
    // headers alone.
    void SettleWithoutBuffer(const uint8_t* data, uint32_t size, bool payloadStart);
    void SettleBluRayLPCM(const uint8_t* data, uint32_t size);
    void Buffer(const uint8_t* data, uint32_t size);
    void RouteSubstream(const uint8_t* data, uint32_t size, bool payloadStart);
    DetectStreamsSub* CreateSubstreamDetector(uint8_t substreamId, uint32_t substreamKind);
    // The detection steps of RunDetectors by expected kind; each returns the
    // kind its detectors found, 0 for none.
    uint32_t DetectAudio(const uint8_t* data, uint32_t size);
    uint32_t DetectAC3OrDTS(const uint8_t* data, uint32_t size);
    uint32_t DetectVideo(const uint8_t* data, uint32_t size);
    uint32_t DetectSingle(const uint8_t* data, uint32_t size);
    // The one callback of a kind that RunDetectors decided.
    void Report(uint32_t kind);
    uint32_t BufferTarget() const;

    StreamIdentifier identifier_;
    BufferSequential buffer_;
    uint32_t detectedKind_ = StreamKind_Unknown;
    uint32_t expectedKind_ = StreamKind_Unknown;
    SPL_VES::VESStreamDetector ves_;
    SPL_AES::AESStreamDescriptor aes_;
    SPL_AAC::AACStreamDescriptor aac_;
    SPL_AC3::AC3StreamDescriptor ac3_;
    SPL_H264::H264StreamDescriptor h264_;
    SPL_MPEG4::MPEG4StreamDescriptor mpeg4_;
    SPL_SUBP::SUBPStreamDescriptor subp_;
    SPL_AES3::AES3StreamDescriptor aes3_;
    SPL_VC1::VC1StreamDescriptor vc1_;
    SPL_HDMV::HDMV_GSStreamDescriptor hdmv_;
    SPL_AVCHDLPCM::AVCHDLPCMStreamDescriptor avchdLpcm_;
    SPL_DTS::DTSStreamDescriptor dts_;
    SPL_DTS::DTSHDStreamDescriptor dtsHd_;
    uint8_t currentSubstreamId_ = kNoSubstream;
    SubstreamMap substreams_;
};

}  // namespace SPL
