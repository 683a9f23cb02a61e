/*
 * Accepts a user data unit on its start code alone, so a valid header tells nothing about the
 * bytes that follow.
 */
#include "parser/elementary/mpeg4/MPEG4HdrUD.h"

#include "parser/elementary/mpeg4/MPEG4StartCode.h"

namespace SPL_MPEG4 {

bool MPEG4HdrUD::IsStartCode(const uint8_t* data) { return IsStartCodeIn(data, kUserDataStart, kUserDataStart); }

bool MPEG4HdrUD::Parse(const uint8_t* data, int32_t size) {
    Reset();
    if (data == nullptr || size < 4 || !IsStartCode(data)) {
        return false;
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_MPEG4
