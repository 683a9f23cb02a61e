#include "parser/elementary/h264/H264Parser.h"

namespace SPL_H264 {

bool H264Parser::IsSync(const uint8_t* p) {
    if (p[0] != 0 || p[1] != 0) {
        return false;
    }
    return p[2] == 1 || (p[2] == 0 && p[3] == 1);
}

}  // namespace SPL_H264
