#pragma once
// One frame of a LOAS AudioSyncStream (sync 0x2B7) and the LATM
// AudioMuxElement it carries: the StreamMuxConfig, kept from frame to frame
// because a frame may reuse the previous one, and each subframe's payload
// lengths. The record is large (fixed arrays); its consumer holds one.

#include <cstdint>

#include "parser/elementary/aac/AACLATMStreamMuxConfig.h"
#include "parser/elementary/aac/AACPayloadLengthInfo.h"
#include "parser/framework/BaseHeader.h"

namespace SPL_AAC {

class LOASAudioSyncStreamHdr : public SPL::BaseHeaderSimple {
public:
    static constexpr int kMaxSubFrames = 128;
    // The sync word and the 13-bit length before the AudioMuxElement.
    static constexpr uint32_t kSyncHeaderBytes = 3;
    // A frame, whose AudioMuxElement holds the header, spans at most this
    // many bytes (13-bit length).
    static constexpr int32_t kLongestHeader = kSyncHeaderBytes + 0x1FFF;

    LOASAudioSyncStreamHdr() = default;
    LOASAudioSyncStreamHdr(const LOASAudioSyncStreamHdr&) = default;
    LOASAudioSyncStreamHdr& operator=(const LOASAudioSyncStreamHdr&) = default;
    ~LOASAudioSyncStreamHdr() override = default;

    // Parses the frame at data. Returns true with the header left invalid
    // for a frame that reuses a configuration not seen yet (its length is
    // still known, so the frame can be passed over).
    virtual bool Parse(const uint8_t* data, int32_t size);

    // The first 11 bits are 0x2B7.
    static bool IsSync(const uint8_t* p);

    // Bytes of the whole LOAS frame, the 3 sync bytes included.
    uint32_t GetFrameSize() const { return audioMuxLengthBytes + kSyncHeaderBytes; }
    uint32_t GetFrameBytes() const { return GetFrameSize(); }
    uint16_t GetAudioMuxLengthBytes() const { return audioMuxLengthBytes; }
    uint8_t GetUseSameStreamMux() const { return useSameStreamMux; }
    const AACLATMStreamMuxConfig& GetStreamMuxConfig() const { return streamMuxConfig; }
    // Subframes whose payload lengths were read.
    int GetSubFrameCount() const { return subFrameCount; }
    const AACPayloadLengthInfo& GetPayloadLengthInfo(int subFrame) const { return payloadLengths[subFrame]; }

private:
    uint16_t audioMuxLengthBytes = 0;
    uint8_t useSameStreamMux = 0;
    int subFrameCount = 0;
    AACLATMStreamMuxConfig streamMuxConfig;
    AACPayloadLengthInfo payloadLengths[kMaxSubFrames];
};

}  // namespace SPL_AAC
