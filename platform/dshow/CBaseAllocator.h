#pragma once
// The allocator base: sample properties, commit and decommit, a free list
// of samples, callers waiting for a free sample, and the release
// notification. Derived classes make the memory and the samples (Alloc)
// and drop them (Free).
//
// Commit holds a reference on the allocator; a Decommit while samples are
// out completes (Free, and that reference dropped) when the last of them
// comes back.

#include "platform/com/CUnknown.h"
#include "platform/dshow/CAMEvent.h"
#include "platform/dshow/CCritSec.h"
#include "platform/dshow/CMediaSample.h"
#include "platform/dshow/Sdk.h"

class CBaseAllocator : public CUnknown, public IMemAllocatorCallbackTemp, public CCritSec {
public:
    // withSemaphore: whether GetBuffer may wait for a free sample (FALSE
    // for allocators that never hand out from the free list).
    // enableReleaseCallback: whether IMemAllocatorCallbackTemp is offered.
    CBaseAllocator(const char* name, LPUNKNOWN outer, HRESULT* result, BOOL withSemaphore = TRUE,
                   BOOL enableReleaseCallback = FALSE);
    ~CBaseAllocator() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // IMemAllocator
    // VFW_E_ALREADY_COMMITTED while committed, VFW_E_BUFFERS_OUTSTANDING
    // while samples are out; the request is kept as it is.
    HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
    HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* properties) override;
    HRESULT STDMETHODCALLTYPE Commit() override;
    HRESULT STDMETHODCALLTYPE Decommit() override;
    // Waits for a free sample unless AM_GBF_NOWAIT (then VFW_E_TIMEOUT);
    // VFW_E_NOT_COMMITTED when not committed, also for a caller that was
    // waiting when Decommit came. The times are ignored.
    HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** buffer, REFERENCE_TIME* startTime, REFERENCE_TIME* endTime,
                                        DWORD flags) override;
    // A sample's last reference went: back on the free list.
    HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* buffer) override;

    // IMemAllocatorCallbackTemp
    HRESULT STDMETHODCALLTYPE SetNotify(IMemAllocatorNotifyCallbackTemp* notify) override;
    HRESULT STDMETHODCALLTYPE GetFreeCount(LONG* buffersFree) override;

    // Wakes every caller waiting in GetBuffer (they look again).
    void NotifySample();

protected:
    // A singly linked list of samples through CMediaSample::m_pNext: no
    // allocation on the release path.
    class CSampleList {
    public:
        CMediaSample* Head() const { return head_; }
        static CMediaSample* Next(const CMediaSample* sample) { return sample->m_pNext; }
        int GetCount() const { return count_; }
        void Add(CMediaSample* sample);
        CMediaSample* RemoveHead();
        void Remove(CMediaSample* sample);

    private:
        CMediaSample* head_ = nullptr;
        int count_ = 0;
    };

    // Drops the samples and memory of a completed decommit (the memory may
    // be kept for reuse).
    virtual void Free() = 0;
    // Checks the properties: VFW_E_SIZENOTSET when any of count, size and
    // alignment is below 1, S_FALSE when nothing changed since the last
    // allocation, S_OK when the derived class must allocate.
    virtual HRESULT Alloc();

    // Sets a sample's reference count to 1 as it leaves the free list.
    static void TakeSample(CMediaSample* sample) { sample->m_cRef.store(1); }

    CSampleList m_lFree;
    CAMSemaphore* m_hSem;  // waiting callers; null without a semaphore
    LONG m_lWaiting = 0;   // callers waiting on m_hSem
    LONG m_lCount = 0;
    LONG m_lAllocated = 0;
    LONG m_lSize = 0;
    LONG m_lAlignment = 0;
    LONG m_lPrefix = 0;
    BOOL m_bChanged = FALSE;
    BOOL m_bCommitted = FALSE;
    BOOL m_bDecommitInProgress = FALSE;
    IMemAllocatorNotifyCallbackTemp* m_pNotify = nullptr;
    const BOOL m_fEnableReleaseCallback;

private:
    CAMSemaphore semaphore_;
};
