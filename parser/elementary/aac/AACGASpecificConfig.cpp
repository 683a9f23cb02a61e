/*
 * Moves a bit reader across a block whose length depends on its own flags and on the channel
 * configuration and object type the caller has already read. A miscounted branch would shift
 * whatever is read from the same reader afterwards.
 */
#include "parser/elementary/aac/AACGASpecificConfig.h"

#include "parser/framework/BitstreamReader.h"

namespace SPL_AAC {

bool AACGASpecificConfig::Parse(SPL::BitstreamReader& reader, uint8_t channelConfiguration, uint8_t audioObjectType) {
    Reset();
    reader.SkipBits(1);  // frameLengthFlag
    if (reader.ReadBit() != 0) {
        reader.SkipBits(14);  // coreCoderDelay
    }
    const bool extensionFlag = reader.ReadBit() != 0;
    // The extension flag is already consumed, so after this failure the reader stands right behind
    // it.
    if (channelConfiguration == 0) {
        return false;
    }
    if (audioObjectType == 6 || audioObjectType == 20) {
        reader.SkipBits(3);  // layerNr
    }
    // Object type 2 with both flags clear takes 3 bits in all; type 6 with both set takes 1 + 1 +
    // 14 + 1 + 3 + 1 = 21.
    if (extensionFlag) {
        if (audioObjectType == 22) {
            reader.SkipBits(5);   // numOfSubFrame
            reader.SkipBits(11);  // layer_length
        }
        if (audioObjectType == 17 || audioObjectType == 19 || audioObjectType == 20 || audioObjectType == 23) {
            reader.SkipBits(3);  // the three resilience flags
        }
        reader.SkipBits(1);  // extensionFlag3
    }
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

bool AACGASpecificConfig::ParseBytes(const uint8_t* data, int32_t size, uint8_t channelConfiguration,
                                     uint8_t audioObjectType) {
    SPL::BitstreamReader reader;
    reader.Init(data, size);
    return Parse(reader, channelConfiguration, audioObjectType);
}

}  // namespace SPL_AAC
