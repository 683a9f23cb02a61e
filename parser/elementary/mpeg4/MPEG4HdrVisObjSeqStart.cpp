/*
 * Reads the one byte after a sequence start code as profile and level. Exactly 4 bytes pass the
 * start code test but lack that byte, so the overrun test then fails and the header stays invalid.
 */
#include "parser/elementary/mpeg4/MPEG4HdrVisObjSeqStart.h"

#include "parser/elementary/mpeg4/MPEG4StartCode.h"
#include "parser/framework/BitstreamReader.h"

namespace SPL_MPEG4 {

bool MPEG4HdrVisObjSeqStart::IsStartCode(const uint8_t* data) {
    return IsStartCodeIn(data, kVisualObjectSequenceStart, kVisualObjectSequenceStart);
}

bool MPEG4HdrVisObjSeqStart::Parse(const uint8_t* data, int32_t size) {
    Reset();
    if (data == nullptr || size < 4 || !IsStartCode(data)) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data, size);
    reader.SkipBits(32);
    profile_and_level_indication = static_cast<uint8_t>(reader.ReadBits(8));
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_MPEG4
