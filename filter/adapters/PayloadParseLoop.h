#pragma once
// A codec adapter's embedded parse loop over the payloads of its PES
// packets. The payloads are fed as one continuous stream: a header cut by
// the end of one payload (at most the consumer's longest header) is kept
// and completed by the next one, so frames straddling two packets are
// counted (the scanner also leaves its last few untested bytes). Only such
// a tail is copied, with the payload that completes it.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "parser/framework/BaseParserConsumer.h"

namespace DMX {

template <class Loop>
class PayloadParseLoop {
public:
    Loop& Get() { return loop_; }

    void Feed(int64_t position, const uint8_t* data, int32_t size) {
        if (data == nullptr || size <= 0) {
            return;
        }
        if (skipOwed_ > 0) {
            const int32_t cut = static_cast<int32_t>(std::min<int64_t>(skipOwed_, size));
            skipOwed_ -= cut;
            data += cut;
            size -= cut;
            position += cut;
            if (size == 0) {
                return;
            }
        }
        const uint8_t* input = data;
        int32_t count = size;
        int64_t at = position;
        if (!carry_.empty()) {
            joined_.assign(carry_.begin(), carry_.end());
            joined_.insert(joined_.end(), data, data + size);
            input = joined_.data();
            count = static_cast<int32_t>(joined_.size());
            at = carryPosition_;
            carry_.clear();
        }
        loop_.Process(static_cast<uint64_t>(std::max<int64_t>(at, 0)), input, count, false, false);
        if (loop_.GetSkipSize() > 0) {
            skipOwed_ = loop_.GetSkipSize();
            return;
        }
        const int64_t processed = std::clamp<int64_t>(loop_.GetProcessedSize(), 0, count);
        const int64_t tail = count - processed;
        if (tail > 0 && tail <= SPL::BaseParserConsumer::kLongestHeaderLimit) {
            carry_.assign(input + processed, input + count);
            carryPosition_ = at + processed;
        }
    }

    void Reset() {
        loop_.Reset();
        carry_.clear();
        skipOwed_ = 0;
    }

private:
    Loop loop_;
    std::vector<uint8_t> carry_;
    std::vector<uint8_t> joined_;
    int64_t carryPosition_ = 0;
    int64_t skipOwed_ = 0;
};

}  // namespace DMX
