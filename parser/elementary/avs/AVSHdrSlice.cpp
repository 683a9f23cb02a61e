/*
 * Recognises the start of a picture from its four start code bytes alone; none of the picture's
 * own fields are read, and a valid sequence header is required.
 */
#include "parser/elementary/avs/AVSHdrSlice.h"

#include "parser/elementary/avs/AVSSeqHdr.h"

namespace SPL_AVS {

namespace {

constexpr int32_t kStartCodeSize = 4;

}  // namespace

bool AVSHdrSlice::Parse(const uint8_t*, int32_t) {
    Reset();
    return false;
}

bool AVSHdrSlice::IsStartCode(const uint8_t* data) {
    const bool match =
        data[0] == 0 && data[1] == 0 && data[2] == 1 && (data[3] == kIntraStartCode || data[3] == kInterStartCode);
    header_length = match ? kStartCodeSize : 0;
    return match;
}

bool AVSHdrSlice::ParseWithSequenceHeader(const uint8_t* data, int32_t size, const AVSSeqHdr& sequence) {
    Reset();
    header_length = 0;
    // The null and size tests come first because IsStartCode reads four bytes unchecked. If only
    // the sequence is invalid, header_length stays 4.
    if (data == nullptr || size < kStartCodeSize || !IsStartCode(data) || !sequence.IsValid()) {
        return false;
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_AVS
