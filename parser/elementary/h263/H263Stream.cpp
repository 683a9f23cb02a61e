/*
 * Routes picture events from OnEvent to OnPicture, which publishes the state and reports one byte
 * consumed. Other events are refused, and payload data is accepted unread.
 */
#include "parser/elementary/h263/H263Stream.h"

namespace SPL_H263 {

H263Stream::H263Stream() = default;

H263Stream::H263Stream(const SPL::StreamIdentifier& identifier) : SPL::BaseStream(identifier, nullptr) {}

bool H263Stream::OnPicture(H263PictureEvent* event, SPL::ConsumeInfo* info) {
    NotifyState(H263StatePicture, event);
    // info is optional; a null still gets the state change.
    if (info != nullptr) {
        info->consumed = 1;
    }
    return true;
}

bool H263Stream::OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) {
    if (auto* e = SPL::EventAs<H263PictureEvent>(event)) {
        return OnPicture(e, info);
    }
    return false;
}

bool H263Stream::OnData(uint64_t, const uint8_t*, int32_t, SPL::ConsumeInfo*, bool) { return true; }

void H263Stream::Reset() {}

}  // namespace SPL_H263
