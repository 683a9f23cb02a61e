#pragma once
// An output pin's allocator whose samples own no memory: each sample views a
// delivered range inside the input buffers and holds a reference on the input
// sample of the buffer where the range starts, so that buffer is not refilled
// while the sample is held downstream.
//
// GetSubSample runs on the parsing thread; samples come back (ReleaseBuffer)
// on whatever thread drops their last reference, and are reused in the order
// they came back. Each outstanding sample holds a reference on the allocator.
// Returned samples go onto a lock-free stack; the parsing thread takes the
// whole stack at once when its own reuse list runs dry, so neither side
// locks per sample. Reserve makes up front the samples a pin keeps out at
// most in direct delivery, so steady-state delivery allocates nothing.
// Inside a burst (BeginBurst .. EndBurst, the parsing thread, while the
// receive path holds the burst's input buffers) the references a sample
// takes on its input buffer and on the allocator come from blocks taken in
// one count update each: the parsing thread then seldom writes the counts
// that the releasing thread writes per sample.

#include <atomic>
#include <cstdint>

#include "filter/DeliveryRecord.h"
#include "filter/InputBufferLookup.h"
#include "platform/DShow.h"

namespace DMX {

class CSubAllocator final : public CBaseAllocator {
public:
    // input: the input allocator's buffers (not owned; outlives the pin's use).
    CSubAllocator(const char* name, LPUNKNOWN outer, HRESULT* result, InputBufferLookup* input);
    ~CSubAllocator() override;

    // A sample over [data, data + size) with one reference, or null when the
    // range is not wholly inside the input buffers, is empty or too large,
    // or no sample can be made.
    CMediaSample* GetSubSample(const uint8_t* data, uint32_t size);

    // A sample's last reference went: its input buffer is released and the
    // sample waits for reuse.
    HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* buffer) override;

    // Sets the sample's times from the record: start (start, start + 1) and
    // sync point when the record has a start; media time the byte position,
    // or with usePtsAsMediaTime the record's 90 kHz time (none without one).
    static void Stamp(CMediaSample* sample, const DeliveryRecord& record, bool usePtsAsMediaTime) {
        if (usePtsAsMediaTime) {
            LONGLONG media = record.mediaTime;
            sample->SetMediaTime(media != DeliveryRecord::kNone ? &media : nullptr,
                                 media != DeliveryRecord::kNone ? &media : nullptr);
        } else {
            LONGLONG position = record.position;
            sample->SetMediaTime(&position, &position);
        }
        if (record.HasStart()) {
            REFERENCE_TIME start = record.start;
            REFERENCE_TIME stop = record.start + 1;
            sample->SetTime(&start, &stop);
            sample->SetSyncPoint(TRUE);
        } else {
            sample->SetTime(nullptr, nullptr);
            sample->SetSyncPoint(FALSE);
        }
    }

    // A burst begins: references are taken in blocks. EndBurst gives back
    // what is left of the blocks (no sample loses its own). Both on the
    // parsing thread, or while no delivery runs.
    void BeginBurst() { inBurst_ = true; }
    void EndBurst();
    static constexpr LONG kReferenceBlock = 64;

    // Makes samples until count exist (made before count too), so that
    // delivery need not make them one by one as its peak grows. While no
    // delivery runs. E_OUTOFMEMORY when one cannot be made.
    HRESULT Reserve(int count);

    // Samples waiting for reuse (counted through the lists), and samples
    // made. From the parsing thread while no sample is being returned, or
    // while no delivery runs.
    int RecycledCount();
    int CreatedCount() const { return createdCount_; }

protected:
    void Free() override {}

private:
    class SubSample;

    // The returned samples into the parsing thread's list, when it is empty.
    void GatherReturned();
    SubSample* TakeRecycled();
    SubSample* MakeSample();
    void ReturnHolderReferences();

    InputBufferLookup* const input_;
    // Linked through the samples themselves (no allocation). Newest first,
    // pushed from any thread.
    std::atomic<SubSample*> returned_{nullptr};
    // Oldest first, the parsing thread's own.
    SubSample* reuse_ = nullptr;
    int createdCount_ = 0;
    // The parsing thread's burst: references taken and not yet handed out.
    bool inBurst_ = false;
    CMediaSample* blockHolder_ = nullptr;
    LONG holderReferences_ = 0;
    LONG ownReferences_ = 0;
};

}  // namespace DMX
