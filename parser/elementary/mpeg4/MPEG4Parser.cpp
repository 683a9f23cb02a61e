/*
 * Gives the base scanner its two tests for this format: the full prefix at a position, and the
 * earliest tail position where one could still begin.
 */
#include "parser/elementary/mpeg4/MPEG4Parser.h"

#include "parser/framework/ParserHelpers.h"

namespace SPL_MPEG4 {

MPEG4Parser::MPEG4Parser(uint32_t step, uint32_t minimumRemaining)
    : SPL::BaseParserSimple(step, minimumRemaining) {}

bool MPEG4Parser::IsSync(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

const uint8_t* MPEG4Parser::NextTailCandidate(const uint8_t* p, const uint8_t* end) const {
    return SPL::FirstPossibleStartCode(p, end, false);
}

}  // namespace SPL_MPEG4
