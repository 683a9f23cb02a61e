/*
 * Matches start codes by three fixed bytes and the high half of the fourth, and leaves the
 * buffer's tail to the shared start code helper.
 */
#include "parser/elementary/avs/AVSParser.h"

#include "parser/framework/ParserHelpers.h"

namespace SPL_AVS {

AVSParser::AVSParser() : SPL::BaseParserSimple(kStep, kMinimumRemaining) {}

bool AVSParser::IsSync(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1 && (p[3] & 0xF0) == 0xB0; }

const uint8_t* AVSParser::NextTailCandidate(const uint8_t* p, const uint8_t* end) const {
    return SPL::FirstPossibleStartCode(p, end, false);
}

}  // namespace SPL_AVS
