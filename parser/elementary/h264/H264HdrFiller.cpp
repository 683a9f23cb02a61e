/*
 * Marks the header valid once the type bits behind the start code match; the same test stores the
 * start code length.
 */
#include "parser/elementary/h264/H264HdrFiller.h"

#include "parser/elementary/h264/H264HdrNU.h"

namespace SPL_H264 {

bool H264HdrFiller::IsStartCode(const uint8_t* data, int32_t size) {
    return IsStartCodeOfType(data, size, kNalFiller, startCodeLength);
}

bool H264HdrFiller::Parse(const uint8_t* data, int32_t size) {
    Reset();
    if (!IsStartCode(data, size)) {
        return false;
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_H264
