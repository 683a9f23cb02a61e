/*
 * Turns pulled buffers into one contiguous run and feeds it to the parse stage. Receive appends,
 * works out the stream position of the run's first byte, and calls Parse, which consumes what the
 * stage took; the unparsed tail stays in front of the next buffer. A discontinuity is remembered
 * until a stage call has carried it. SetAllocator must come before Receive, and EndOfInput closes
 * a pass by handing over the tail.
 */
#include "filter/ReceivePath.h"

#include <algorithm>

namespace DMX {

void ReceivePath::SetAllocator(CSequentialAllocator* allocator) {
    allocator_ = allocator;
    head_ = 0;
    discontinuity_ = false;
}

// With the range at 1000 and the head at 812, 188 bytes are skipped; if just 100 are pending, all
// 100 are. Past the range start the result is 0.
int64_t ReceivePath::Skip(int64_t pending) const { return std::clamp<int64_t>(rangeStart_ - head_, 0, pending); }

HRESULT ReceivePath::Receive(IMediaSample* sample, REFERENCE_TIME sampleStart, REFERENCE_TIME rangeStart,
                             bool endReached) {
    if (allocator_ == nullptr) {
        return E_UNEXPECTED;
    }
    if (sample == nullptr) {
        return E_POINTER;
    }
    const int64_t received = std::max<LONG>(sample->GetActualDataLength(), 0);
    const bool startsPass = sample->IsDiscontinuity() == S_OK;
    const HRESULT appended = allocator_->Append(sample);
    if (FAILED(appended)) {
        return appended;
    }
    if (startsPass || allocator_->TakeDiscontinuity()) {
        discontinuity_ = true;
    }
    int64_t pending = 0;
    BYTE* data = allocator_->GetData(&pending);
    if (startsPass && pending > received) {
        // Bytes of an earlier pass never belong before a new one.
        HRESULT hr = allocator_->Consume(pending - received);
        if (FAILED(hr)) return hr;
        data = allocator_->GetData(&pending);
    }
    if (appended == S_OK) {
        // A buffer of 1000 bytes read at 5000 with 1300 now pending puts the head at 4700, as 300
        // bytes were carried over.
        head_ = sampleStart / UNITS + received - pending;
    }
    rangeStart_ = rangeStart / UNITS;
    const int64_t carry = pending - Skip(pending);
    if (carry >= kMinimumParse || (carry > 0 && endReached)) {
        const HRESULT hr = Parse(data, pending);
        if (FAILED(hr)) return hr;
    }
    if (allocator_->RunHoldsNextBuffer()) {
        // The stage keeps every buffer: the next read would wait for the
        // run itself. Drop it rather than hang.
        head_ += pending;
        allocator_->GetData(&pending);
        const HRESULT hr = allocator_->Consume(pending);
        discontinuity_ = true;
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT ReceivePath::Parse(BYTE* data, int64_t pending) {
    const int64_t skip = Skip(pending);
    int64_t consumed = pending - skip;
    if (stage_ != nullptr) {
        const HRESULT hr = stage_->Parse(head_ + skip, data + skip, &consumed, discontinuity_);
        discontinuity_ = false;
        if (FAILED(hr)) {
            return hr;
        }
        // Keeps a stage's count from consuming beyond the run.
        consumed = std::clamp<int64_t>(consumed, 0, pending - skip);
    }
    head_ += skip + consumed;
    const HRESULT hr = allocator_->Consume(skip + consumed);
    if (allocator_->TakeDiscontinuity()) {
        discontinuity_ = true;
    }
    return hr;
}

HRESULT ReceivePath::EndOfInput() {
    if (allocator_ == nullptr) {
        return S_OK;
    }
    int64_t pending = 0;
    BYTE* data = allocator_->GetData(&pending);
    const int64_t skip = Skip(pending);
    HRESULT hr = S_OK;
    if (stage_ != nullptr) {
        hr = stage_->EndOfInput(head_ + skip, data + skip, pending - skip, discontinuity_);
    }
    discontinuity_ = false;
    head_ += pending;
    // The run is dropped even when the stage failed; its result is still returned.
    allocator_->Flush();
    return hr;
}

void ReceivePath::Flush() {
    if (allocator_ != nullptr) {
        allocator_->Flush();
    }
    // The bytes dropped leave a gap before whatever comes next.
    discontinuity_ = true;
}

}  // namespace DMX
