/*
 * Each header event goes from OnEvent to the virtual handler for its header class, and the base
 * handlers all end in Handle, which records the state, tells the listeners and reports one byte
 * taken. Handle is private, so an override that still wants the state change and notification must
 * call the base handler.
 */
#include "parser/elementary/ves/VESStream.h"

namespace SPL_VES {

VESStream::VESStream() = default;

VESStream::VESStream(const SPL::StreamIdentifier& identifier) : SPL::BaseStream(identifier, nullptr) {}

bool VESStream::Handle(E_VESStreamState state, SPL::BaseEvent* event, SPL::ConsumeInfo* info) {
    // The notification comes first, so listeners run before the byte count is written; info may be
    // null.
    NotifyState(state, event);
    if (info != nullptr) {
        // One byte, not the event's GetSize: that count runs to the end of the buffer and would
        // take in later headers too.
        info->consumed = 1;
    }
    return true;
}

bool VESStream::OnSeqHdr(VESSeqHdrEvent* event, SPL::ConsumeInfo* info) {
    return Handle(VESStateSeqHdr, event, info);
}

bool VESStream::OnSeqExt(VESSeqExtEvent* event, SPL::ConsumeInfo* info) {
    return Handle(VESStateSeqExt, event, info);
}

bool VESStream::OnGop(VESGopEvent* event, SPL::ConsumeInfo* info) { return Handle(VESStateGop, event, info); }

bool VESStream::OnPictureHdr(VESPictureHdrEvent* event, SPL::ConsumeInfo* info) {
    return Handle(VESStatePictureHdr, event, info);
}

bool VESStream::OnPictureCodingExt(VESPictureCodingExtEvent* event, SPL::ConsumeInfo* info) {
    return Handle(VESStatePictureCodingExt, event, info);
}

bool VESStream::OnSeqDisplayExt(VESSeqDisplayExtEvent* event, SPL::ConsumeInfo* info) {
    return Handle(VESStateSeqDisplayExt, event, info);
}

bool VESStream::OnUserData(VESUserDataEvent* event, SPL::ConsumeInfo* info) {
    return Handle(VESStateUserData, event, info);
}

// Kinds are compared by address, one per header class, so the order of the tests doesn't affect
// the result. A null event matches none and gives false, with info untouched.
bool VESStream::OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) {
    if (auto* e = SPL::EventAs<VESSeqHdrEvent>(event)) {
        return OnSeqHdr(e, info);
    }
    if (auto* e = SPL::EventAs<VESSeqExtEvent>(event)) {
        return OnSeqExt(e, info);
    }
    if (auto* e = SPL::EventAs<VESGopEvent>(event)) {
        return OnGop(e, info);
    }
    if (auto* e = SPL::EventAs<VESPictureHdrEvent>(event)) {
        return OnPictureHdr(e, info);
    }
    if (auto* e = SPL::EventAs<VESPictureCodingExtEvent>(event)) {
        return OnPictureCodingExt(e, info);
    }
    if (auto* e = SPL::EventAs<VESSeqDisplayExtEvent>(event)) {
        return OnSeqDisplayExt(e, info);
    }
    if (auto* e = SPL::EventAs<VESUserDataEvent>(event)) {
        return OnUserData(e, info);
    }
    return false;
}

bool VESStream::OnData(uint64_t, const uint8_t*, int32_t, SPL::ConsumeInfo*, bool) { return true; }

void VESStream::Reset() {}

}  // namespace SPL_VES
