#pragma once
// The parser consumer of a format with one header kind per sync position
// (the audio formats): it re-parses its one header object at every sync and
// returns its one event, which stays valid until the next OnHeader.
// Hdr has a Parse (data, size) that starts with Reset.

#include <cstdint>

#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseParserConsumer.h"

namespace SPL {

template <typename Hdr>
class FrameParserConsumer : public BaseParserConsumer {
public:
    FrameParserConsumer() { event_.SetHeader(&header_); }
    FrameParserConsumer(const FrameParserConsumer&) = delete;
    FrameParserConsumer& operator=(const FrameParserConsumer&) = delete;

    // The event of the header at data, parsed from the available bytes, or
    // null when none parses there.
    BaseEvent* OnHeader(uint64_t position, const uint8_t* data, int32_t available) override {
        if (!header_.Parse(data, available)) {
            return nullptr;
        }
        event_.Set(position, data, static_cast<uint32_t>(available), false, false);
        return &event_;
    }

    const Hdr& GetHeader() const { return header_; }
    Hdr& GetHeader() { return header_; }

private:
    Hdr header_;
    BaseEventParser<Hdr> event_;
};

}  // namespace SPL
