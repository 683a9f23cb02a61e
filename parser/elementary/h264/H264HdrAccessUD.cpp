/*
 * Accepts a unit by its start code and type bits alone. IsStartCode also records the start code
 * length, which Parse relies on it to do.
 */
#include "parser/elementary/h264/H264HdrAccessUD.h"

#include "parser/elementary/h264/H264HdrNU.h"

namespace SPL_H264 {

bool H264HdrAccessUD::IsStartCode(const uint8_t* data, int32_t size) {
    return IsStartCodeOfType(data, size, kNalAccessUnitDelimiter, startCodeLength);
}

bool H264HdrAccessUD::Parse(const uint8_t* data, int32_t size) {
    Reset();
    if (!IsStartCode(data, size)) {
        return false;
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_H264
