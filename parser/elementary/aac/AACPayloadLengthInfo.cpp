/*
 * Reads how many payload bytes, or which coded length, belongs to each stream of one LATM
 * subframe. The results are indexed by the stream numbers that the StreamMuxConfig assigned, so
 * that configuration must be parsed first and the same one passed to both Parse and
 * GetTotalPayloadBytes. Parse takes either every layer in program order or an explicit list of
 * chunks, depending on the configuration's framing flag.
 */
#include "parser/elementary/aac/AACPayloadLengthInfo.h"

#include <cstdint>

#include "parser/elementary/aac/AACLATMStreamMuxConfig.h"
#include "parser/framework/BitstreamReader.h"

namespace SPL_AAC {

// Sums bytes until one is below 255: 255, 255, 10 gives 520, and exactly 255 is coded as 255, 0.
// Sums above 65535 are clamped rather than wrapped.
uint16_t AACPayloadLengthInfo::ReadSlotLength(SPL::BitstreamReader& reader) {
    uint32_t length = 0;
    uint32_t tmp = 0;
    do {
        tmp = reader.ReadBits(8);
        length += tmp;
    } while (tmp == 255 && !reader.IsOverrun());
    return static_cast<uint16_t>(length > UINT16_MAX ? UINT16_MAX : length);
}

bool AACPayloadLengthInfo::Parse(SPL::BitstreamReader& reader, const AACLATMStreamMuxConfig& c) {
    Reset();
    auto readStream = [&](int stream, bool withEndFlag) {
        switch (c.GetFrameLengthType(stream)) {
            case 0:
                muxSlotLengthBytes[stream] = ReadSlotLength(reader);
                if (withEndFlag) {
                    auEndFlag[stream] = static_cast<uint8_t>(reader.ReadBit());
                }
                break;
            case 3:
            case 5:
            case 7:
                muxSlotLengthCoded[stream] = static_cast<uint8_t>(reader.ReadBits(2));
                break;
            default:
                break;
        }
    };
    if (c.GetAllStreamsSameTimeFraming() == 0) {
        // The chunk count is coded minus one, so 1 to 16 chunks follow. A chunk's index must be
        // below the stream count, because the mapping tables are filled only that far for this
        // configuration.
        const uint32_t numChunk = reader.ReadBits(4);
        for (uint32_t chunk = 0; chunk <= numChunk; ++chunk) {
            const int streamIndx = static_cast<int>(reader.ReadBits(4));
            if (streamIndx >= c.GetStreamCount()) {
                return false;
            }
            progSIndx[chunk] = c.GetProgramOfStream(streamIndx);
            laySIndx[chunk] = c.GetLayerOfStream(streamIndx);
            readStream(c.GetStreamId(progSIndx[chunk], laySIndx[chunk]), true);
        }
    } else {
        for (int program = 0; program <= c.GetNumProgram(); ++program) {
            for (int layer = 0; layer <= c.GetNumLayer(program); ++layer) {
                readStream(c.GetStreamId(program, layer), false);
            }
        }
    }
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

bool AACPayloadLengthInfo::ParseBytes(const uint8_t* data, int32_t size, const AACLATMStreamMuxConfig& c) {
    SPL::BitstreamReader reader;
    reader.Init(data, size);
    return Parse(reader, c);
}

uint32_t AACPayloadLengthInfo::GetTotalPayloadBytes(const AACLATMStreamMuxConfig& c) const {
    uint32_t total = 0;
    for (int stream = 0; stream < c.GetStreamCount(); ++stream) {
        // Streams of other types have no length in bytes and add nothing to the sum.
        if (c.GetFrameLengthType(stream) == 0) {
            total += muxSlotLengthBytes[stream];
        }
    }
    return total;
}

}  // namespace SPL_AAC
