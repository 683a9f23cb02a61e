#include "parser/elementary/mpeg4/MPEG4Parser.h"

namespace SPL_MPEG4 {

MPEG4Parser::MPEG4Parser(uint32_t step, uint32_t minimumRemaining)
    : SPL::BaseParserSimple(step, minimumRemaining) {}

bool MPEG4Parser::IsSync(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

}  // namespace SPL_MPEG4
