#pragma once
// Turns the bytes at an H.263 picture start code into a picture header and
// its event.

#include "parser/elementary/h263/H263Events.h"
#include "parser/framework/BaseParserConsumer.h"

namespace SPL_H263 {

class H263ParserConsumer : public SPL::BaseParserConsumer {
public:
    H263ParserConsumer();
    // The event points at this consumer's own header.
    H263ParserConsumer(const H263ParserConsumer&) = delete;
    H263ParserConsumer& operator=(const H263ParserConsumer&) = delete;

    // The picture event when a picture header parses at data, else null.
    SPL::BaseEvent* OnHeader(uint64_t position, const uint8_t* data, int32_t available) override;

    const H263HdrPicture& GetPicture() const { return picture_; }

private:
    H263HdrPicture picture_;
    H263PictureEvent pictureEvent_;
};

}  // namespace SPL_H263
