/*
 * Reads the time code and two flags that follow a group start code. The header becomes valid only
 * after the marker and overrun tests, so a failed parse can leave some fields filled.
 */
#include "parser/elementary/mpeg4/MPEG4HdrGOV.h"

#include "parser/elementary/mpeg4/MPEG4StartCode.h"
#include "parser/framework/BitstreamReader.h"

namespace SPL_MPEG4 {

bool MPEG4HdrGOV::IsStartCode(const uint8_t* data) { return IsStartCodeIn(data, kGroupOfVopStart, kGroupOfVopStart); }

bool MPEG4HdrGOV::Parse(const uint8_t* data, int32_t size) {
    Reset();
    if (data == nullptr || size < 4 || !IsStartCode(data)) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data, size);
    reader.SkipBits(32);
    time_code_hours = static_cast<uint8_t>(reader.ReadBits(5));
    time_code_minutes = static_cast<uint8_t>(reader.ReadBits(6));
    if (reader.ReadBits(1) == 0) {
        return false;
    }
    time_code_seconds = static_cast<uint8_t>(reader.ReadBits(6));
    closed_gov = static_cast<uint8_t>(reader.ReadBits(1));
    broken_link = static_cast<uint8_t>(reader.ReadBits(1));
    // Past the end the reader returns 1, which passes as a marker, so truncated data is caught
    // only here.
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_MPEG4
