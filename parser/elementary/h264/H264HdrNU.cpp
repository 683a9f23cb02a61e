/*
 * Finds start codes and splits the header byte behind them. The free functions are shared helpers,
 * and the class adds the check of which unit types are acceptable.
 */
#include "parser/elementary/h264/H264HdrNU.h"

namespace SPL_H264 {

uint8_t StartCodeLength(const uint8_t* data, int32_t size) {
    // Four bytes are the least that can hold 00 00 01 and a header byte.
    if (data == nullptr || size < 4) {
        return 0;
    }
    if (data[0] != 0 || data[1] != 0) {
        return 0;
    }
    if (data[2] == 1) {
        return 3;
    }
    // The longer form needs a fifth byte: 00 00 00 01 alone gives 0.
    if (data[2] == 0 && data[3] == 1 && size >= 5) {
        return 4;
    }
    return 0;
}

bool HasStartCodePrefix(const uint8_t* data, int32_t size) {
    for (int32_t i = 0; i + 2 < size; ++i) {
        if (data[i + 2] > 1) {
            // Together with the loop's own increment this moves on by 3: in 00 00 05 00 00 01, i
            // goes from 0 to 3 and matches there.
            i += 2;  // no prefix can hold this byte before its last place
        } else if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            return true;
        }
    }
    return false;
}

NalHeaderByte SplitNalHeader(uint8_t b) {
    // For example, 0x65 splits into 0, 3 and 5.
    return NalHeaderByte{static_cast<uint8_t>(b >> 7), static_cast<uint8_t>((b >> 5) & 0x03),
                         static_cast<uint8_t>(b & 0x1F)};
}

bool IsStartCodeOfType(const uint8_t* data, int32_t size, uint8_t type, uint8_t& length) {
    length = StartCodeLength(data, size);
    // The length test must come first, since it guarantees that data[length] is inside the buffer.
    return length != 0 && (data[length] & 0x1F) == type;
}

bool ReadNalHeaderOfType(const uint8_t* nal, int32_t size, uint8_t type, uint8_t& nal_ref_idc,
                         uint8_t& nal_unit_type) {
    if (nal == nullptr || size < 1) {
        return false;
    }
    const NalHeaderByte header = SplitNalHeader(nal[0]);
    nal_ref_idc = header.nal_ref_idc;
    nal_unit_type = header.nal_unit_type;
    return header.forbidden_zero_bit == 0 && nal_unit_type == type;
}

bool H264HdrNU::IsStartCode(const uint8_t* data, int32_t size) {
    startCodeLength = StartCodeLength(data, size);
    return startCodeLength != 0;
}

bool H264HdrNU::Parse(const uint8_t* data, int32_t size) {
    Reset();
    if (!IsStartCode(data, size)) {
        return false;
    }
    const NalHeaderByte header = SplitNalHeader(data[startCodeLength]);
    nal_ref_idc = header.nal_ref_idc;
    nal_unit_type = header.nal_unit_type;
    // The fields are already stored, so they stay readable after a refusal.
    if (header.forbidden_zero_bit != 0) {
        return false;
    }
    const uint8_t type = nal_unit_type;
    if (type == 0 || (type >= 16 && type <= 18) || type > 20) {
        return false;
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_H264
