#pragma once
// The clock at the lowest and at the highest byte position seen, whatever
// the order the positions come in (a seek backwards reads them out of
// order): what the containers keep for the registry's multiplex bit rate.

#include <cstdint>

#include "parser/framework/PairTimePosition.h"

namespace DMX {

inline void UpdateClockSamples(SPL::PairTimePosition& first, SPL::PairTimePosition& last, int64_t position,
                               int64_t time) {
    if (!first.IsSet() || position < first.position) {
        first.position = position;
        first.time = time;
    }
    if (!last.IsSet() || position > last.position) {
        last.position = position;
        last.time = time;
    }
}

}  // namespace DMX
