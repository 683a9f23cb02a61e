/*
 * Supplies the base class scanner with the H.263 picture start code test and step width.
 */
#include "parser/elementary/h263/H263Parser.h"

#include "parser/elementary/h263/H263HdrPicture.h"

namespace SPL_H263 {

H263Parser::H263Parser(uint32_t minimumRemaining) : SPL::BaseParserSimple(kStep, minimumRemaining) {}

bool H263Parser::IsSync(const uint8_t* p) { return H263HdrPicture::IsStartCode(p); }

}  // namespace SPL_H263
