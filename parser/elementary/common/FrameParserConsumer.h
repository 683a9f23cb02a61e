#pragma once
// The parser consumer of a format with one header kind per sync position
// (the audio formats): it re-parses its one header object at every sync and
// returns its one event, which stays valid until the next OnHeader.
// Hdr has a Parse (data, size) that starts with Reset.
//
// Longest: the most bytes a header of the format can span from its sync,
// when that exceeds what its scanner guarantees behind a sync (0: never).
// A header that fails to parse with fewer bytes than that behind it may be
// cut by the end of the input: the loops then offer its sync again once more
// bytes have come, and decide for good with Longest bytes or at the end of
// the input.

#include <cstdint>

#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseParserConsumer.h"

namespace SPL {

template <typename Hdr, int32_t Longest = 0>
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

    int32_t GetLongestHeader() const override { return Longest; }

    BaseEvent* OnHeaderUnlessCut(uint64_t position, const uint8_t* data, int32_t available, bool* cut) override {
        BaseEvent* event = OnHeader(position, data, available);
        *cut = event == nullptr && available < Longest;
        return event;
    }

    const Hdr& GetHeader() const { return header_; }
    Hdr& GetHeader() { return header_; }

private:
    Hdr header_;
    BaseEventParser<Hdr> event_;
};

}  // namespace SPL
