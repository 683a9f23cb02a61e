/*
 * Reads the version and type of a visual object and, for video and still texture, its signal
 * description. A video object layer that codes no version takes the one found here, so this header
 * has to be parsed before it is handed to such a layer.
 */
#include "parser/elementary/mpeg4/MPEG4HdrVisObjStart.h"

#include "parser/elementary/mpeg4/MPEG4StartCode.h"
#include "parser/framework/BitstreamReader.h"

namespace SPL_MPEG4 {

namespace {

uint8_t Read(SPL::BitstreamReader& reader, uint32_t bits) { return static_cast<uint8_t>(reader.ReadBits(bits)); }

}  // namespace

bool MPEG4HdrVisObjStart::IsStartCode(const uint8_t* data) {
    return IsStartCodeIn(data, kVisualObjectStart, kVisualObjectStart);
}

bool MPEG4HdrVisObjStart::Parse(const uint8_t* data, int32_t size) {
    Reset();
    if (data == nullptr || size < 4 || !IsStartCode(data)) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data, size);
    reader.SkipBits(32);
    // Stays 1 when no identifier is coded, which gives a dependent layer the version 1 layout.
    visual_object_verid = 1;
    is_visual_object_identifier = Read(reader, 1);
    if (is_visual_object_identifier != 0) {
        visual_object_verid = Read(reader, 4);
        visual_object_priority = Read(reader, 3);
    }
    visual_object_type = Read(reader, 4);
    if (visual_object_type == kTypeVideo || visual_object_type == kTypeStillTexture) {
        video_signal_type = Read(reader, 1);
        // Each flag opens the next group, so the three colour codes need both video_signal_type
        // and colour_description set.
        if (video_signal_type != 0) {
            video_format = Read(reader, 3);
            video_range = Read(reader, 1);
            colour_description = Read(reader, 1);
            if (colour_description != 0) {
                colour_primaries = Read(reader, 8);
                transfer_characteristics = Read(reader, 8);
                matrix_coefficients = Read(reader, 8);
            }
        }
    }
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_MPEG4
