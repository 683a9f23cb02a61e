#include "parser/framework/BaseRelation.h"

#include "parser/framework/CriticalSection.h"

#include <algorithm>
#include <new>

namespace SPL {

namespace {

// Addresses allocated through BaseRelation::operator new whose constructor
// has not yet claimed them. Built on first use and never destroyed, like the
// library lock that guards it.
std::vector<void*>& RelationRegistry() {
    alignas(std::vector<void*>) static unsigned char storage[sizeof(std::vector<void*>)];
    static std::vector<void*>* const registry = new (storage) std::vector<void*>();
    return *registry;
}

// Removes the first entry equal to address; true when there was one.
bool ClaimAddress(void* address) {
    AutoLock lock(GetLibraryLock());
    auto& registry = RelationRegistry();
    const auto it = std::find(registry.begin(), registry.end(), address);
    if (it == registry.end()) {
        return false;
    }
    registry.erase(it);
    return true;
}

template <typename T>
void RemoveFirst(std::vector<T*>& list, T* entry) {
    const auto it = std::find(list.begin(), list.end(), entry);
    if (it != list.end()) {
        list.erase(it);
    }
}

template <typename T>
bool Contains(const std::vector<T*>& list, T* entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
}

}  // namespace

BaseRelation::BaseRelation() : heapOwned_(ClaimAddress(this)) {}

BaseRelation::~BaseRelation() = default;

void* BaseRelation::operator new(std::size_t size) {
    void* memory = ::operator new(size);
    try {
        AutoLock lock(GetLibraryLock());
        RelationRegistry().push_back(memory);
    } catch (...) {
        ::operator delete(memory);
        throw;
    }
    return memory;
}

void BaseRelation::operator delete(void* memory) noexcept {
    // An allocation that never reached a constructor must not leave its
    // address behind: a later object built there would think it heap-owned.
    if (memory != nullptr) {
        ClaimAddress(memory);
    }
    ::operator delete(memory);
}

void BaseRelation::Release() {
    while (!children_.empty()) {
        BaseRelation* child = children_.front();
        children_.erase(children_.begin());
        child->Release();
    }
    // Unlinked parents are forgotten, so releasing this node again (a member
    // stream whose parent is long gone) touches none of them.
    std::vector<BaseRelation*> parents;
    parents.swap(parents_);
    for (BaseRelation* parent : parents) {
        parent->RemoveChild(this);
    }
    if (heapOwned_) {
        delete this;
    }
}

void BaseRelation::RemoveChild(BaseRelation* child) {
    RemoveFirst(children_, child);
}

void BaseRelation::AddChild(BaseRelation* child) {
    if (child == nullptr || Contains(children_, child)) {
        return;
    }
    children_.push_back(child);
    child->AddParent(this);
}

void BaseRelation::AddParent(BaseRelation* parent) {
    if (parent != nullptr && !Contains(parents_, parent)) {
        parents_.push_back(parent);
    }
}

}  // namespace SPL
