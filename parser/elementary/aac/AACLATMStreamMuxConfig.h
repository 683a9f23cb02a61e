#pragma once
// The StreamMuxConfig of an LATM AudioMuxElement (audioMuxVersion 0): its
// programs and layers, numbered as streams, with each stream's frame-length
// type and AudioSpecificConfig. Fixed arrays, so parsing allocates nothing.

#include <cstdint>

#include "parser/elementary/aac/AACAudioSpecificConfig.h"
#include "parser/framework/BaseHeader.h"

namespace SPL {
class BitstreamReader;
}

namespace SPL_AAC {

class AACLATMStreamMuxConfig : public SPL::BaseHeaderSimple {
public:
    static constexpr int kMaxPrograms = 16;
    static constexpr int kMaxLayers = 16;
    static constexpr int kMaxStreams = 256;

    AACLATMStreamMuxConfig() = default;
    AACLATMStreamMuxConfig(const AACLATMStreamMuxConfig&) = default;
    AACLATMStreamMuxConfig& operator=(const AACLATMStreamMuxConfig&) = default;
    ~AACLATMStreamMuxConfig() override = default;

    // Reads the configuration at the reader's position. Fails for
    // audioMuxVersion 1, frameLengthType 2, an AudioSpecificConfig that does
    // not parse, and when the reader runs out.
    virtual bool Parse(SPL::BitstreamReader& reader);
    virtual bool ParseBytes(const uint8_t* data, int32_t size);

    uint8_t GetAudioMuxVersion() const { return audioMuxVersion; }
    // Coded counts minus one, as in the syntax.
    uint8_t GetNumSubFrames() const { return numSubFrames; }
    uint8_t GetNumProgram() const { return numProgram; }
    uint8_t GetNumLayer(int program) const { return numLayer[program]; }
    uint8_t GetAllStreamsSameTimeFraming() const { return allStreamsSameTimeFraming; }
    // Streams numbered so far (all layers of all programs).
    int GetStreamCount() const { return streamCount; }
    uint8_t GetStreamId(int program, int layer) const { return streamID[program][layer]; }
    uint8_t GetFrameLengthType(int stream) const { return frameLengthType[stream]; }
    uint8_t GetProgramOfStream(int stream) const { return progSIndx[stream]; }
    uint8_t GetLayerOfStream(int stream) const { return laySIndx[stream]; }
    const AACAudioSpecificConfig& GetConfig(int stream) const { return configs[stream]; }

private:
    bool ParseLayer(SPL::BitstreamReader& reader, int program, int layer);

    uint8_t audioMuxVersion = 0;
    uint8_t numSubFrames = 0;
    uint8_t numProgram = 0;
    uint8_t allStreamsSameTimeFraming = 0;
    uint8_t numLayer[kMaxPrograms] = {};
    uint8_t streamID[kMaxPrograms][kMaxLayers] = {};
    uint8_t frameLengthType[kMaxStreams] = {};
    uint8_t progSIndx[kMaxStreams] = {};
    uint8_t laySIndx[kMaxStreams] = {};
    AACAudioSpecificConfig configs[kMaxStreams];
    int streamCount = 0;
};

}  // namespace SPL_AAC
