/*
 * Runs a ring of equal buffers in one memory block with two cursors. GetBuffer advances next_ as
 * buffers go out to be filled; Append and Consume move the run, read_ plus pending_, over the
 * buffers that came back filled. The free map, its count and next_ are shared between threads and
 * are touched under the allocator's lock, while read_ and pending_ rely on the caller's receive
 * lock. A buffer returns to the free map through ReleaseBuffer, which wakes a waiting GetBuffer
 * and completes a Decommit that found buffers still out.
 */
#include "filter/CSequentialAllocator.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace DMX {

CSequentialAllocator::CSequentialAllocator(LPUNKNOWN outer, HRESULT* result)
    : CMemAllocator("CSequential Allocator", outer, result) {}

// Free keeps the block across a Decommit, so the destructor has to give the memory back itself.
CSequentialAllocator::~CSequentialAllocator() {
    Decommit();
    ReallyFreeBlock();
}

HRESULT STDMETHODCALLTYPE CSequentialAllocator::SetProperties(ALLOCATOR_PROPERTIES* request,
                                                              ALLOCATOR_PROPERTIES* actual) {
    if (request == nullptr || actual == nullptr) {
        return E_POINTER;
    }
    // Read first: callers may pass one structure as both.
    const ALLOCATOR_PROPERTIES wanted = *request;
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    CAutoLock lock(this);
    *actual = ALLOCATOR_PROPERTIES{};
    // Buffers start on multiples of the alignment only when it divides the
    // granularity on which the block starts.
    if (wanted.cbAlign <= 0 || system.dwAllocationGranularity % static_cast<DWORD>(wanted.cbAlign) != 0) {
        return VFW_E_BADALIGN;
    }
    if (wanted.cbBuffer < 0 || wanted.cbPrefix < 0 || wanted.cBuffers < 0) {
        return E_INVALIDARG;
    }
    if (m_bCommitted) {
        return VFW_E_ALREADY_COMMITTED;
    }
    // A sample still out points into the present block with the present size, so neither may
    // change until it is home.
    if (FreeCountLocked() < m_lAllocated) {
        return VFW_E_BUFFERS_OUTSTANDING;
    }
    // Rounds the size up to the alignment: 1000 bytes at alignment 512 leave a remainder of 488,
    // so 24 are added to give 1024. The sum is 64-bit because rounding can pass the LONG range:
    // 2147483647 becomes 2147483648 and is refused below.
    LONGLONG size = wanted.cbBuffer;
    if (size % wanted.cbAlign != 0) {
        size += wanted.cbAlign - size % wanted.cbAlign;
    }
    if (size > std::numeric_limits<LONG>::max()) {
        return E_INVALIDARG;
    }
    m_lCount = wanted.cBuffers;
    m_lSize = static_cast<LONG>(size);
    sizeShift_ = -1;
    for (int shift = 0; shift < 31; ++shift) {
        if ((LONGLONG{1} << shift) == size) {
            sizeShift_ = shift;
        }
    }
    m_lAlignment = wanted.cbAlign;
    m_lPrefix = 0;
    // Makes the next Alloc build a new block instead of keeping the old one.
    m_bChanged = TRUE;
    actual->cBuffers = m_lCount;
    actual->cbBuffer = m_lSize;
    actual->cbAlign = m_lAlignment;
    actual->cbPrefix = 0;
    return S_OK;
}

