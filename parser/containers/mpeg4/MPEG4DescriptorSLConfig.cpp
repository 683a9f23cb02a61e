/*
 * Reads and writes the SL configuration and expands its predefined forms. Parse gets the flags and
 * widths either from the bits or from ApplyPredefined, and these then decide whether durations and
 * start time stamps follow. Write makes the same decisions from the stored fields and fills in the
 * length byte last, when the end is known.
 */
#include "parser/containers/mpeg4/MPEG4DescriptorSLConfig.h"

#include "parser/containers/mpeg4/MPEG4WideBits.h"
#include "parser/framework/BitstreamReader.h"
#include "parser/framework/BitstreamWriter.h"

#include <algorithm>
#include <climits>

namespace SPL_MPEG4 {

// Assigning a new object gives each field its default, so a field added later is covered as well.
void MPEG4DescriptorSLConfig::Reset() { *this = MPEG4DescriptorSLConfig(); }

// Sets the flags, resolutions and widths that form 0 spells out. Form 1 has no time stamps in the
// packets, so two 32-bit start stamps follow it in the descriptor; form 2 turns them on, so
// nothing follows.
void MPEG4DescriptorSLConfig::ApplyPredefined(uint8_t value) {
    if (value != 1 && value != 2) {
        return;
    }
    useAccessUnitStartFlag = 0;
    useAccessUnitEndFlag = 0;
    useRandomAccessPointFlag = 0;
    hasRandomAccessUnitsOnlyFlag = 0;
    usePaddingFlag = 0;
    useTimeStampsFlag = value == 2 ? 1 : 0;
    useIdleFlag = 0;
    durationFlag = 0;
    timeStampResolution = value == 1 ? 1000 : 0;
    OCRResolution = 0;
    timeStampLength = value == 1 ? 32 : 0;
    OCRLength = 0;
    AU_Length = 0;
    instantBitrateLength = 0;
    degradationPriorityLength = 0;
    AU_seqNumLength = 0;
    packetSeqNumLength = 0;
}

// Does not reset first: fields that the descriptor does not carry, such as timeScale without
// durationFlag, keep their earlier values.
bool MPEG4DescriptorSLConfig::Parse(const uint8_t* data, uint32_t size, uint32_t& consumed) {
    if (data == nullptr || size < kMinimumSize || data[0] != kTag) {
        return false;
    }
    consumed = uint32_t{data[1]} + 2;
    SPL::BitstreamReader reader(false);
    // The reader takes a signed size, so larger ones are capped before the cast.
    reader.Init(data + 2, static_cast<int32_t>(std::min<uint32_t>(size - 2, INT32_MAX)));
    predefined = static_cast<uint8_t>(reader.ReadBits(8));
    if (predefined == 0) {
        useAccessUnitStartFlag = static_cast<uint8_t>(reader.ReadBits(1));
        useAccessUnitEndFlag = static_cast<uint8_t>(reader.ReadBits(1));
        useRandomAccessPointFlag = static_cast<uint8_t>(reader.ReadBits(1));
        hasRandomAccessUnitsOnlyFlag = static_cast<uint8_t>(reader.ReadBits(1));
        usePaddingFlag = static_cast<uint8_t>(reader.ReadBits(1));
        useTimeStampsFlag = static_cast<uint8_t>(reader.ReadBits(1));
        useIdleFlag = static_cast<uint8_t>(reader.ReadBits(1));
        durationFlag = static_cast<uint8_t>(reader.ReadBits(1));
        timeStampResolution = reader.ReadBits(32);
        OCRResolution = reader.ReadBits(32);
        timeStampLength = static_cast<uint8_t>(reader.ReadBits(8));
        OCRLength = static_cast<uint8_t>(reader.ReadBits(8));
        AU_Length = static_cast<uint8_t>(reader.ReadBits(8));
        instantBitrateLength = static_cast<uint8_t>(reader.ReadBits(8));
        degradationPriorityLength = static_cast<uint8_t>(reader.ReadBits(4));
        AU_seqNumLength = static_cast<uint8_t>(reader.ReadBits(5));
        packetSeqNumLength = static_cast<uint8_t>(reader.ReadBits(5));
        // Reserved bits that complete the byte: 4 + 5 + 5 + 2 = 16. The spelled-out block takes 15
        // bytes after predefined.
        reader.SkipBits(2);
    } else {
        ApplyPredefined(predefined);
    }
    // Forms 1 and 2 have cleared this flag, so for them no durations are read.
    if (durationFlag) {
        timeScale = reader.ReadBits(32);
        accessUnitDuration = static_cast<uint16_t>(reader.ReadBits(16));
        compositionUnitDuration = static_cast<uint16_t>(reader.ReadBits(16));
    }
    // Start stamps are present just when packets carry none, and timeStampLength, set above, gives
    // their width.
    if (!useTimeStampsFlag) {
        startDecodingTimeStamp = ReadWideBits(reader, timeStampLength);
        startCompositionTimeStamp = ReadWideBits(reader, timeStampLength);
    }
    valid = 1;
    return true;
}

// The writer must stand on a byte boundary. With predefined 1 or 2 the fields must hold what
// ApplyPredefined sets, because the tests below use them as they stand and a reader will use the
// predefined values.
bool MPEG4DescriptorSLConfig::Write(SPL::BitstreamWriter& writer) const {
    writer.PutByte(kTag);
    const uint32_t sizePosition = writer.GetPosition();
    // Leaves room for the length byte, which is filled in at the end.
    writer.SkipBytes(1);
    writer.PutByte(predefined);
    if (predefined == 0) {
        writer.PutBits(useAccessUnitStartFlag, 1);
        writer.PutBits(useAccessUnitEndFlag, 1);
        writer.PutBits(useRandomAccessPointFlag, 1);
        writer.PutBits(hasRandomAccessUnitsOnlyFlag, 1);
        writer.PutBits(usePaddingFlag, 1);
        writer.PutBits(useTimeStampsFlag, 1);
        writer.PutBits(useIdleFlag, 1);
        writer.PutBits(durationFlag, 1);
        writer.PutBits(timeStampResolution, 32);
        writer.PutBits(OCRResolution, 32);
        writer.PutByte(timeStampLength);
        writer.PutByte(OCRLength);
        writer.PutByte(AU_Length);
        writer.PutByte(instantBitrateLength);
        writer.PutBits(degradationPriorityLength, 4);
        writer.PutBits(AU_seqNumLength, 5);
        writer.PutBits(packetSeqNumLength, 5);
        writer.PutBits(0, 2);
    }
    if (durationFlag) {
        writer.PutBits(timeScale, 32);
        writer.PutBits(accessUnitDuration, 16);
        writer.PutBits(compositionUnitDuration, 16);
    }
    if (!useTimeStampsFlag) {
        WriteWideBits(writer, startDecodingTimeStamp, timeStampLength);
        WriteWideBits(writer, startCompositionTimeStamp, timeStampLength);
    }
    // Start time stamps of odd widths end inside a byte; the descriptor ends
    // with it.
    if (writer.GetBitPosition() != 0) {
        // Two 33-bit stamps make 66 bits, so 6 zero bits follow. This must come before the end is
        // taken, which counts whole bytes.
        writer.PutBits(0, static_cast<uint8_t>(8 - writer.GetBitPosition()));
    }
    const uint32_t end = writer.GetPosition();
    writer.SetPosition(sizePosition);
    // Counts the bytes behind the length byte. For form 2 with the tag at 0, sizePosition is 1 and
    // end is 3, giving 1.
    writer.PutByte(static_cast<uint8_t>(end - sizePosition - 1));
    // Back to the end, or the next write would overwrite the content.
    writer.SetPosition(end);
    return true;
}

}  // namespace SPL_MPEG4
