/*
 * Reads the program list of a complete section and then checks the CRC over that section. The list
 * is filled before the CRC is known, so callers must look at the result or the valid flag before
 * using it.
 */
#include "parser/containers/ts/TSTablePAT.h"

#include <algorithm>

#include "parser/framework/BitstreamReader.h"

namespace SPL_TS {

namespace {

constexpr uint32_t kGenericHeaderSize = 8;
constexpr uint32_t kProgramRecordSize = 4;

}  // namespace

bool TSTablePAT::ParseSection(const uint8_t* section, uint32_t size) {
    Reset();
    programs.clear();
    ReadGenericHeader(section, size);
    if (section == nullptr || GetTableId() != kTableId || size < kGenericHeaderSize) {
        return false;
    }
    // section_length covers 5 more header bytes, the records and 4 CRC bytes, or 9 + 4n.
    // Subtracting 8 leaves 4n + 1, and the division drops the 1: 13 gives one program, 9 gives
    // none. Signed arithmetic keeps a shorter length from wrapping to a huge count.
    const int32_t count = (static_cast<int32_t>(GetSectionLength()) - static_cast<int32_t>(kGenericHeaderSize)) /
                          static_cast<int32_t>(kProgramRecordSize);
    const uint32_t sectionSize = GetSectionLength() + 3u;
    if (count <= 0 || sectionSize > size) {
        return false;
    }

    SPL::BitstreamReader reader(false);
    reader.Init(section + kGenericHeaderSize, static_cast<int32_t>(size - kGenericHeaderSize));
    programs.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        Program program{};
        program.programNumber = static_cast<uint16_t>(reader.ReadBits(16));
        reader.SkipBits(3);
        program.pid = static_cast<uint16_t>(reader.ReadBits(13));
        programs.push_back(program);
    }
    SetCRC32(reader.ReadBits(32));

    if (!CheckSectionCRC(section, sectionSize)) {
        return false;
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_TS
