#pragma once
// Feeds a whole source through a parse loop the data parser's way: pump more
// bytes per call behind the kept ones, which are presented again in place (no
// copy); a skip the loop asks for jumps ahead; the tail goes in as the end of
// input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Bench {

template <typename Loop>
void FeedPumped(Loop& loop, const std::vector<uint8_t>& source, size_t pump) {
    size_t start = 0;
    size_t end = 0;
    while (end < source.size()) {
        end = std::min(end + pump, source.size());
        loop.Process(start, source.data() + start, static_cast<int32_t>(end - start), false, false);
        if (loop.GetSkipSize() > 0) {
            start = end = std::min(end + static_cast<size_t>(loop.GetSkipSize()), source.size());
        } else {
            start += static_cast<size_t>(loop.GetProcessedSize());
        }
    }
    loop.ProcessEndOfInput(start, source.data() + start, static_cast<int32_t>(end - start), false, false);
}

}  // namespace Bench
