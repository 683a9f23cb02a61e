#pragma once
// Feeds a source through a parse loop the data parser's way: pump more bytes
// per call behind the kept ones, which are presented again in place (no
// copy); a skip the loop asks for jumps ahead; the tail goes in as the end of
// input. Also the detection probe over the first bytes.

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

// The first probe bytes of the source, pump bytes more at a time, until the
// loop's stream says detection is complete (DetectAll without final) or the
// probe is used up, as the data parser's first pass does.
template <typename Loop>
void FeedProbe(Loop& loop, const std::vector<uint8_t>& source, size_t probeSize, size_t pump) {
    const size_t probe = std::min(probeSize, source.size());
    size_t start = 0;
    size_t end = 0;
    while (end < probe) {
        end = std::min(probe, end + pump);
        loop.Process(start, source.data() + start, static_cast<int32_t>(end - start), false, false);
        if (loop.GetSkipSize() > 0) {
            start = end = std::min(probe, end + static_cast<size_t>(loop.GetSkipSize()));
        } else {
            start += static_cast<size_t>(loop.GetProcessedSize());
        }
        if (loop.GetStream().DetectAll(false)) {
            return;
        }
    }
}

}  // namespace Bench
