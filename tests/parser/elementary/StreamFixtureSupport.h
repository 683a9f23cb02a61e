#pragma once
// Shared by the VC-1, H.263 and AVS tests: bit packing for hand-built
// headers (beside the start-code builder of BitBuilder.h) and a listener that
// records every state change of a stream. Whole streams are fed to the parse
// loops with VideoTest::Feed.

#include "parser/framework/BaseEvent.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/BitstreamWriter.h"
#include "parser/framework/StreamStateHelper.h"
#include "tests/parser/elementary/BitBuilder.h"
#include "tests/parser/elementary/VideoTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace StreamFixture {

using VideoTest::Concat;
using VideoTest::Feed;
using VideoTest::Field;
using VideoTest::Size;
using VideoTest::StartCodeWith;

// The fields, most significant bit first, padded with zero bits to a whole byte.
inline std::vector<uint8_t> Pack(const std::vector<Field>& fields) {
    size_t bits = 0;
    for (const Field& f : fields) bits += f.bits;
    std::vector<uint8_t> bytes((bits + 7) / 8, 0);
    SPL::BitstreamWriter writer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    for (const Field& f : fields) writer.PutBits(f.value, f.bits);
    return bytes;
}

// Bytes that hold no start code of any of the formats, standing in for
// picture data.
inline std::vector<uint8_t> Filler(size_t n) { return std::vector<uint8_t>(n, 0x5A); }

// A copy of the bytes a detector kept (GetData, GetDataSize).
template <typename Detector>
std::vector<uint8_t> Bytes(const Detector& d) {
    return std::vector<uint8_t>(d.GetData(), d.GetData() + d.GetDataSize());
}

inline std::vector<uint8_t> Prefix(const std::vector<uint8_t>& bytes, size_t n) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

// Records the state and the event position of every notification of a
// stream of class S.
template <typename S>
class StateRecorder : public SPL::BaseNotify {
public:
    struct Entry {
        typename S::State state;
        uint64_t position;
    };

    void OnEvent(SPL::StreamStateHelper* source) override {
        auto* stream = dynamic_cast<S*>(source);
        if (stream == nullptr) return;
        const SPL::BaseEvent* event = stream->GetEvent();
        entries.push_back({stream->GetState(), event != nullptr ? event->GetPosition() : ~uint64_t{0}});
    }

    std::vector<typename S::State> States() const {
        std::vector<typename S::State> states;
        for (const Entry& e : entries) states.push_back(e.state);
        return states;
    }

    std::vector<uint64_t> Positions() const {
        std::vector<uint64_t> positions;
        for (const Entry& e : entries) positions.push_back(e.position);
        return positions;
    }

    std::vector<Entry> entries;
};

}  // namespace StreamFixture
