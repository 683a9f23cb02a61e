/*
 * Carves one VirtualAlloc block into equally spaced sample buffers. SetProperties validates and
 * records the layout, and Alloc builds the block and puts one CMediaSample per buffer on the free
 * list. Free deliberately does nothing, so the block outlives a decommit; ReallyFree releases it
 * when Alloc has to rebuild or the allocator is destroyed. The allocator object is its own lock
 * for all of this.
 */
#include "platform/dshow/CMemAllocator.h"

#include <limits>
#include <new>

CMemAllocator::CMemAllocator(const char* name, LPUNKNOWN outer, HRESULT* result)
    : CBaseAllocator(name, outer, result, TRUE, TRUE) {}

CMemAllocator::~CMemAllocator() {
    // Decommit leaves the memory in place because Free is empty, so the destructor has to call
    // ReallyFree itself.
    Decommit();
    ReallyFree();
}

// Has the signature of LPFNNewCOMObject, so it can stand in a class-factory table.
CUnknown* WINAPI CMemAllocator::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* allocator = new (std::nothrow) CMemAllocator("CMemAllocator", outer, result);
    if (allocator == nullptr && result != nullptr) {
        *result = E_OUTOFMEMORY;
    }
    return allocator;
}

HRESULT STDMETHODCALLTYPE CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
    if (request == nullptr || actual == nullptr) {
        return E_POINTER;
    }
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    // Callers may pass one structure as both (Wine's file source does).
    const ALLOCATOR_PROPERTIES wanted = *request;
    // From here on a refused request leaves *actual zeroed.
    CAutoLock lock(this);
    *actual = ALLOCATOR_PROPERTIES{};
    // Buffers start at multiples of the alignment only when it divides the
    // granularity on which the block starts.
    if (wanted.cbAlign <= 0 || system.dwAllocationGranularity % static_cast<DWORD>(wanted.cbAlign) != 0) {
        return VFW_E_BADALIGN;
    }
    if (wanted.cbBuffer < 0 || wanted.cbPrefix < 0) {
        return E_INVALIDARG;
    }
    if (m_bCommitted) {
        return VFW_E_ALREADY_COMMITTED;
    }
    // A shortfall in the free list means some samples are still in use, and their layout must not
    // change under them.
    if (m_lAllocated != m_lFree.GetCount()) {
        return VFW_E_BUFFERS_OUTSTANDING;
    }
    // Prefix and buffer are rounded up together, in 64 bits so the sum cannot overflow. A buffer
    // of 1000 with prefix 4 and alignment 16 gives 1004, rounded to 1008; the buffer then gets
    // 1008 - 4 = 1004 bytes, which is what *actual reports.
    LONGLONG total = LONGLONG{wanted.cbBuffer} + wanted.cbPrefix;
    if (wanted.cbAlign > 1 && total % wanted.cbAlign != 0) {
        total += wanted.cbAlign - total % wanted.cbAlign;
    }
    if (total > std::numeric_limits<LONG>::max()) {
        return E_INVALIDARG;
    }
    m_lSize = static_cast<LONG>(total - wanted.cbPrefix);
    m_lCount = wanted.cBuffers;
    m_lAlignment = wanted.cbAlign;
    m_lPrefix = wanted.cbPrefix;
    m_bChanged = TRUE;
    actual->cBuffers = m_lCount;
    actual->cbBuffer = m_lSize;
    actual->cbAlign = m_lAlignment;
    actual->cbPrefix = m_lPrefix;
    return S_OK;
}

HRESULT CMemAllocator::Alloc() {
    CAutoLock lock(this);
    HRESULT hr = CBaseAllocator::Alloc();
    if (FAILED(hr)) {
        return hr;
    }
    if (hr == S_FALSE && m_pBuffer != nullptr) {
        return S_OK;  // same properties: the block and samples are reused
    }
    if (m_pBuffer != nullptr) {
        ReallyFree();
    }
    LONGLONG stride = LONGLONG{m_lPrefix} + m_lSize;
    if (m_lAlignment > 1 && stride % m_lAlignment != 0) {
        stride += m_lAlignment - stride % m_lAlignment;
    }
    // Dividing first tests the product without overflowing it; the second test matters where
    // SIZE_T is 32 bits. A stride of 0 is refused here as well.
    if (stride <= 0 || m_lCount > std::numeric_limits<LONGLONG>::max() / stride ||
        static_cast<unsigned long long>(m_lCount * stride) > std::numeric_limits<SIZE_T>::max()) {
        return E_OUTOFMEMORY;
    }
    m_pBuffer = static_cast<LPBYTE>(
        VirtualAlloc(nullptr, static_cast<SIZE_T>(m_lCount * stride), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (m_pBuffer == nullptr) {
        return E_OUTOFMEMORY;
    }
    for (LONG i = 0; i < m_lCount; ++i) {
        // The alignment applies to the start of the prefix, and the sample's pointer lies just
        // behind it. With stride 1008 and prefix 4, sample 2 starts at offset 2020.
        auto* sample = new (std::nothrow)
            CMediaSample("Default memory media sample", this, &hr, m_pBuffer + i * stride + m_lPrefix, m_lSize);
        if (sample == nullptr) {
            // Samples built so far are already listed and counted, so ReallyFree can remove them,
            // and m_bChanged has not been cleared.
            return E_OUTOFMEMORY;
        }
        m_lFree.Add(sample);
        ++m_lAllocated;
    }
    m_bChanged = FALSE;
    return S_OK;
}

void CMemAllocator::Free() {
    // The memory stays for the next Commit with the same properties.
}

void CMemAllocator::ReallyFree() {
    CAutoLock lock(this);
    // Deletes what is on the free list, so all samples must be back by now; one still in use would
    // point into released memory.
    while (CMediaSample* sample = m_lFree.RemoveHead()) {
        delete sample;
    }
    m_lAllocated = 0;
    if (m_pBuffer != nullptr) {
        // MEM_RELEASE requires a size of 0 and gives back the whole reservation.
        VirtualFree(m_pBuffer, 0, MEM_RELEASE);
        m_pBuffer = nullptr;
    }
}
