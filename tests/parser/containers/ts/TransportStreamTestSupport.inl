#pragma once

#include <algorithm>

namespace TSTest {

template <typename Loop>
void FeedLoop(Loop& loop, const Bytes& data, size_t piece) {
    size_t start = 0;
    size_t end = 0;
    while (true) {
        end = std::min(std::max(end, start) + piece, data.size());
        const bool last = end == data.size();
        const int32_t n = static_cast<int32_t>(end - start);
        const uint8_t* p = data.data() + start;
        if (last) {
            loop.ProcessEndOfInput(start, p, n, false, false);
        } else {
            loop.Process(start, p, n, false, false);
        }
        if (loop.GetSkipSize() > 0) {
            start = end + static_cast<size_t>(loop.GetSkipSize());
            end = start;
        } else {
            start += static_cast<size_t>(loop.GetProcessedSize());
        }
        if (last || start >= data.size()) {
            break;
        }
    }
}

}  // namespace TSTest
