#include "parser/containers/ps/PSPackHeader.h"

#include "parser/framework/BitstreamReader.h"

#include <algorithm>
#include <climits>

namespace SPL_PS {

bool PSPackHeader::IsPackStart(const uint8_t* data) {
    return data[0] == 0x00 && data[1] == 0x00 && data[2] == 0x01 && data[3] == kPackStartCode &&
           (data[4] & 0xC0) == 0x40;
}

bool PSPackHeader::Parse(const uint8_t* data, uint32_t size) {
    Reset();
    if (data == nullptr || size < 5 || !IsPackStart(data)) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data + 4, static_cast<int32_t>(std::min<uint32_t>(size - 4, INT32_MAX)));
    auto marker = [&reader] { return reader.ReadBits(1) == 1; };
    if (reader.ReadBits(2) != 1) {
        return false;
    }
    systemClockReferenceBase = uint64_t{reader.ReadBits(3)} << 30;
    if (!marker()) {
        return false;
    }
    systemClockReferenceBase |= uint64_t{reader.ReadBits(15)} << 15;
    if (!marker()) {
        return false;
    }
    systemClockReferenceBase |= reader.ReadBits(15);
    if (!marker()) {
        return false;
    }
    systemClockReferenceExtension = static_cast<uint16_t>(reader.ReadBits(9));
    if (!marker()) {
        return false;
    }
    programMuxRate = reader.ReadBits(22);
    if (!marker() || !marker()) {
        return false;
    }
    // A header cut by the end of the input reads overrun values: refused, so
    // that it is presented again with more bytes.
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_PS
