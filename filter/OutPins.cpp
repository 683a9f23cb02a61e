#include "filter/OutPins.h"

namespace DMX {

OutPins::OutPins() = default;

OutPins::~OutPins() = default;

uint32_t OutPins::GetCount() {
    CAutoLock lock(this);
    return static_cast<uint32_t>(listed_.size());
}

CBasePin* OutPins::GetPin(int i) {
    CAutoLock lock(this);
    if (i < 0 || static_cast<size_t>(i) >= listed_.size()) return nullptr;
    return listed_[static_cast<size_t>(i)];
}

void OutPins::Add(CBasePin* pin) {
    if (pin == nullptr) return;
    CAutoLock lock(this);
    std::unique_ptr<CBasePin> owned(pin);
    owned_.reserve(owned_.size() + 1);
    listed_.reserve(listed_.size() + 1);
    owned_.push_back(std::move(owned));
    listed_.push_back(pin);
}

void OutPins::DisconnectAll() {
    CAutoLock lock(this);
    for (CBasePin* pin : listed_) {
        IPin* peer = nullptr;
        if (pin->ConnectedTo(&peer) == S_OK && peer != nullptr) {
            peer->Disconnect();
            peer->Release();
            pin->Disconnect();
        }
    }
}

void OutPins::RemoveAll() {
    CAutoLock lock(this);
    DisconnectAll();
    listed_.clear();
}

void OutPins::ActivateAll() {
    CAutoLock lock(this);
    for (CBasePin* pin : listed_) pin->Active();
}

void OutPins::InactivateAll() {
    CAutoLock lock(this);
    for (CBasePin* pin : listed_) pin->Inactive();
}

}  // namespace DMX
