/*
 * Assign resolves both buffer kinds by double dispatch. The destination's strategy calls
 * CopyToExternal or CopyToInternal on the source's strategy, which calls SetData back on the
 * destination, and the owner's override then stores the pointer or copies the bytes. A plain
 * MemBuf has no strategy, so assigning to or from it does nothing.
 */
#include "parser/framework/MemBuf.h"

#include <algorithm>

void EMMU::SetData(const uint8_t* data, uint32_t size) { owner->SetData(data, size); }
void EMMU::AssignFrom(MMU* source) { source->CopyToExternal(this); }
void EMMU::CopyToExternal(MMU* target) { target->SetData(owner->GetData(), owner->GetSize()); }
void EMMU::CopyToInternal(MMU* target) { target->SetData(owner->GetData(), owner->GetSize()); }

void LMMU::SetData(const uint8_t* data, uint32_t size) { owner->SetData(data, size); }
void LMMU::AssignFrom(MMU* source) { source->CopyToInternal(this); }
// The external target keeps the span it had before, and Assign gives no sign of that.
void LMMU::CopyToExternal(MMU*) {}
void LMMU::CopyToInternal(MMU* target) { target->SetData(owner->GetData(), owner->GetSize()); }

std::unique_ptr<MemBuf> MemBuf::Create(const uint8_t* data, uint32_t size, bool copy) {
    if (copy) {
        return std::make_unique<IntMemBuf>(data, size);
    }
    return std::make_unique<ExtMemBuf>(data, size);
}

void MemBuf::SetData(const uint8_t*, uint32_t) {}

MemBuf& MemBuf::Assign(const MemBuf& source) {
    if (&source != this && mmu != nullptr && source.mmu != nullptr) {
        mmu->AssignFrom(source.mmu);
    }
    return *this;
}

bool MemBuf::IsInternal() const { return mmu != nullptr && dynamic_cast<const IntMemBuf*>(this) != nullptr; }

ExtMemBuf::ExtMemBuf(const uint8_t* data, uint32_t size) {
    mmu = &strategy;
    ExtMemBuf::SetData(data, size);
}

void ExtMemBuf::SetData(const uint8_t* newData, uint32_t newSize) {
    // Only the pointer is kept, so the memory must outlive this buffer or its next SetData.
    data = newData;
    size = newSize;
}

IntMemBuf::IntMemBuf(const uint8_t* data, uint32_t size) {
    mmu = &strategy;
    IntMemBuf::SetData(data, size);
}

void IntMemBuf::SetData(const uint8_t* newData, uint32_t newSize) {
    // The new copy is made before the old one is released, so a source that
    // lies inside the current copy stays readable.
    std::unique_ptr<uint8_t[]> fresh;
    // Size 0 ends with null data. A null source with a non-zero size gives a zero-filled block of
    // that size.
    if (newSize != 0) {
        fresh.reset(new uint8_t[newSize]());
        if (newData != nullptr) {
            std::copy_n(newData, newSize, fresh.get());
        }
    }
    // This frees the old block, so pointers obtained earlier from GetData become invalid.
    copy = std::move(fresh);
    data = copy.get();
    size = newSize;
}
