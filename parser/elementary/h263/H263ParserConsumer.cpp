/*
 * Parses into the single header member that the event points at, so a later call changes what an
 * earlier event shows.
 */
#include "parser/elementary/h263/H263ParserConsumer.h"

namespace SPL_H263 {

H263ParserConsumer::H263ParserConsumer() : pictureEvent_(&picture_) {}

SPL::BaseEvent* H263ParserConsumer::OnHeader(uint64_t position, const uint8_t* data, int32_t available) {
    if (!picture_.Parse(data, available)) {
        return nullptr;
    }
    pictureEvent_.Set(position, data, static_cast<uint32_t>(available), false, false);
    return &pictureEvent_;
}

}  // namespace SPL_H263
