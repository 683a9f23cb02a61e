/*
 * Routes each header event to the handler for its type, and the handlers all end in one shared
 * routine that records the state and reports progress. Calls to the handlers are virtual, so a
 * subclass can step in for one kind of header and leave the others alone. No payload passes
 * through here; the stream advances by headers alone.
 */
#include "parser/elementary/mpeg4/MPEG4Stream.h"

namespace SPL_MPEG4 {

MPEG4Stream::MPEG4Stream() = default;

MPEG4Stream::MPEG4Stream(const SPL::StreamIdentifier& identifier) : SPL::BaseStream(identifier, nullptr) {}

// Listeners are told before the consumed count is written. One byte is enough to move on: a search
// resumed one byte into 00 00 01 cannot match the same start code again, and no later one is
// jumped over. A null info only drops the count.
bool MPEG4Stream::Handle(E_MPEG4StreamState state, SPL::BaseEvent* event, SPL::ConsumeInfo* info) {
    NotifyState(state, event);
    if (info != nullptr) {
        info->consumed = 1;
    }
    return true;
}

bool MPEG4Stream::OnUserData(MPEG4UserDataEvent* event, SPL::ConsumeInfo* info) {
    return Handle(MPEG4StateUserData, event, info);
}

bool MPEG4Stream::OnGov(MPEG4GovEvent* event, SPL::ConsumeInfo* info) { return Handle(MPEG4StateGov, event, info); }

bool MPEG4Stream::OnVidObj(MPEG4VidObjEvent* event, SPL::ConsumeInfo* info) {
    return Handle(MPEG4StateVidObj, event, info);
}

bool MPEG4Stream::OnVidObjLayer(MPEG4VidObjLayerEvent* event, SPL::ConsumeInfo* info) {
    return Handle(MPEG4StateVidObjLayer, event, info);
}

bool MPEG4Stream::OnVidObjPlane(MPEG4VidObjPlaneEvent* event, SPL::ConsumeInfo* info) {
    return Handle(MPEG4StateVidObjPlane, event, info);
}

bool MPEG4Stream::OnVisObjStart(MPEG4VisObjStartEvent* event, SPL::ConsumeInfo* info) {
    return Handle(MPEG4StateVisObjStart, event, info);
}

bool MPEG4Stream::OnVisObjSeqStart(MPEG4VisObjSeqStartEvent* event, SPL::ConsumeInfo* info) {
    return Handle(MPEG4StateVisObjSeqStart, event, info);
}

// Each cast gives null for another type, so at most one handler runs. An unmatched event leaves
// info and the state untouched.
bool MPEG4Stream::OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) {
    if (auto* e = SPL::EventAs<MPEG4UserDataEvent>(event)) {
        return OnUserData(e, info);
    }
    if (auto* e = SPL::EventAs<MPEG4GovEvent>(event)) {
        return OnGov(e, info);
    }
    if (auto* e = SPL::EventAs<MPEG4VidObjEvent>(event)) {
        return OnVidObj(e, info);
    }
    if (auto* e = SPL::EventAs<MPEG4VidObjLayerEvent>(event)) {
        return OnVidObjLayer(e, info);
    }
    if (auto* e = SPL::EventAs<MPEG4VidObjPlaneEvent>(event)) {
        return OnVidObjPlane(e, info);
    }
    if (auto* e = SPL::EventAs<MPEG4VisObjStartEvent>(event)) {
        return OnVisObjStart(e, info);
    }
    if (auto* e = SPL::EventAs<MPEG4VisObjSeqStartEvent>(event)) {
        return OnVisObjSeqStart(e, info);
    }
    return false;
}

bool MPEG4Stream::OnData(uint64_t, const uint8_t*, int32_t, SPL::ConsumeInfo*, bool) { return true; }

// The state recorded from the last header stays as it is.
void MPEG4Stream::Reset() {}

}  // namespace SPL_MPEG4
