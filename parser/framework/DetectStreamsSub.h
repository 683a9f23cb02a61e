#pragma once
// The detector of one substream of a private stream 1, created by its
// parent detection set at the first packet start that carries its
// substream id. It decides the one kind its id allows: LPCM and subpicture
// from the packet headers alone, AC-3 and DTS from a run of frames in its
// own buffer. It reports the kind once, through the parent's substream
// callbacks, and marks the parent as a detected private stream 1.
//
// The buffer holds the substream's pieces as the parent received them, the
// substream id and the rest of each packet's substream header included; the
// AC-3 and DTS detectors pass over those bytes between frames.

#include "parser/elementary/ac3/AC3StreamDescriptor.h"
#include "parser/elementary/dts/DTSStreamDescriptor.h"
#include "parser/elementary/lpcm/LPCMStreamDescriptor.h"
#include "parser/framework/BufferSequential.h"
#include "parser/framework/StreamIdentifier.h"
#include "parser/framework/StreamKind.h"

#include <cstdint>

namespace SPL {

class DetectStreams;

class DetectStreamsSub {
public:
    static constexpr uint32_t kBufferSize = 0x1FFFF;
    // 16 times the start size; beyond it the oldest bytes are dropped.
    static constexpr uint32_t kBufferLimit = 0x1FFFF0;

    DetectStreamsSub(DetectStreams& parent, const StreamIdentifier& identifier, uint32_t expectedKind);
    DetectStreamsSub(const DetectStreamsSub&) = delete;
    DetectStreamsSub& operator=(const DetectStreamsSub&) = delete;
    virtual ~DetectStreamsSub() = default;

    // One piece of the substream as the parent received it.
    void Feed(const uint8_t* data, uint32_t size, bool payloadStart);
    // One attempt at an AC-3 or DTS substream on the buffered bytes.
    void Detect();

    const StreamIdentifier& GetIdentifier() const { return identifier_; }
    uint32_t GetDetectedKind() const { return detectedKind_; }
    uint32_t GetExpectedKind() const { return expectedKind_; }
    const BufferSequential& GetBuffer() const { return buffer_; }
    const SPL_AC3::AC3StreamDescriptor& GetAC3Descriptor() const { return ac3_; }
    const SPL_LPCM::LPCMStreamDescriptor& GetLPCMDescriptor() const { return lpcm_; }
    const SPL_DTS::DTSStreamDescriptor& GetDTSDescriptor() const { return dts_; }

private:
    // The LPCM header after the substream id of a packet start.
    void TakeLPCMHeader(const uint8_t* data, uint32_t size);
    void Recognised(uint32_t kind);

    DetectStreams& parent_;
    StreamIdentifier identifier_;
    uint32_t detectedKind_ = SubstreamKind_None;
    uint32_t expectedKind_ = SubstreamKind_None;
    SPL_AC3::AC3StreamDescriptor ac3_;
    SPL_LPCM::LPCMStreamDescriptor lpcm_;
    SPL_DTS::DTSStreamDescriptor dts_;
    BufferSequential buffer_;
};

}  // namespace SPL
