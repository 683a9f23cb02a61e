#pragma once
// A codec adapter's embedded parse loop over the payloads of its PES
// packets. The payloads are fed as one continuous stream and scanned where
// they lie: only the few bytes a header split between two payloads needs
// are kept and joined to the next one, so frames straddling two packets are
// counted, and a frame that runs past a payload is skipped in the ones that
// follow. A payload with no place where a sync may begin is passed over at
// once.

#include <algorithm>
#include <cstdint>

#include "parser/framework/ParserProcessorInPlace.h"

namespace DMX {

template <class Parser, class Consumer, class Stream>
class PayloadParseLoop {
public:
    using Loop = SPL::ParserProcessorInPlace<Parser, Consumer, Stream>;

    Loop& Get() { return loop_; }

    void Feed(int64_t position, const uint8_t* data, int32_t size) {
        if (data == nullptr || size <= 0) {
            return;
        }
        loop_.Process(static_cast<uint64_t>(std::max<int64_t>(position, 0)), data, size, false, false);
    }

    void Reset() { loop_.Reset(); }

private:
    Loop loop_;
};

}  // namespace DMX
