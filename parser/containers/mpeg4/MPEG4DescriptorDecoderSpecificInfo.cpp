/*
 * Reads a decoder's own configuration into one of three holders and writes it back. The object
 * type and stream type given to Parse pick the holder, and everything is reset first, so nothing
 * from an earlier parse survives beside the new content. Validity has two levels: the descriptor
 * is valid once its header reads, while a holder's present flag tells whether its content was
 * understood.
 */
#include "parser/containers/mpeg4/MPEG4DescriptorDecoderSpecificInfo.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "parser/containers/mpeg4/MPEG4DescriptorHeader.h"
#include "parser/framework/BitstreamReader.h"
#include "parser/framework/BitstreamWriter.h"

namespace SPL_MPEG4 {

namespace {

// With this index the frequency itself follows as a 24-bit number instead of coming from the
// table.
constexpr uint8_t kExplicitFrequencyIndex = 15;
// Four version, profile and level bytes, the byte with the length size, and the byte with the
// sequence parameter set count.
constexpr uint32_t kAVCFixedSize = 6;

// The position is the samplingFrequencyIndex, so the order must not change: index 3 is 48000 and
// index 4 is 44100.
constexpr uint32_t kFrequencies[] = {96000, 88200, 64000, 48000, 44100, 32000,
                                     24000, 22050, 16000, 12000, 11025, 8000};

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Reads count length-prefixed parameter sets at p, r bytes left; false when
// one runs past the end.
bool ReadParameterSets(const uint8_t*& p, uint32_t& r, uint32_t count, std::vector<std::vector<uint8_t>>& sets) {
    // p and r move together and only past whole sets. On failure they stay at the length field of
    // the set that did not fit, and the sets before it remain in the list.
    for (uint32_t i = 0; i < count; ++i) {
        if (r < 2) {
            return false;
        }
        const uint32_t n = ReadU16(p);
        // r is at least 2 here, so the subtraction cannot wrap. With r = 10 a set of 8 bytes just
        // fits and one of 9 fails.
        if (r - 2 < n) {
            return false;
        }
        p += 2;
        r -= 2;
        sets.emplace_back(p, p + n);
        p += n;
        r -= n;
    }
    return true;
}

// The count field (of countBits) and the first sets it can count; a set
// longer than its 16-bit length field can say is cut to it.
void WriteParameterSets(SPL::BitstreamWriter& writer, const std::vector<std::vector<uint8_t>>& sets,
                        uint8_t countBits) {
    // The largest number the field can hold: 31 for 5 bits, 255 for 8. The loop uses the same
    // count, so the field agrees with the sets that follow it.
    const size_t count = std::min<size_t>(sets.size(), (1u << countBits) - 1);
    writer.PutBits(count, countBits);
    for (size_t i = 0; i < count; ++i) {
        const uint16_t n = static_cast<uint16_t>(std::min<size_t>(sets[i].size(), 0xFFFF));
        writer.PutU16(n);
        writer.PutBytes(sets[i].data(), n);
    }
}

}  // namespace

void MPEG4DescriptorDecoderSpecificInfo::BaseConfig::Reset() {
    present = 0;
    raw.clear();
}

// Leaves present alone; whoever fills the bytes decides whether the configuration counts as
// present.
void MPEG4DescriptorDecoderSpecificInfo::BaseConfig::SetRawBytes(const uint8_t* data, uint32_t length) {
    if (data == nullptr) {
        raw.clear();
    } else {
        raw.assign(data, data + length);
    }
}

uint32_t MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAudioSpecific::FrequencyOfIndex(uint8_t index) {
    return index < std::size(kFrequencies) ? kFrequencies[index] : 0;
}

void MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAudioSpecific::Reset() {
    BaseConfig::Reset();
    audioObjectType = 0;
    samplingFrequencyIndex = 0;
    samplingFrequency = 0;
    channelConfiguration = 0;
    configuration.fill(0);
    configurationLength = 0;
}

bool MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAudioSpecific::Parse(const uint8_t* data, uint32_t length) {
    Reset();
    if (data == nullptr) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    // The reader takes a signed length, so a larger value is capped rather than turned negative.
    reader.Init(data, static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX)));
    // The bytes 0x12 0x10 give object type 2, frequency index 4 (44100) and channel configuration
    // 2.
    audioObjectType = static_cast<uint8_t>(reader.ReadBits(5));
    samplingFrequencyIndex = static_cast<uint8_t>(reader.ReadBits(4));
    samplingFrequency = samplingFrequencyIndex == kExplicitFrequencyIndex ? reader.ReadBits(24)
                                                                          : FrequencyOfIndex(samplingFrequencyIndex);
    channelConfiguration = static_cast<uint8_t>(reader.ReadBits(4));
    configurationLength = std::min(length, kCopySize);
    // Copied before the overrun check, so a configuration that is too short still leaves its bytes
    // here although it is not present.
    std::memcpy(configuration.data(), data, configurationLength);
    // One check after all the reads is enough. The fields need 13 bits, or 37 with an explicit
    // frequency, so 2 or 5 bytes.
    if (reader.IsOverrun()) {
        return false;
    }
    present = 1;
    return true;
}

void MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAudioSpecific::Write(SPL::BitstreamWriter& writer) const {
    // The copy takes precedence: a field changed after a parse does not reach the output while
    // configurationLength is nonzero.
    if (configurationLength != 0) {
        writer.PutBytes(configuration.data(), static_cast<int32_t>(configurationLength));
        return;
    }
    writer.PutBits(audioObjectType, 5);
    writer.PutBits(samplingFrequencyIndex, 4);
    if (samplingFrequencyIndex == kExplicitFrequencyIndex) {
        writer.PutBits(samplingFrequency, 24);
    }
    writer.PutBits(channelConfiguration, 4);
    // From a byte boundary, both 13 and 37 bits end at position 5, so 3 zero bits are added.
    // Position 0 is skipped because it would add a whole empty byte.
    if (writer.GetBitPosition() != 0) {
        writer.PutBits(0, static_cast<uint8_t>(8 - writer.GetBitPosition()));
    }
}

void MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAVCSpecific::Reset() {
    BaseConfig::Reset();
    configurationVersion = 0;
    AVCProfileIndication = 0;
    profile_compatibility = 0;
    AVCLevelIndication = 0;
    lengthSizeMinusOne = 0;
    numOfSequenceParameterSets = 0;
    numOfPictureParameterSets = 0;
    sequenceParameterSets.clear();
    pictureParameterSets.clear();
    trailing.clear();
}

bool MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAVCSpecific::Parse(const uint8_t* data, uint32_t length) {
    Reset();
    if (data == nullptr) {
        return false;
    }
    // Stored before the checks, so a rejected record can still be looked at through its raw bytes.
    SetRawBytes(data, length);
    if (length < kAVCFixedSize) {
        return false;
    }
    configurationVersion = data[0];
    AVCProfileIndication = data[1];
    profile_compatibility = data[2];
    AVCLevelIndication = data[3];
    // The six bits above lengthSizeMinusOne must all be 1: 0xFF passes and gives 3, meaning 4-byte
    // NAL unit lengths.
    if ((data[4] >> 2) != 0x3F) {
        return false;
    }
    lengthSizeMinusOne = data[4] & 0x03;
    // The same for the three bits above the count: 0xE1 passes and announces one set.
    if ((data[5] >> 5) != 0x07) {
        return false;
    }
    numOfSequenceParameterSets = data[5] & 0x1F;

    const uint8_t* p = data + kAVCFixedSize;
    uint32_t r = length - kAVCFixedSize;
    // The r < 1 test makes sure the picture parameter set count byte exists before it is read.
    if (!ReadParameterSets(p, r, numOfSequenceParameterSets, sequenceParameterSets) || r < 1) {
        return false;
    }
    // This is the announced number. After a record cut short the vector can hold fewer, so use its
    // size when indexing.
    numOfPictureParameterSets = *p;
    p += 1;
    r -= 1;
    if (!ReadParameterSets(p, r, numOfPictureParameterSets, pictureParameterSets)) {
        return false;
    }
    // Whatever is left, possibly nothing, is kept unread so that Write can give it back.
    trailing.assign(p, p + r);
    present = 1;
    return true;
}

void MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAVCSpecific::Write(SPL::BitstreamWriter& writer) const {
    writer.PutByte(configurationVersion);
    writer.PutByte(AVCProfileIndication);
    writer.PutByte(profile_compatibility);
    writer.PutByte(AVCLevelIndication);
    // Parse insists on these ones, here and in the three bits below, so the output can be read
    // again.
    writer.PutBits(0x3F, 6);
    writer.PutBits(lengthSizeMinusOne, 2);
    writer.PutBits(0x07, 3);
    // The 5-bit count completes the byte begun by the three ones; the picture count takes a whole
    // byte.
    WriteParameterSets(writer, sequenceParameterSets, 5);
    WriteParameterSets(writer, pictureParameterSets, 8);
    writer.PutBytes(trailing.data(), static_cast<int32_t>(trailing.size()));
}

void MPEG4DescriptorDecoderSpecificInfo::Reset() {
    audio.Reset();
    avc.Reset();
    other.Reset();
    valid = 0;
}

bool MPEG4DescriptorDecoderSpecificInfo::Parse(const uint8_t* data, uint32_t size, uint32_t& consumed,
                                               uint8_t objectTypeIndication, uint8_t streamType) {
    MPEG4DescriptorHeader header;
    if (data == nullptr || size < kMinimumSize || data[0] != kTag || !header.Read(data, size)) {
        return false;
    }
    // A failure before this point leaves both consumed and the previous contents untouched.
    consumed = header.GetClaimedSize();
    Reset();
    const uint8_t* content = data + header.headerSize;
    const uint32_t length = header.GetContentWithin(size);
    // Both values must match. An audio stream with another object type goes to the raw holder.
    if (streamType == kStreamTypeAudio && objectTypeIndication == kObjectTypeMPEG4Audio) {
        audio.Parse(content, length);
    } else if (streamType == kStreamTypeVisual && objectTypeIndication == kObjectTypeAVC) {
        avc.Parse(content, length);
    } else {
        other.SetRawBytes(content, length);
        other.present = 1;
    }
    valid = 1;
    return true;
}

bool MPEG4DescriptorDecoderSpecificInfo::Write(SPL::BitstreamWriter& writer) const {
    // The holders are tested independently, so if a caller fills several by hand they are written
    // one after another.
    WriteMPEG4Descriptor(writer, kTag, [this](SPL::BitstreamWriter& w) {
        if (audio.IsPresent()) {
            audio.Write(w);
        }
        if (avc.IsPresent()) {
            avc.Write(w);
        }
        // Tests the bytes, not the present flag, so content put in with SetRawBytes alone is
        // written too.
        if (!other.GetRawBytes().empty()) {
            w.PutBytes(other.GetRawBytes().data(), static_cast<int32_t>(other.GetRawBytes().size()));
        }
    });
    return true;
}

}  // namespace SPL_MPEG4
