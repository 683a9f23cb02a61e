#pragma once
// The standard allocator: one block of virtual memory cut into equal
// buffers (prefix + size, rounded up to the alignment), one sample per
// buffer. Decommit keeps the block; it is freed when the properties
// change and at destruction.

#include "platform/dshow/CBaseAllocator.h"

class CMemAllocator : public CBaseAllocator {
public:
    CMemAllocator(const char* name, LPUNKNOWN outer, HRESULT* result);
    ~CMemAllocator() override;

    // For class-factory tables.
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    // Also VFW_E_BADALIGN unless the alignment is positive and divides the
    // system's allocation granularity, and E_INVALIDARG for a negative
    // size or prefix or a buffer beyond 2 GiB. The size is rounded up so
    // that prefix + size is a multiple of the alignment.
    HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;

protected:
    void Free() override;
    HRESULT Alloc() override;
    // Deletes every sample and releases the block; no sample may be out.
    void ReallyFree();

    LPBYTE m_pBuffer = nullptr;
};
