/*
 * Builds the block, the samples and the free list once in the constructor, so the inherited
 * allocator code only moves samples on and off that list. GetBuffer needs a prior Commit, and
 * committing or decommitting leaves the memory alone.
 */
#pragma once
// A stand-in for the input allocator: one contiguous block cut into equal
// buffers, handed out in order like the reader takes them, and the lookup a
// sub-allocator asks which buffer holds a range.

#include <cstdint>
#include <vector>

#include "filter/InputBufferLookup.h"
#include "platform/DShow.h"

namespace DMX::test {

class TestInputBuffers : public CBaseAllocator, public InputBufferLookup {
public:
    TestInputBuffers(int count, int size) : CBaseAllocator("Test input buffers", nullptr, &hr_), size_(size) {
        // Sized once before the samples exist, because each keeps a raw pointer into it; a later
        // resize could leave them dangling.
        block_.resize(static_cast<size_t>(count) * static_cast<size_t>(size));
        for (int i = 0; i < count; ++i) {
            samples_.push_back(new CMediaSample("Test input sample", this, &hr_, Buffer(i), size));
        }
        // Add puts a sample at the head, so count 3 adds 2, 1, 0 and GetBuffer yields 0, 1, 2.
        for (int i = count - 1; i >= 0; --i) {
            m_lFree.Add(samples_[static_cast<size_t>(i)]);
        }
        // GetFreeCount computes m_lCount - m_lAllocated plus the list length, so equal values
        // leave just the list length.
        m_lAllocated = count;
        m_lCount = count;
        m_lSize = size;
        m_lAlignment = 1;
    }
    ~TestInputBuffers() override {
        for (CMediaSample* sample : samples_) {
            delete sample;
        }
    }

    uint8_t* Buffer(int i) { return block_.data() + static_cast<size_t>(i) * static_cast<size_t>(size_); }
    uint8_t* Begin() { return block_.data(); }
    uint8_t* End() { return block_.data() + block_.size(); }
    CMediaSample* Sample(int i) { return samples_[static_cast<size_t>(i)]; }

    // Takes every buffer, as the reader does before the data is parsed.
    std::vector<IMediaSample*> TakeAll() {
        std::vector<IMediaSample*> taken;
        for (size_t i = 0; i < samples_.size(); ++i) {
            IMediaSample* sample = nullptr;
            // Each sample arrives with a reference that the caller must release to return it to
            // the free list.
            if (GetBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT) == S_OK) {
                taken.push_back(sample);
            }
        }
        return taken;
    }
    LONG FreeCount() {
        LONG count = 0;
        GetFreeCount(&count);
        return count;
    }
    bool IsFree(int i) {
        CAutoLock lock(this);
        for (CMediaSample* s = m_lFree.Head(); s != nullptr; s = CSampleList::Next(s)) {
            if (s == Sample(i)) {
                return true;
            }
        }
        return false;
    }

    CMediaSample* SampleHolding(const uint8_t* data, uint32_t size) override {
        // Comparing size with the bytes left avoids forming a pointer past the block.
        if (data < Begin() || data >= End() || size > static_cast<size_t>(End() - data)) {
            return nullptr;
        }
        // The first byte decides: with buffers of 100, offset 250 gives sample 2, even if the
        // range runs into sample 3.
        return Sample(static_cast<int>((data - Begin()) / size_));
    }

protected:
    void Free() override {}
    HRESULT Alloc() override { return S_OK; }

private:
    HRESULT hr_ = S_OK;
    int size_;
    std::vector<uint8_t> block_;
    std::vector<CMediaSample*> samples_;
};

}  // namespace DMX::test
