#pragma once
// The harness the container fuzz targets share: arbitrary bytes through a
// container's parse loop in arbitrary chunks, twice, as the demultiplexer
// runs it (a pass that detects, the placeholders building their streams,
// a second pass from the start), with every payload span a stream announces
// checked to lie inside the input it was announced from.

#include "parser/framework/BaseEvent.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/ParserProcessorBase.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace ContainerFuzz {

inline void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

class Chunks {
public:
    Chunks(uint32_t seed, uint32_t maxChunk) : state_(seed | 1), max_(maxChunk) {}
    size_t Size() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return 1 + state_ % max_;
    }

private:
    uint32_t state_;
    uint32_t max_;
};

// The input the loop is working on.
inline const uint8_t*& Input() {
    static const uint8_t* input = nullptr;
    return input;
}
inline size_t& InputSize() {
    static size_t size = 0;
    return size;
}

inline void RequireInInput(const uint8_t* data, uint32_t size) {
    if (size == 0) {
        return;
    }
    Require(data != nullptr && data >= Input() && data + size <= Input() + InputSize());
    volatile uint8_t touch = data[0];
    touch = data[size - 1];
    (void)touch;
}

// Listens to a container and to every stream it adds or makes: each
// payload announcement must lie in the current input.
template <typename Container, typename ES>
class SpanChecker : public SPL::BaseNotify {
public:
    explicit SpanChecker(uint32_t addedState) : addedState_(addedState) {}

    void OnEvent(SPL::StreamStateHelper* helper) override {
        if (auto* container = dynamic_cast<Container*>(helper)) {
            if (container->GetState() == addedState_ && container->GetCurrentStream() != nullptr) {
                container->GetCurrentStream()->AddListener(this);
            }
            return;
        }
        auto* stream = dynamic_cast<ES*>(helper);
        Require(stream != nullptr);
        const SPL::BaseEvent* event = stream->GetEvent();
        Require(event != nullptr);
        if (event == &stream->GetPayloadEvent()) {
            RequireInInput(event->GetData(), event->GetSize());
        } else {
            RequireInInput(event->GetData(), std::min<uint32_t>(event->GetSize(), 4));
        }
    }

private:
    uint32_t addedState_;
};

// The source by the parse loop's caller rules, each input a fresh copy so
// that a pointer kept past its call is caught.
inline void Feed(SPL::ParserProcessorBase& loop, const uint8_t* data, size_t size, Chunks& chunks) {
    std::vector<uint8_t> kept;
    uint64_t keptPosition = 0;
    size_t next = 0;
    for (int calls = 0; next < size && calls < 4096; ++calls) {
        const size_t count = std::min(chunks.Size(), size - next);
        kept.insert(kept.end(), data + next, data + next + count);
        next += count;
        const std::vector<uint8_t> input(kept);
        Input() = input.data();
        InputSize() = input.size();
        loop.Process(keptPosition, input.data(), static_cast<int32_t>(input.size()), false, false);
        const int64_t processed = loop.GetProcessedSize();
        const int64_t skip = loop.GetSkipSize();
        Require(processed >= 0 && processed <= static_cast<int64_t>(input.size()) && skip >= 0);
        if (skip > 0) {
            next = static_cast<size_t>(std::min<uint64_t>(size, next + static_cast<uint64_t>(skip)));
            keptPosition = next;
            kept.clear();
            continue;
        }
        kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(processed));
        keptPosition += static_cast<uint64_t>(processed);
    }
    const std::vector<uint8_t> input(kept);
    Input() = input.data();
    InputSize() = input.size();
    loop.ProcessEndOfInput(keptPosition, input.data(), static_cast<int32_t>(input.size()), false, false);
    Input() = nullptr;
    InputSize() = 0;
}

// Both passes over the bytes after the first four (which choose the
// chunking); the loop keeps its streams for more work.
template <typename Loop, typename Container, typename ES>
void TwoPasses(Loop& loop, const uint8_t* data, size_t size, uint32_t addedState) {
    if (size < 4) {
        return;
    }
    const uint32_t seed = uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16;
    Chunks chunks(seed, 1 + data[3] * 16u);
    SpanChecker<Container, ES> checker(addedState);
    Container& container = loop.GetStream();
    container.AddListener(&checker);
    Feed(loop, data + 4, size - 4, chunks);
    container.DetectAll(false);
    container.DetectAll(true);
    container.CreateDetectedStreams();
    Require(container.GetDetectors().empty());
    for (const auto& entry : container.GetStreams()) {
        entry.second->AddListener(&checker);
    }
    loop.Reset();
    Feed(loop, data + 4, size - 4, chunks);
    loop.Close();
    container.RemoveListener(&checker);
    for (const auto& entry : container.GetStreams()) {
        entry.second->RemoveListener(&checker);
    }
    for (const auto& entry : container.GetDetectors()) {
        entry.second->RemoveListener(&checker);
    }
}

}  // namespace ContainerFuzz
