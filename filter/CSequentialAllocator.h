#pragma once
// The input pin's allocator. One block of memory cut into equal buffers,
// handed out strictly in address order and wrapping at the block's end.
// The pull thread fills them in that order, so the bytes received and not
// yet parsed form one contiguous run: the receive path appends each
// received sample to the run, parses straight out of it and consumes what
// it parsed; output samples point into the same buffers. When the run
// reaches the block's end its unparsed tail moves to the block's start,
// right in front of the buffer filled next.
//
// Caller's contract:
//  1. The pull thread calls GetBuffer before each read; GetBuffer waits
//     while the buffer in turn is in use (even if others are free): a held
//     buffer stops the reader when its turn comes round.
//  2. The receive path, under its one lock, calls Append with the filled
//     sample, GetData, parses, then Consume with the bytes parsed; Flush
//     drops the whole run (stop, pause, seek).
//  3. Every buffer holding a pending byte is referenced once by the run;
//     the run drops that reference once no pending byte is left in it.
//  4. Whenever the run cannot continue in place (a sample that does not
//     follow it, a tail that would need the run's own buffers to wrap), the
//     run is dropped and TakeDiscontinuity reports it once.
//  5. Prefix is always agreed as 0 (the in-order arithmetic needs buffers
//     one size apart).

#include <cstdint>
#include <vector>

#include "platform/DShow.h"

namespace DMX {

class CSequentialAllocator : public CMemAllocator {
public:
    CSequentialAllocator(LPUNKNOWN outer, HRESULT* result);
    ~CSequentialAllocator() override;

    // The request is read before the result is written (one structure may
    // be both). The alignment must be positive and divide the allocation
    // granularity; the prefix agreed is 0.
    HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
    // The next buffer in address order; waits until it is free.
    // VFW_E_NOT_COMMITTED when not committed or decommitted while waiting.
    HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** buffer, REFERENCE_TIME* startTime, REFERENCE_TIME* endTime,
                                        DWORD flags) override;
    HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* buffer) override;
    HRESULT STDMETHODCALLTYPE Decommit() override;
    HRESULT STDMETHODCALLTYPE GetFreeCount(LONG* buffersFree) override;

    // Buffer number holding the address, -1 outside the block. Asked for
    // every delivered sample: a shift when the buffer size is a power of two.
    int32_t IndexOf(const BYTE* address) const {
        if (base_ == nullptr || m_lSize <= 0 || address < base_ || address >= BlockEnd()) {
            return -1;
        }
        const auto offset = static_cast<uint64_t>(address - base_);
        return static_cast<int32_t>(sizeShift_ >= 0 ? offset >> sizeShift_ : offset / static_cast<uint64_t>(m_lSize));
    }
    // The sample of the buffer holding the address (not referenced), null
    // outside the block.
    CMediaSample* SampleAt(const BYTE* address) const {
        const int32_t index = IndexOf(address);
        return index < 0 ? nullptr : samples_[static_cast<size_t>(index)];
    }
    // The sample of the buffer holding data's first byte when [data, data +
    // size) lies wholly inside the block (it may run on into the following
    // buffers), else null; not referenced. Asked for every delivered sample.
    CMediaSample* SampleHolding(const BYTE* data, uint32_t size) const {
        const int32_t index = size != 0 ? IndexOf(data) : -1;
        if (index < 0) {
            return nullptr;
        }
        // Compared as addresses, so a size running past the block is never
        // turned into a pointer.
        const uintptr_t left = reinterpret_cast<uintptr_t>(BlockEnd()) - reinterpret_cast<uintptr_t>(data);
        return static_cast<uintptr_t>(size) - 1 < left ? samples_[static_cast<size_t>(index)] : nullptr;
    }
    // The sample of a buffer number that IndexOf gave (not referenced).
    CMediaSample* SampleAtIndex(int32_t index) const { return samples_[static_cast<size_t>(index)]; }
    // Adds a received sample to the run: S_FALSE for an empty sample (not
    // referenced), E_INVALIDARG for a sample not of this block. A sample
    // that does not continue the run restarts it there (discontinuity).
    virtual HRESULT Append(IMediaSample* sample);
    // Drops n bytes (clamped to [0, pending]) from the front of the run.
    // Fails only when a needed wrap fails (decommit).
    virtual HRESULT Consume(int64_t n);
    // The run: its first byte, and its length in *size.
    virtual BYTE* GetData(int64_t* size) const;
    // Moves the run's tail to the block's start (see the contract).
    virtual HRESULT Wrap();
    // Drops the whole run.
    virtual void Flush();

    // Whether the buffer handed out next holds pending bytes: GetBuffer
    // would wait for the run itself.
    bool RunHoldsNextBuffer();
    // True once after the run was dropped to keep the buffers in order.
    bool TakeDiscontinuity();
    int64_t PendingCount() const { return pending_; }
    LONG BufferSize() const { return m_lSize; }
    LONG BufferCount() const { return m_lCount; }

protected:
    HRESULT Alloc() override;
    void Free() override;

private:
    void ReallyFreeBlock();
    int32_t FreeCountLocked() const { return freeCount_; }
    BYTE* BlockEnd() const { return base_ + static_cast<int64_t>(m_lCount) * m_lSize; }
    // Releases the run's reference on buffers [first, last).
    void ReleaseRange(int32_t first, int32_t last);
    // Drops the run and restarts it empty at address.
    void DropRun(BYTE* restartAt);

    BYTE* next_ = nullptr;                // data address of the buffer GetBuffer hands out next
    std::vector<CMediaSample*> samples_;  // by buffer number
    int64_t pending_ = 0;                 // bytes received and not yet consumed
    BYTE* read_ = nullptr;                // first pending byte
    int sizeShift_ = -1;                  // log2 of the buffer size, -1 when not a power of two
    BYTE* base_ = nullptr;                // data address of buffer 0; null without a block
    BYTE* block_ = nullptr;               // the memory itself
    // The free map: free samples by buffer number (a table, so releasing a
    // buffer allocates nothing).
    std::vector<CMediaSample*> free_;
    int32_t freeCount_ = 0;
    bool discontinuity_ = false;
};

}  // namespace DMX
