/*
 * Lends samples from a free list and takes them back, also after a decommit. GetBuffer pops a
 * sample under the object's lock or waits on the semaphore outside it; ReleaseBuffer returns the
 * sample, wakes waiters and, when it was the last one out, finishes a pending decommit. Comparing
 * the free count with m_lAllocated tells whether samples are out. Alloc and Free are the hooks for
 * the derived class's memory.
 */
#include "platform/dshow/CBaseAllocator.h"

void CBaseAllocator::CSampleList::Add(CMediaSample* sample) {
    sample->m_pNext = head_;
    head_ = sample;
    ++count_;
}

CMediaSample* CBaseAllocator::CSampleList::RemoveHead() {
    CMediaSample* sample = head_;
    if (sample != nullptr) {
        head_ = sample->m_pNext;
        sample->m_pNext = nullptr;
        --count_;
    }
    return sample;
}

void CBaseAllocator::CSampleList::Remove(CMediaSample* sample) {
    // link points at the pointer that leads to the current sample, so the head and a middle one
    // are unlinked the same way; a sample not on the list changes nothing.
    for (CMediaSample** link = &head_; *link != nullptr; link = &(*link)->m_pNext) {
        if (*link == sample) {
            *link = sample->m_pNext;
            sample->m_pNext = nullptr;
            --count_;
            return;
        }
    }
}

// m_hSem takes the address of semaphore_ before that member is constructed, which is allowed
// because nothing is called through it here.
CBaseAllocator::CBaseAllocator(const char* name, LPUNKNOWN outer, HRESULT* result, BOOL withSemaphore,
                               BOOL enableReleaseCallback)
    : CUnknown(name, outer, result),
      m_hSem(withSemaphore ? &semaphore_ : nullptr),
      m_fEnableReleaseCallback(enableReleaseCallback) {}

CBaseAllocator::~CBaseAllocator() {
    // Derived destructors free the samples; only the callback is left.
    if (m_pNotify != nullptr) {
        m_pNotify->Release();
    }
}

