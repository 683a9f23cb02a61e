/*
 * Accepts user data on its start code alone: four matching bytes make the record valid, and the
 * payload length plays no part.
 */
#include "parser/elementary/ves/VESHdrUserData.h"

#include "parser/elementary/ves/VESStartCode.h"

namespace SPL_VES {

bool VESHdrUserData::IsStartCode(const uint8_t* data) { return IsStartCodeOf(data, kUserDataStartCode); }

bool VESHdrUserData::Parse(const uint8_t* data, int32_t size) {
    Reset();
    if (data == nullptr || size < 4 || !IsStartCode(data)) {
        return false;
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_VES
