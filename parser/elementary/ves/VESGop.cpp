#include "parser/elementary/ves/VESGop.h"

#include "parser/elementary/ves/VESStartCode.h"
#include "parser/framework/BitstreamReader.h"

#include <cmath>

namespace SPL_VES {

namespace {

constexpr int32_t kMinimumSize = 7;
// A frame period is rounded to whole 100-ns units, so the rate computed back
// from it can lie a little above the nominal whole rate (30 fps gives 333333
// and 30.00003 back); that excess must not count as a further frame.
constexpr double kRateTolerance = 1e-3;

}  // namespace

bool VESGop::IsStartCode(const uint8_t* data) { return IsStartCodeOf(data, kGroupStartCode); }

bool VESGop::Parse(const uint8_t* data, int32_t size, bool strict) {
    Reset();
    if (data == nullptr || size < kMinimumSize || !IsStartCode(data)) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data + 4, size - 4);
    drop_frame_flag = static_cast<uint8_t>(reader.ReadBits(1));
    time_code_hours = static_cast<uint8_t>(reader.ReadBits(5));
    time_code_minutes = static_cast<uint8_t>(reader.ReadBits(6));
    const uint32_t marker = reader.ReadBits(1);
    if (marker == 0 && strict) {
        return false;
    }
    time_code_seconds = static_cast<uint8_t>(reader.ReadBits(6));
    time_code_pictures = static_cast<uint8_t>(reader.ReadBits(6));
    closed_gop = static_cast<uint8_t>(reader.ReadBits(1));
    broken_link = static_cast<uint8_t>(reader.ReadBits(1));
    if (strict && (time_code_hours > 23 || time_code_minutes > 59 || time_code_seconds > 59 ||
                   time_code_pictures > 59)) {
        return false;
    }
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

int64_t VESGop::GetTimeFromTimeCode(uint32_t framePeriod) const {
    if (framePeriod == 0) {
        return kNoTime;
    }
    double rate = 10000000.0 / framePeriod;
    if (drop_frame_flag == 0) {
        rate = std::ceil(rate - kRateTolerance);
    }
    const int64_t seconds = (int64_t{time_code_hours} * 60 + time_code_minutes) * 60 + time_code_seconds;
    const auto frames = static_cast<int64_t>(std::ceil(static_cast<double>(seconds) * rate));
    return (frames + time_code_pictures) * static_cast<int64_t>(framePeriod);
}

}  // namespace SPL_VES
