/*
 * Decodes a LOAS frame header and the multiplex data behind it, down to each subframe's payload
 * lengths. The StreamMuxConfig member outlives a call, so frames must be parsed in stream order
 * with the same object for reuse to work. Lengths and payloads alternate, which is why the
 * configuration comes first and payloads are stepped over.
 */
#include "parser/elementary/aac/LOASAudioSyncStreamHdr.h"

#include "parser/framework/BitstreamReader.h"

namespace SPL_AAC {

namespace {

constexpr int32_t kMinimumBytes = 16;

}  // namespace

// 0x56 followed by three set bits is 0x2B7 in 11 bits. Two bytes must be readable at p.
bool LOASAudioSyncStreamHdr::IsSync(const uint8_t* p) { return p[0] == 0x56 && (p[1] & 0xE0) == 0xE0; }

bool LOASAudioSyncStreamHdr::Parse(const uint8_t* data, int32_t size) {
    Reset();
    subFrameCount = 0;
    if (data == nullptr || size < kMinimumBytes) {
        return false;
    }
    SPL::BitstreamReader reader;
    reader.Init(data, size);
    if (reader.ReadBits(11) != 0x2B7) {
        return false;
    }
    audioMuxLengthBytes = static_cast<uint16_t>(reader.ReadBits(13));
    useSameStreamMux = static_cast<uint8_t>(reader.ReadBit());
    if (useSameStreamMux == 0 && !streamMuxConfig.Parse(reader)) {
        return false;
    }
    if (!streamMuxConfig.IsValid()) {
        return true;
    }
    if (streamMuxConfig.GetAudioMuxVersion() == 0) {
        // The count is coded in six bits minus one, so at most 64 entries are filled.
        const int count = streamMuxConfig.GetNumSubFrames() + 1;
        for (int i = 0; i < count; ++i) {
            if (!payloadLengths[i].Parse(reader, streamMuxConfig)) {
                return false;
            }
            subFrameCount = i + 1;
            // The subframe's payload stands between its lengths and the next
            // subframe's.
            if (i + 1 < count) {
                const uint32_t payload = payloadLengths[i].GetTotalPayloadBytes(streamMuxConfig);
                for (uint32_t b = 0; b < payload && !reader.IsOverrun(); ++b) {
                    reader.SkipBits(8);
                }
            }
        }
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_AAC
