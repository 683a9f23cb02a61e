#include "parser/containers/ts/TSAdaptationField.h"

#include "parser/framework/BitstreamReader.h"

namespace SPL_TS {

namespace {

constexpr uint32_t kClockReferenceSize = 6;  // 33-bit base, 6 reserved bits, 9-bit extension

uint64_t ReadClockReference(SPL::BitstreamReader& reader) {
    const uint64_t high = reader.ReadBits(1);
    const uint64_t base = (high << 32) | reader.ReadBits(32);
    reader.SkipBits(6);
    const uint64_t extension = reader.ReadBits(9);
    return base * 300 + extension;
}

}  // namespace

bool TSAdaptationField::Parse(const uint8_t* data, uint32_t size) {
    Reset();
    if (data == nullptr || size < 1) {
        return false;
    }
    length = data[0];
    // With length 0 this byte already belongs to the payload; it is kept as
    // read all the same, less the clock flags.
    flags = size >= 2 ? data[1] : 0;
    if (length == 0) {
        flags &= static_cast<uint8_t>(~(kFlagPCR | kFlagOPCR));
        SetValid(true);
        return true;
    }
    if (length > kMaxLength || 1u + length > size) {
        return false;
    }

    // The flags byte, then each clock reference the field is long enough for.
    uint32_t covered = 1;
    const bool pcrFits = HasPCR() && covered + kClockReferenceSize <= length;
    if (pcrFits) {
        covered += kClockReferenceSize;
    }
    const bool opcrFits = HasOPCR() && covered + kClockReferenceSize <= length;
    if (!pcrFits) {
        flags &= static_cast<uint8_t>(~kFlagPCR);
    }
    if (!opcrFits) {
        flags &= static_cast<uint8_t>(~kFlagOPCR);
    }

    SPL::BitstreamReader reader(false);
    reader.Init(data + 2, static_cast<int32_t>(length - 1));
    if (pcrFits) {
        pcr = ReadClockReference(reader);
    }
    if (opcrFits) {
        opcr = ReadClockReference(reader);
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_TS
