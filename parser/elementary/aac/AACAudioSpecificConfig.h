#pragma once
// The AudioSpecificConfig of MPEG-4 audio as LATM carries it: object type,
// sampling frequency and channel configuration, followed by the
// GASpecificConfig that the AAC object types add.

#include <cstdint>

#include "parser/framework/BaseHeader.h"

namespace SPL {
class BitstreamReader;
}

namespace SPL_AAC {

class AACAudioSpecificConfig : public SPL::BaseHeaderSimple {
public:
    AACAudioSpecificConfig() = default;
    AACAudioSpecificConfig(const AACAudioSpecificConfig&) = default;
    AACAudioSpecificConfig& operator=(const AACAudioSpecificConfig&) = default;
    ~AACAudioSpecificConfig() override = default;

    // Reads the configuration at the reader's position. Fails for object
    // types other than AAC main, LC, SSR, LTP, scalable and TwinVQ (so also
    // for SBR and PS signalled explicitly) and when the reader runs out.
    virtual bool Parse(SPL::BitstreamReader& reader);
    virtual bool ParseBytes(const uint8_t* data, int32_t size);

    // Hz for a samplingFrequencyIndex (0 to 12); 0 for 13 and above.
    static uint32_t SamplingFrequencyFromIndex(uint32_t index);

    uint8_t GetAudioObjectType() const { return audioObjectType; }
    uint32_t GetSamplingFrequency() const { return samplingFrequency; }
    uint8_t GetChannelConfiguration() const { return channelConfiguration; }

    // Takes another stream's configuration (a layer that reuses the
    // previous layer's).
    void CopyFrom(const AACAudioSpecificConfig& other) { *this = other; }

private:
    uint8_t audioObjectType = 0;
    uint32_t samplingFrequency = 0;
    uint8_t channelConfiguration = 0;
};

}  // namespace SPL_AAC
