#pragma once
// The DecoderSpecificInfo (tag 0x05) of a decoder configuration: the
// decoder's own configuration. MPEG-4 audio (AudioSpecificConfig) and AVC
// (the decoder configuration record) are read field by field; anything else
// is kept as raw bytes.

#include <array>
#include <cstdint>
#include <vector>

namespace SPL {
class BitstreamWriter;
}

namespace SPL_MPEG4 {

class MPEG4DescriptorDecoderSpecificInfo {
public:
    static constexpr uint8_t kTag = 0x05;
    // Tag, size and two bytes of content: the smallest parsed.
    static constexpr uint32_t kMinimumSize = 4;
    // objectTypeIndication and streamType pairs read field by field.
    static constexpr uint8_t kObjectTypeMPEG4Audio = 0x40;
    static constexpr uint8_t kObjectTypeAVC = 0x21;
    static constexpr uint8_t kStreamTypeVisual = 4;
    static constexpr uint8_t kStreamTypeAudio = 5;

    // A configuration and its raw bytes.
    class BaseConfig {
    public:
        BaseConfig() = default;
        BaseConfig(const BaseConfig&) = default;
        BaseConfig& operator=(const BaseConfig&) = default;
        virtual ~BaseConfig() = default;

        // Not present, no bytes.
        virtual void Reset();
        bool IsPresent() const { return present != 0; }
        void SetRawBytes(const uint8_t* data, uint32_t length);
        const std::vector<uint8_t>& GetRawBytes() const { return raw; }

        // The configuration was filled.
        uint8_t present = 0;

    private:
        std::vector<uint8_t> raw;
    };

    // MPEG-4 audio's AudioSpecificConfig.
    class MPEG4ConfigAudioSpecific : public BaseConfig {
    public:
        static constexpr uint32_t kCopySize = 1024;

        void Reset() override;
        // Reads the leading fields and keeps a copy of the first bytes.
        // Present only when the fields lie within length.
        bool Parse(const uint8_t* data, uint32_t length);
        // The configuration copy, which holds the whole configuration as read;
        // without one, the fields, padded to a byte.
        void Write(SPL::BitstreamWriter& writer) const;

        // The frequency of samplingFrequencyIndex 0 to 11; 0 for the reserved
        // indices and for 15 (whose frequency is written out).
        static uint32_t FrequencyOfIndex(uint8_t index);

        uint8_t audioObjectType = 0;
        uint8_t samplingFrequencyIndex = 0;
        uint32_t samplingFrequency = 0;
        uint8_t channelConfiguration = 0;
        std::array<uint8_t, kCopySize> configuration{};
        uint32_t configurationLength = 0;
    };

    // The AVC decoder configuration record; the raw bytes hold the whole
    // record. Every parameter set is kept whole.
    class MPEG4ConfigAVCSpecific : public BaseConfig {
    public:
        void Reset() override;
        // Present when the record reads through its last picture parameter
        // set; a record cut short keeps the fields and sets read so far.
        bool Parse(const uint8_t* data, uint32_t length);
        // The fields and the parameter sets held (the counts written are
        // theirs), then the bytes that followed the picture parameter sets
        // in the record read.
        void Write(SPL::BitstreamWriter& writer) const;

        uint32_t GetSequenceParameterSetCount() const { return static_cast<uint32_t>(sequenceParameterSets.size()); }
        uint32_t GetPictureParameterSetCount() const { return static_cast<uint32_t>(pictureParameterSets.size()); }
        const std::vector<uint8_t>& GetSequenceParameterSet(uint32_t index) const { return sequenceParameterSets[index]; }
        const std::vector<uint8_t>& GetPictureParameterSet(uint32_t index) const { return pictureParameterSets[index]; }

        uint8_t configurationVersion = 0;
        uint8_t AVCProfileIndication = 0;
        uint8_t profile_compatibility = 0;
        uint8_t AVCLevelIndication = 0;
        uint8_t lengthSizeMinusOne = 0;
        uint8_t numOfSequenceParameterSets = 0;
        uint8_t numOfPictureParameterSets = 0;
        std::vector<std::vector<uint8_t>> sequenceParameterSets;
        std::vector<std::vector<uint8_t>> pictureParameterSets;
        // Bytes after the picture parameter sets (the High-profile extension).
        std::vector<uint8_t> trailing;
    };

    MPEG4DescriptorDecoderSpecificInfo() = default;
    MPEG4DescriptorDecoderSpecificInfo(const MPEG4DescriptorDecoderSpecificInfo&) = default;
    MPEG4DescriptorDecoderSpecificInfo& operator=(const MPEG4DescriptorDecoderSpecificInfo&) = default;
    virtual ~MPEG4DescriptorDecoderSpecificInfo() = default;

    // Clears the valid flag and all three configurations.
    virtual void Reset();
    virtual bool IsValid() const { return valid != 0; }

    // The descriptor at data (tag first), size bytes available; consumed is
    // set to its claimed size once the tag matches. The content is read
    // within the bytes given. The configuration the stream's
    // objectTypeIndication and streamType name parses it; the descriptor is
    // valid even when that configuration's own parse fails.
    bool Parse(const uint8_t* data, uint32_t size, uint32_t& consumed, uint8_t objectTypeIndication,
               uint8_t streamType);
    // Tag, size and the present configuration. Always true.
    bool Write(SPL::BitstreamWriter& writer) const;

    MPEG4ConfigAudioSpecific audio;
    MPEG4ConfigAVCSpecific avc;
    BaseConfig other;
    uint8_t valid = 0;
};

}  // namespace SPL_MPEG4
