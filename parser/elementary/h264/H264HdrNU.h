#pragma once
// The NAL unit header of H.264 (nal_ref_idc, nal_unit_type) behind an Annex B
// start code, and the start-code test every H.264 record shares.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_H264 {

// NAL unit types the records of this folder tell apart.
enum : uint8_t {
    kNalSliceNonIdr = 1,
    kNalSliceIdr = 5,
    kNalSEI = 6,
    kNalSPS = 7,
    kNalPPS = 8,
    kNalAccessUnitDelimiter = 9,
    kNalFiller = 12,
};

// 4 for 00 00 00 01, 3 for 00 00 01, 0 for neither. A start code counts only
// when the NAL header byte after it lies inside the size bytes at data.
uint8_t StartCodeLength(const uint8_t* data, int32_t size);

// True when 00 00 01 (the prefix of a start code, which no NAL unit holds)
// lies in the size bytes at data.
bool HasStartCodePrefix(const uint8_t* data, int32_t size);

// The three fields of the NAL header byte.
struct NalHeaderByte {
    uint8_t forbidden_zero_bit;
    uint8_t nal_ref_idc;
    uint8_t nal_unit_type;
};
NalHeaderByte SplitNalHeader(uint8_t b);

// Sets length as StartCodeLength does; true when it is not 0 and the NAL
// unit behind the start code has nal_unit_type type.
bool IsStartCodeOfType(const uint8_t* data, int32_t size, uint8_t type, uint8_t& length);

// The NAL header byte at nal, size bytes from there: stores nal_ref_idc and
// nal_unit_type when there is a byte; true when forbidden_zero_bit is 0 and
// the type is type.
bool ReadNalHeaderOfType(const uint8_t* nal, int32_t size, uint8_t type, uint8_t& nal_ref_idc,
                         uint8_t& nal_unit_type);

// The Annex B parse of a record that reads bare NAL units: record's start
// code test, then parseNal(nal, size) on the NAL unit behind it, with the
// start code's length kept in record.startCodeLength.
template <typename Record, typename ParseNal>
bool ParseBehindStartCode(Record& record, const uint8_t* data, int32_t size, ParseNal&& parseNal) {
    if (!record.IsStartCode(data, size)) {
        return false;
    }
    const uint8_t length = record.startCodeLength;
    const bool parsed = parseNal(data + length, size - length);
    record.startCodeLength = length;
    return parsed;
}

class H264HdrNU : public SPL::BaseHeaderSimple {
public:
    H264HdrNU() = default;

    // Any NAL unit at a start code; refuses forbidden_zero_bit 1 and
    // nal_unit_type 0, 16 to 18 and 21 and above.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // Sets startCodeLength; true when data holds a start code and a NAL
    // header byte.
    bool IsStartCode(const uint8_t* data, int32_t size);

    uint8_t startCodeLength = 0;
    uint8_t nal_ref_idc = 0;
    uint8_t nal_unit_type = 0;
};

}  // namespace SPL_H264
