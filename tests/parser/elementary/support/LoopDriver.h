#pragma once
// Runs a parse loop over a whole source the way the demultiplexer does:
// inputs of a chosen size, the unprocessed tail presented again in front of
// the next input, owed skip bytes dropped, and the last bytes through the
// end-of-input path. A listener records every header the stream announces.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/ParserProcessorBase.h"
#include "parser/framework/StreamState.h"

namespace LoopDriver {

// Feeds source to loop in inputs of chunk new bytes each.
inline void Run(SPL::ParserProcessorBase& loop, const std::vector<uint8_t>& source, size_t chunk) {
    std::vector<uint8_t> input;
    uint64_t inputPosition = 0;  // stream position of input's first byte
    size_t next = 0;             // first source byte not yet in input
    while (next < source.size()) {
        const size_t take = std::min(chunk, source.size() - next);
        input.insert(input.end(), source.begin() + static_cast<std::ptrdiff_t>(next),
                     source.begin() + static_cast<std::ptrdiff_t>(next + take));
        next += take;
        const bool last = next == source.size();
        const auto size = static_cast<int32_t>(input.size());
        if (last) {
            loop.ProcessEndOfInput(inputPosition, input.data(), size, false, false);
        } else {
            loop.Process(inputPosition, input.data(), size, false, false);
        }
        const int64_t skip = loop.GetSkipSize();
        if (skip > 0) {
            inputPosition += input.size() + static_cast<uint64_t>(skip);
            next = std::min(source.size(), next + static_cast<size_t>(skip));
            input.clear();
            continue;
        }
        const auto processed = static_cast<size_t>(std::clamp<int64_t>(loop.GetProcessedSize(), 0, size));
        input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(processed));
        inputPosition += processed;
    }
}

// One header a stream announced: where it starts and a copy of the record.
template <typename Hdr>
struct Seen {
    uint64_t position;
    Hdr header;
};

// Records the header of every state notification of a stream of type S.
template <typename S, typename Hdr>
class HeaderRecorder : public SPL::BaseNotify {
public:
    void OnEvent(SPL::StreamStateHelper* source) override {
        auto* stream = dynamic_cast<S*>(source);
        if (stream == nullptr || stream->GetEvent() == nullptr) {
            return;
        }
        auto* event = dynamic_cast<const SPL::BaseEventParser<Hdr>*>(stream->GetEvent());
        if (event != nullptr) {
            seen.push_back({event->GetPosition(), *event->GetHeader()});
        }
    }
    std::vector<Seen<Hdr>> seen;
};

}  // namespace LoopDriver
