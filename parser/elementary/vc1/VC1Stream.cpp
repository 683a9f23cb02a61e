/*
 * Routes VC-1 header events to one handler per kind; each handler ends in Handle, which reports
 * the state and takes a byte. A subclass that overrides a handler replaces that step too, so it
 * has to call the base handler to keep state and listeners up to date.
 */
#include "parser/elementary/vc1/VC1Stream.h"

namespace SPL_VC1 {

VC1Stream::VC1Stream() = default;

VC1Stream::VC1Stream(const SPL::StreamIdentifier& identifier) : SPL::BaseStream(identifier, nullptr) {}

bool VC1Stream::Handle(E_VC1StreamState state, SPL::BaseEvent* event, SPL::ConsumeInfo* info) {
    NotifyState(state, event);
    if (info != nullptr) {
        // One byte is the smallest step that still moves off this start code.
        info->consumed = 1;
    }
    return true;
}

bool VC1Stream::OnEntryPoint(VC1EntryPointEvent* event, SPL::ConsumeInfo* info) {
    return Handle(VC1StateEntryPoint, event, info);
}

bool VC1Stream::OnPictureLayer(VC1PictureLayerEvent* event, SPL::ConsumeInfo* info) {
    return Handle(VC1StatePictureLayer, event, info);
}

bool VC1Stream::OnSequenceLayer(VC1SequenceLayerEvent* event, SPL::ConsumeInfo* info) {
    return Handle(VC1StateSequenceLayer, event, info);
}

bool VC1Stream::OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) {
    if (auto* e = SPL::EventAs<VC1EntryPointEvent>(event)) {
        return OnEntryPoint(e, info);
    }
    if (auto* e = SPL::EventAs<VC1PictureLayerEvent>(event)) {
        return OnPictureLayer(e, info);
    }
    if (auto* e = SPL::EventAs<VC1SequenceLayerEvent>(event)) {
        return OnSequenceLayer(e, info);
    }
    return false;
}

// Reports success without touching info.
bool VC1Stream::OnData(uint64_t, const uint8_t*, int32_t, SPL::ConsumeInfo*, bool) { return true; }

void VC1Stream::Reset() {}

}  // namespace SPL_VC1
