#include "parser/elementary/h264/H264Parser.h"

#include "parser/framework/ParserHelpers.h"

#include <cstring>

namespace SPL_H264 {

bool H264Parser::IsSync(const uint8_t* p) {
    if (p[0] != 0 || p[1] != 0) {
        return false;
    }
    return p[2] == 1 || (p[2] == 0 && p[3] == 1);
}

const uint8_t* H264Parser::NextCandidate(const uint8_t* p, const uint8_t* end) {
    // The 0x01 of a start code is its third or fourth byte; the bytes up to
    // end + 2 exist.
    const void* found = std::memchr(p + 2, 0x01, static_cast<size_t>(end - p) + 1);
    if (found == nullptr) {
        return end;
    }
    const uint8_t* one = static_cast<const uint8_t*>(found);
    return one - p > 3 ? one - 3 : p;
}

const uint8_t* H264Parser::NextTailCandidate(const uint8_t* p, const uint8_t* end) const {
    return SPL::FirstPossibleStartCode(p, end, true);
}

}  // namespace SPL_H264