HRESULT STDMETHODCALLTYPE CBaseAllocator::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IMemAllocator) ||
        (m_fEnableReleaseCallback && IsEqualGUID(riid, IID_IMemAllocatorCallbackTemp))) {
        return GetInterface(static_cast<IMemAllocatorCallbackTemp*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

HRESULT STDMETHODCALLTYPE CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* request,
                                                        ALLOCATOR_PROPERTIES* actual) {
    if (request == nullptr || actual == nullptr) {
        return E_POINTER;
    }
    // Callers may pass one structure as both (Wine's file source does).
    const ALLOCATOR_PROPERTIES wanted = *request;
    CAutoLock lock(this);
    *actual = ALLOCATOR_PROPERTIES{};
    if (m_bCommitted) {
        return VFW_E_ALREADY_COMMITTED;
    }
    if (m_lAllocated != m_lFree.GetCount()) {
        return VFW_E_BUFFERS_OUTSTANDING;
    }
    m_lCount = wanted.cBuffers;
    m_lSize = wanted.cbBuffer;
    m_lAlignment = wanted.cbAlign;
    m_lPrefix = wanted.cbPrefix;
    // Set even when the values equal the old ones, so a later Alloc with valid sizes answers S_OK
    // rather than S_FALSE.
    m_bChanged = TRUE;
    *actual = wanted;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* properties) {
    if (properties == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(this);
    properties->cBuffers = m_lCount;
    properties->cbBuffer = m_lSize;
    properties->cbAlign = m_lAlignment;
    properties->cbPrefix = m_lPrefix;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseAllocator::Commit() {
    CAutoLock lock(this);
    if (m_bCommitted) {
        return S_OK;
    }
    m_bCommitted = TRUE;
    if (m_bDecommitInProgress) {
        // Samples are still out, so the memory was never freed: cancel.
        m_bDecommitInProgress = FALSE;
        // The reference taken by the earlier Commit is still held, so no second one is added.
        return S_OK;
    }
    const HRESULT hr = Alloc();
    if (FAILED(hr)) {
        m_bCommitted = FALSE;
        return hr;
    }
    AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseAllocator::Decommit() {
    bool release = false;
    {
        CAutoLock lock(this);
        if (!m_bCommitted) {
            return S_OK;
        }
        m_bCommitted = FALSE;
        // With 4 allocated and 3 free, one sample is out and its memory must survive, so Free
        // waits for ReleaseBuffer.
        if (m_lFree.GetCount() < m_lAllocated) {
            m_bDecommitInProgress = TRUE;  // completed by the last ReleaseBuffer
        } else {
            m_bDecommitInProgress = FALSE;
            Free();
            release = true;
        }
        // Waiting callers see the decommit and fail.
        NotifySample();
    }
    // Done after the lock is left, since this may delete the object that contains the lock.
    if (release) {
        Release();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseAllocator::GetBuffer(IMediaSample** buffer, REFERENCE_TIME* /*startTime*/,
                                                    REFERENCE_TIME* /*endTime*/, DWORD flags) {
    if (buffer == nullptr) {
        return E_POINTER;
    }
    *buffer = nullptr;
    for (;;) {
        {
            CAutoLock lock(this);
            if (!m_bCommitted) {
                return VFW_E_NOT_COMMITTED;
            }
            CMediaSample* sample = m_lFree.RemoveHead();
            if (sample != nullptr) {
                TakeSample(sample);
                *buffer = sample;
                return S_OK;
            }
            if ((flags & AM_GBF_NOWAIT) || m_hSem == nullptr) {
                return VFW_E_TIMEOUT;
            }
            // Counted under the lock, before the wait: a ReleaseBuffer that comes between here and
            // Wait sees this caller and raises the semaphore, so Wait returns at once.
            ++m_lWaiting;
        }
        // Waking promises no sample, only another look: a different caller may have taken it, or
        // Decommit may have come.
        m_hSem->Wait();
    }
}

HRESULT STDMETHODCALLTYPE CBaseAllocator::ReleaseBuffer(IMediaSample* buffer) {
    if (buffer == nullptr) {
        return E_POINTER;
    }
    bool release = false;
    IMemAllocatorNotifyCallbackTemp* notify = nullptr;
    {
        CAutoLock lock(this);
        // buffer must be a CMediaSample that is not on the free list; neither the cast nor Add
        // checks this.
        m_lFree.Add(static_cast<CMediaSample*>(buffer));
        if (m_lWaiting != 0) {
            NotifySample();
        }
        // The sample was added above, so the last one out makes the counts equal: 3 free plus this
        // one is 4 of 4.
        if (m_bDecommitInProgress && m_lFree.GetCount() == m_lAllocated) {
            Free();
            m_bDecommitInProgress = FALSE;
            release = true;
        }
        // Referenced under the lock but called outside it: SetNotify may replace the callback
        // meanwhile, and the reference keeps this one alive for the call.
        notify = m_pNotify;
        if (notify != nullptr) {
            notify->AddRef();
        }
    }
    if (notify != nullptr) {
        notify->NotifyRelease();
        notify->Release();
    }
    // This may delete the allocator and its samples.
    if (release) {
        Release();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseAllocator::SetNotify(IMemAllocatorNotifyCallbackTemp* notify) {
    CAutoLock lock(this);
    // Referencing the new callback before releasing the old one keeps it alive when the same
    // callback is set again.
    if (notify != nullptr) {
        notify->AddRef();
    }
    if (m_pNotify != nullptr) {
        m_pNotify->Release();
    }
    m_pNotify = notify;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseAllocator::GetFreeCount(LONG* buffersFree) {
    if (buffersFree == nullptr) {
        return E_POINTER;
    }
    // Samples not yet allocated count as free: with a count of 5, 3 allocated and 1 on the list,
    // the result is 5 - 3 + 1 = 3.
    CAutoLock lock(this);
    *buffersFree = m_lCount - m_lAllocated + m_lFree.GetCount();
    return S_OK;
}

void CBaseAllocator::NotifySample() {
    if (m_lWaiting != 0 && m_hSem != nullptr) {
        // Raises the semaphore by the number of waiters and forgets them; one that still finds no
        // sample counts itself again in GetBuffer. The caller holds the lock, which guards
        // m_lWaiting.
        m_hSem->Release(m_lWaiting);
        m_lWaiting = 0;
    }
}

HRESULT CBaseAllocator::Alloc() {
    if (m_lCount <= 0 || m_lSize <= 0 || m_lAlignment <= 0) {
        return VFW_E_SIZENOTSET;
    }
    // m_bChanged is only read here; it stays set until a derived class clears it.
    return m_bChanged ? S_OK : S_FALSE;
}