HRESULT CSequentialAllocator::Alloc() {
    CAutoLock lock(this);
    // The base class refuses a count or size that is not positive, so the divisions by the buffer
    // size here and in the other methods have a non-zero divisor. It answers S_FALSE when the
    // properties have not changed since the last block.
    HRESULT hr = CBaseAllocator::Alloc();
    if (FAILED(hr)) {
        return hr;
    }
    if (hr == S_FALSE && block_ != nullptr) {
        return S_FALSE;  // unchanged: block, samples and pointers stay
    }
    ReallyFreeBlock();
    // One buffer more than the count is reserved and never handed out.
    const LONGLONG stride = m_lSize;
    const LONGLONG buffers = LONGLONG{m_lCount} + 1;
    // Dividing first keeps the 64-bit product from overflowing; the second test matters where
    // SIZE_T has 32 bits.
    if (buffers > std::numeric_limits<LONGLONG>::max() / stride ||
        static_cast<unsigned long long>(buffers * stride) > std::numeric_limits<SIZE_T>::max()) {
        return E_OUTOFMEMORY;
    }
    const SIZE_T bytes = static_cast<SIZE_T>(buffers * stride);
    block_ = static_cast<BYTE*>(VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (block_ == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::memset(block_, 0, bytes);
    try {
        samples_.assign(static_cast<size_t>(m_lCount), nullptr);
        free_.assign(static_cast<size_t>(m_lCount), nullptr);
    } catch (const std::bad_alloc&) {
        ReallyFreeBlock();
        return E_OUTOFMEMORY;
    }
    for (LONG i = 0; i < m_lCount; ++i) {
        auto* sample = new (std::nothrow) CMediaSample("CSequential Allocator sample", this, &hr, block_ + i * stride,
                                                       m_lSize);
        if (sample == nullptr) {
            ReallyFreeBlock();
            return E_OUTOFMEMORY;
        }
        samples_[static_cast<size_t>(i)] = sample;
        free_[static_cast<size_t>(i)] = sample;
        ++freeCount_;
        ++m_lAllocated;
    }
    m_bChanged = FALSE;
    // Set only once every sample exists. A failure above leaves base_ null, which GetBuffer,
    // Consume and IndexOf take as having no block.
    base_ = block_;
    next_ = base_;
    read_ = base_;
    pending_ = 0;  // the run held references, so it was empty
    return S_OK;
}

void CSequentialAllocator::Free() {
    // The block stays for the next Commit with the same properties.
}

void CSequentialAllocator::ReallyFreeBlock() {
    CAutoLock lock(this);
    // Samples are deleted through the free map only; samples_ holds the same pointers and is
    // merely cleared, or each would be deleted twice.
    for (CMediaSample*& sample : free_) {
        delete sample;
        sample = nullptr;
    }
    free_.clear();
    samples_.clear();
    freeCount_ = 0;
    m_lAllocated = 0;
    if (block_ != nullptr) {
        VirtualFree(block_, 0, MEM_RELEASE);
    }
    block_ = base_ = next_ = read_ = nullptr;
    pending_ = 0;
}

HRESULT STDMETHODCALLTYPE CSequentialAllocator::GetBuffer(IMediaSample** buffer, REFERENCE_TIME* /*startTime*/,
                                                          REFERENCE_TIME* /*endTime*/, DWORD /*flags*/) {
    if (buffer == nullptr) {
        return E_POINTER;
    }
    *buffer = nullptr;
    for (;;) {
        {
            // The lock covers one look at the ring and is let go before the wait; otherwise
            // ReleaseBuffer could never get in to free the buffer. After a wake-up everything is
            // checked again, as the buffer released may not be the one in turn, or a Decommit may
            // have come.
            CAutoLock lock(this);
            if (!m_bCommitted || base_ == nullptr) {
                return VFW_E_NOT_COMMITTED;
            }
            const size_t turn = static_cast<size_t>((next_ - base_) / m_lSize);
            if (CMediaSample* sample = free_[turn]) {
                free_[turn] = nullptr;
                --freeCount_;
                next_ += m_lSize;
                if (next_ == BlockEnd()) {
                    next_ = base_;
                }
                TakeSample(sample);
                *buffer = sample;
                return S_OK;
            }
            // The buffer in turn is still out: others may be free, but
            // handing them out would break the order.
            if (freeCount_ > 0) {
                NotifySample();
            }
            // Counted while the lock is still held, so a release that comes between unlocking and
            // waiting still signals the semaphore and the wake-up is not lost.
            ++m_lWaiting;
        }
        m_hSem->Wait();
    }
}

HRESULT STDMETHODCALLTYPE CSequentialAllocator::ReleaseBuffer(IMediaSample* buffer) {
    if (buffer == nullptr) {
        return E_POINTER;
    }
    bool release = false;
    IMemAllocatorNotifyCallbackTemp* notify = nullptr;
    {
        CAutoLock lock(this);
        BYTE* data = nullptr;
        buffer->GetPointer(&data);
        const int32_t index = IndexOf(data);
        // Only a sample of this block that is marked as out goes back into the map, so releasing
        // one twice cannot raise the free count twice.
        if (index >= 0 && static_cast<IMediaSample*>(samples_[static_cast<size_t>(index)]) == buffer &&
            free_[static_cast<size_t>(index)] == nullptr) {
            free_[static_cast<size_t>(index)] = samples_[static_cast<size_t>(index)];
            ++freeCount_;
        }
        if (m_lWaiting != 0) {
            NotifySample();
        }
        // The last buffer to come home finishes a Decommit that had to be put off.
        if (m_bDecommitInProgress && freeCount_ == m_lAllocated) {
            Free();
            m_bDecommitInProgress = FALSE;
            release = true;
        }
        // Referenced under the lock but called after it, so the callback does not run with the
        // allocator locked.
        notify = m_pNotify;
        if (notify != nullptr) {
            notify->AddRef();
        }
    }
    if (notify != nullptr) {
        notify->NotifyRelease();
        notify->Release();
    }
    if (release) {
        // Drops the reference that Commit took on the allocator, so no member may be touched after
        // it.
        Release();  // may delete the allocator
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CSequentialAllocator::Decommit() {
    bool release = false;
    {
        CAutoLock lock(this);
        if (!m_bCommitted) {
            return S_OK;
        }
        m_bCommitted = FALSE;
        if (freeCount_ < m_lAllocated) {
            m_bDecommitInProgress = TRUE;  // completed by the last ReleaseBuffer
        } else {
            m_bDecommitInProgress = FALSE;
            Free();
            release = true;
        }
        // Threads waiting in GetBuffer wake, see m_bCommitted cleared and return
        // VFW_E_NOT_COMMITTED.
        NotifySample();
    }
    if (release) {
        Release();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CSequentialAllocator::GetFreeCount(LONG* buffersFree) {
    if (buffersFree == nullptr) {
        return E_POINTER;
    }
    // Buffers not yet allocated count as free: with a count of 8 the answer is 8 before the first
    // Alloc, and 5 once all 8 exist and 3 are out.
    CAutoLock lock(this);
    *buffersFree = m_lCount - m_lAllocated + freeCount_;
    return S_OK;
}

HRESULT CSequentialAllocator::Append(IMediaSample* sample) {
    if (sample == nullptr) {
        return E_POINTER;
    }
    const LONG length = sample->GetActualDataLength();
    if (length <= 0) {
        return S_FALSE;
    }
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const int32_t index = IndexOf(data);
    if (index < 0 || static_cast<IMediaSample*>(samples_[static_cast<size_t>(index)]) != sample ||
        data != base_ + static_cast<int64_t>(index) * m_lSize || length > m_lSize) {
        return E_INVALIDARG;
    }
    // An empty run may start at any buffer. Otherwise the new data must begin exactly where the
    // run ends: with 65536-byte buffers, a first buffer filled with only 1000 bytes ends the run
    // at offset 1000, so the next buffer at 65536 does not follow and the old run is dropped.
    if (pending_ == 0) {
        read_ = data;
    } else if (data != read_ + pending_) {
        DropRun(data);
    }
    // The run's own reference keeps the buffer from being refilled after the caller releases the
    // sample.
    sample->AddRef();
    pending_ += length;
    return S_OK;
}

HRESULT CSequentialAllocator::Consume(int64_t n) {
    if (base_ == nullptr) {
        return S_OK;
    }
    n = std::clamp<int64_t>(n, 0, pending_);
    // With 1000-byte buffers and a run of 2000 bytes from offset 500, consuming 1600 gives first 0
    // and last 2: buffers 0 and 1 are released, while buffer 2 still holds 400 bytes. Consuming
    // those 400 stops at 2500, inside buffer 2, so last becomes 3, read_ moves to 3000 and buffer
    // 2 is released too.
    const int32_t first = static_cast<int32_t>((read_ - base_) / m_lSize);
    int32_t last = static_cast<int32_t>((read_ + n - base_) / m_lSize);
    read_ += n;
    pending_ -= n;
    if (pending_ == 0 && (read_ - base_) % m_lSize != 0) {
        // The rest of a short buffer: the next bytes arrive in the next one.
        ++last;
        read_ = base_ + static_cast<int64_t>(last) * m_lSize;
    }
    ReleaseRange(first, last);
    // Checked even when n is 0. It comes after the release, so that Wrap can take the buffers just
    // freed.
    if (read_ + pending_ == BlockEnd()) {
        return Wrap();
    }
    return S_OK;
}

BYTE* CSequentialAllocator::GetData(int64_t* size) const {
    if (size != nullptr) {
        *size = pending_;
    }
    return read_;
}

HRESULT CSequentialAllocator::Wrap() {
    if (base_ == nullptr) {
        return S_OK;
    }
    if (pending_ == 0) {
        // Empty: the run restarts at the buffer handed out next (buffer 0
        // once the last buffer was handed out; resetting the order instead
        // would hand out again a buffer still being filled).
        CAutoLock lock(this);
        read_ = next_;
        return S_OK;
    }
    const int64_t size = m_lSize;
    // Buffers needed for the tail, rounded up: 1500 bytes in 1000-byte buffers need 2.
    const int32_t k = static_cast<int32_t>((pending_ + size - 1) / size);
    const int32_t first = static_cast<int32_t>((read_ - base_) / size);
    BYTE* nextNow = nullptr;
    {
        CAutoLock lock(this);
        nextNow = next_;
    }
    // The tail moves in front of the buffer handed out next, which must be
    // buffer 0; the buffers it needs must not be its own (waiting for them
    // would wait for ever).
    if (k > first || nextNow != base_) {
        DropRun(nextNow);
        return S_OK;
    }
    const int32_t last = static_cast<int32_t>((read_ - base_ + pending_ - 1) / size);
    for (int32_t taken = 0; taken < k; ++taken) {
        IMediaSample* sample = nullptr;
        // Taken through GetBuffer so that next_ moves on to buffer k and the wait for other
        // holders works as usual. The allocator's lock is not held here, since this may block.
        const HRESULT hr = GetBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr)) {
            // Give back what was taken, so that no buffer stays out.
            for (int32_t i = 0; i < taken; ++i) {
                samples_[static_cast<size_t>(i)]->Release();
            }
            // Puts the order back to buffer 0, where it stood before the loop; the run itself has
            // not been changed.
            CAutoLock lock(this);
            next_ = base_;
            return hr;
        }
        // The run holds it from now on; the sample table already has it.
    }
    // The tail is placed to end on a buffer boundary: 1500 bytes in two 1000-byte buffers start at
    // offset 500 and end at 2000, where buffer 2 is filled next.
    BYTE* const end = base_ + static_cast<int64_t>(k) * size;
    std::memmove(end - pending_, read_, static_cast<size_t>(pending_));
    read_ = end - pending_;
    // Only after the copy, because a released buffer can be handed out and overwritten at once.
    ReleaseRange(first, last + 1);
    return S_OK;
}

void CSequentialAllocator::Flush() {
    bool active = false;
    {
        CAutoLock lock(this);
        active = m_bCommitted || m_bDecommitInProgress;
    }
    if (active) {
        // Consuming everything leaves the run empty before any Wrap, so a flush takes no buffers
        // and does not wait.
        Consume(pending_);
    }
    // A drop asked for by the caller is not reported as a discontinuity.
    discontinuity_ = false;
}

bool CSequentialAllocator::RunHoldsNextBuffer() {
    if (pending_ == 0 || base_ == nullptr) {
        return false;
    }
    BYTE* next = nullptr;
    {
        CAutoLock lock(this);
        next = next_;
    }
    // read_ is rounded down to its buffer's start, because next_ is always such a start. With
    // 1000-byte buffers, read_ at 1300 and next_ at 1000, comparing with read_ itself would miss
    // the partly consumed buffer.
    return next >= read_ - (read_ - base_) % m_lSize && next < read_ + pending_;
}

bool CSequentialAllocator::TakeDiscontinuity() {
    const bool was = discontinuity_;
    discontinuity_ = false;
    return was;
}

void CSequentialAllocator::ReleaseRange(int32_t first, int32_t last) {
    // Gives up the run's reference only; a buffer becomes free when its last holder, such as an
    // output sample, has let go as well.
    for (int32_t i = first; i < last; ++i) {
        samples_[static_cast<size_t>(i)]->Release();
    }
}

void CSequentialAllocator::DropRun(BYTE* restartAt) {
    if (pending_ > 0) {
        const int32_t first = static_cast<int32_t>((read_ - base_) / m_lSize);
        // The index of the last pending byte, hence the minus one: 2000 bytes from offset 0 in
        // 1000-byte buffers end in buffer 1, and buffer 2 was never referenced by the run.
        const int32_t last = static_cast<int32_t>((read_ - base_ + pending_ - 1) / m_lSize);
        pending_ = 0;
        ReleaseRange(first, last + 1);
        discontinuity_ = true;
    }
    read_ = restartAt != nullptr ? restartAt : base_;
}

}  // namespace DMX
