/*
 * Decodes the configuration at the head of a LATM multiplex into flat per-stream tables. Parse
 * walks programs, then layers, and ParseLayer gives each layer the next stream number, recording
 * the mapping both ways between stream and (program, layer). The bit reader is shared by both
 * methods, so a skipped field must still advance it by its exact width. The object is marked valid
 * as the last step, after the overrun check.
 */
#include "parser/elementary/aac/AACLATMStreamMuxConfig.h"

#include "parser/framework/BitstreamReader.h"

namespace SPL_AAC {

bool AACLATMStreamMuxConfig::Parse(SPL::BitstreamReader& reader) {
    Reset();
    streamCount = 0;
    audioMuxVersion = static_cast<uint8_t>(reader.ReadBit());
    if (audioMuxVersion == 1) {
        return false;
    }
    allStreamsSameTimeFraming = static_cast<uint8_t>(reader.ReadBit());
    numSubFrames = static_cast<uint8_t>(reader.ReadBits(6));
    numProgram = static_cast<uint8_t>(reader.ReadBits(4));
    // Both counts are coded minus one, hence the inclusive bounds. Four bits allow 16 programs and
    // three bits 8 layers each, so at most 128 streams are numbered and the fixed tables cannot be
    // overrun.
    for (int program = 0; program <= numProgram; ++program) {
        numLayer[program] = static_cast<uint8_t>(reader.ReadBits(3));
        for (int layer = 0; layer <= numLayer[program]; ++layer) {
            if (!ParseLayer(reader, program, layer)) {
                return false;
            }
        }
    }
    if (reader.ReadBit() != 0) {  // otherDataPresent: skip otherDataLenBits
        bool escape = true;
        // Each round reads a continuation bit and eight length bits. The overrun test ends the
        // loop if the data runs out while that bit still reads as set.
        while (escape && !reader.IsOverrun()) {
            escape = reader.ReadBit() != 0;
            reader.SkipBits(8);
        }
    }
    if (reader.ReadBit() != 0) {  // crcCheckPresent
        reader.SkipBits(8);
    }
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

bool AACLATMStreamMuxConfig::ParseLayer(SPL::BitstreamReader& reader, int program, int layer) {
    const int stream = streamCount++;
    progSIndx[stream] = static_cast<uint8_t>(program);
    laySIndx[stream] = static_cast<uint8_t>(layer);
    streamID[program][layer] = static_cast<uint8_t>(stream);

    // The very first layer has no predecessor and carries no flag, so the short circuit must leave
    // the bit unread there. It also guarantees that stream - 1 exists when the copy is made.
    const bool useSameConfig = (program != 0 || layer != 0) && reader.ReadBit() != 0;
    if (useSameConfig) {
        configs[stream].CopyFrom(configs[stream - 1]);
    } else if (!configs[stream].Parse(reader)) {
        return false;
    }

    frameLengthType[stream] = static_cast<uint8_t>(reader.ReadBits(3));
    switch (frameLengthType[stream]) {
        case 0: {
            reader.SkipBits(8);  // latmBufferFullness
            // A scalable layer over a CELP or HVXC core of the layer below
            // signals the core frame's offset; layer 0 has no layer below.
            const uint8_t type = configs[stream].GetAudioObjectType();
            if (allStreamsSameTimeFraming == 0 && layer > 0 && (type == 6 || type == 20)) {
                const uint8_t below = configs[streamID[program][layer - 1]].GetAudioObjectType();
                if (below == 8 || below == 24) {
                    reader.SkipBits(6);  // coreFrameOffset
                }
            }
            break;
        }
        case 1:
            reader.SkipBits(9);  // frameLength
            break;
        case 2:
            return false;
        case 3:
        case 4:
        case 5:
            reader.SkipBits(6);  // CELPframeLengthTableIndex
            break;
        default:
            reader.SkipBits(1);  // HVXCframeLengthTableIndex
            break;
    }
    return !reader.IsOverrun();
}

bool AACLATMStreamMuxConfig::ParseBytes(const uint8_t* data, int32_t size) {
    SPL::BitstreamReader reader;
    reader.Init(data, size);
    return Parse(reader);
}

}  // namespace SPL_AAC
