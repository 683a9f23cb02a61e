#pragma once
// The GASpecificConfig that follows the AudioSpecificConfig of the AAC object
// types; its bits are consumed, nothing of it is kept.

#include <cstdint>

#include "parser/framework/BaseHeader.h"

namespace SPL {
class BitstreamReader;
}

namespace SPL_AAC {

class AACGASpecificConfig : public SPL::BaseHeaderSimple {
public:
    AACGASpecificConfig() = default;
    ~AACGASpecificConfig() override = default;

    // Fails when channelConfiguration is 0 (a program_config_element would
    // follow, which is not read).
    virtual bool Parse(SPL::BitstreamReader& reader, uint8_t channelConfiguration, uint8_t audioObjectType);
    virtual bool ParseBytes(const uint8_t* data, int32_t size, uint8_t channelConfiguration, uint8_t audioObjectType);
};

}  // namespace SPL_AAC
