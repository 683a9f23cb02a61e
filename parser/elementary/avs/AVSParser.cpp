#include "parser/elementary/avs/AVSParser.h"

namespace SPL_AVS {

AVSParser::AVSParser() : SPL::BaseParserSimple(kStep, kMinimumRemaining) {}

bool AVSParser::IsSync(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1 && (p[3] & 0xF0) == 0xB0; }

}  // namespace SPL_AVS
