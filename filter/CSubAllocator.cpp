#include "filter/CSubAllocator.h"

#include <limits>
#include <new>

namespace DMX {

// A media sample that remembers the input sample it holds.
class CSubAllocator::SubSample : public CMediaSample {
public:
    SubSample(CSubAllocator* allocator, HRESULT* result) : CMediaSample("Sub sample", allocator, result) {}

    // The first reference of a sample nobody else holds (new, or back
    // from its last user): a plain store rather than a locked increment.
    void Claim() { m_cRef.store(1, std::memory_order_relaxed); }

    CMediaSample* input = nullptr;
    SubSample* nextRecycled = nullptr;
};

CSubAllocator::CSubAllocator(const char* name, LPUNKNOWN outer, HRESULT* result, InputBufferLookup* input)
    // No waiting: samples are never handed out from the free list, so a
    // GetBuffer caller must not wait for one.
    : CBaseAllocator(name, outer, result, FALSE, FALSE), input_(input) {}

CSubAllocator::~CSubAllocator() {
    ReturnHolderReferences();
    for (SubSample* list : {reuse_, returned_.exchange(nullptr)}) {
        while (SubSample* sample = list) {
            list = sample->nextRecycled;
            delete sample;
        }
    }
    reuse_ = nullptr;
}

void CSubAllocator::GatherReturned() {
    if (reuse_ != nullptr) {
        return;
    }
    // The whole stack at once, turned oldest first.
    SubSample* list = returned_.exchange(nullptr, std::memory_order_acquire);
    while (list != nullptr) {
        SubSample* next = list->nextRecycled;
        list->nextRecycled = reuse_;
        reuse_ = list;
        list = next;
    }
}

CSubAllocator::SubSample* CSubAllocator::TakeRecycled() {
    GatherReturned();
    SubSample* sample = reuse_;
    if (sample != nullptr) {
        reuse_ = sample->nextRecycled;
        sample->nextRecycled = nullptr;
    }
    return sample;
}

CSubAllocator::SubSample* CSubAllocator::MakeSample() {
    HRESULT hr = S_OK;
    auto* sample = new (std::nothrow) SubSample(this, &hr);
    if (sample != nullptr) {
        ++createdCount_;
    }
    return sample;
}

HRESULT CSubAllocator::Reserve(int count) {
    // Behind the samples already waiting.
    GatherReturned();
    SubSample* last = reuse_;
    while (last != nullptr && last->nextRecycled != nullptr) {
        last = last->nextRecycled;
    }
    while (createdCount_ < count) {
        SubSample* sample = MakeSample();
        if (sample == nullptr) {
            return E_OUTOFMEMORY;
        }
        (last != nullptr ? last->nextRecycled : reuse_) = sample;
        last = sample;
    }
    return S_OK;
}

CMediaSample* CSubAllocator::GetSubSample(const uint8_t* data, uint32_t size) {
    if (input_ == nullptr || data == nullptr || size == 0 ||
        size > static_cast<uint32_t>(std::numeric_limits<LONG>::max())) {
        return nullptr;
    }
    CMediaSample* holder = input_->SampleHolding(data, size);
    if (holder == nullptr) {
        return nullptr;
    }
    SubSample* sample = TakeRecycled();
    if (sample == nullptr) {
        sample = MakeSample();
        if (sample == nullptr) {
            return nullptr;
        }
    }
    // Read-only downstream: the view is handed out as writable memory only
    // because the sample interface has no const form.
    sample->SetPointer(const_cast<uint8_t*>(data), static_cast<LONG>(size));
    sample->input = holder;
    sample->Claim();
    // Each outstanding sample holds its input buffer and keeps this
    // allocator (never aggregated) alive through its own count.
    if (!inBurst_) {
        holder->AddRef();
        NonDelegatingAddRef();
        return sample;
    }
    if (holder != blockHolder_) {
        ReturnHolderReferences();
        blockHolder_ = holder;
    }
    if (holderReferences_ == 0) {
        holder->AddRefs(kReferenceBlock);
        holderReferences_ = kReferenceBlock;
    }
    --holderReferences_;
    if (ownReferences_ == 0) {
        NonDelegatingAddRefs(kReferenceBlock);
        ownReferences_ = kReferenceBlock;
    }
    --ownReferences_;
    return sample;
}

void CSubAllocator::ReturnHolderReferences() {
    if (blockHolder_ != nullptr) {
        blockHolder_->ReleaseRefs(holderReferences_);
    }
    blockHolder_ = nullptr;
    holderReferences_ = 0;
}

void CSubAllocator::EndBurst() {
    inBurst_ = false;
    ReturnHolderReferences();
    const LONG own = ownReferences_;
    ownReferences_ = 0;
    // The caller holds the allocator, so this never deletes it.
    NonDelegatingReleases(static_cast<ULONG>(own));
}

HRESULT STDMETHODCALLTYPE CSubAllocator::ReleaseBuffer(IMediaSample* buffer) {
    if (buffer == nullptr) {
        return E_POINTER;
    }
    auto* sample = static_cast<SubSample*>(static_cast<CMediaSample*>(buffer));
    CMediaSample* holder = sample->input;
    sample->input = nullptr;
    if (holder != nullptr) {
        holder->Release();
    }
    SubSample* head = returned_.load(std::memory_order_relaxed);
    do {
        sample->nextRecycled = head;
    } while (!returned_.compare_exchange_weak(head, sample, std::memory_order_release, std::memory_order_relaxed));
    // The sample's reference on the allocator; this may delete it.
    NonDelegatingRelease();
    return S_OK;
}

int CSubAllocator::RecycledCount() {
    int count = 0;
    for (SubSample* list : {reuse_, returned_.load(std::memory_order_acquire)}) {
        for (; list != nullptr; list = list->nextRecycled) {
            ++count;
        }
    }
    return count;
}


}  // namespace DMX
