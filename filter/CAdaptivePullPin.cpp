/*
 * Runs a worker thread that reads a byte range from an IAsyncReader in aligned blocks and hands
 * each sample to Receive. Positions travel as reference times, where one byte is UNITS. Connect
 * obtains the reader and allocator, Active starts or resumes the thread, and PauseThread,
 * StopThread and Seek steer it through state_ and worker requests. The control methods serialise
 * on m_AccessLock, while the range has its own lock because the worker reads it too. Each Pass
 * covers the range it found at its start, and its result says whether ReaderLoop goes round again.
 */
#include "filter/CAdaptivePullPin.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace DMX {

namespace {

constexpr int64_t kMaxTime = std::numeric_limits<int64_t>::max();

// Bytes of a reference time, rounded up.
int64_t BytesUp(REFERENCE_TIME time) { return time / UNITS + (time % UNITS > 0 ? 1 : 0); }

// With an alignment of 512, 1000 becomes 1024 and 1024 stays. Values within one alignment of the
// maximum are returned unchanged, as the addition could overflow.
int64_t RoundUp(int64_t value, int64_t alignment) {
    const int64_t rest = value % alignment;
    return rest == 0 || value > kMaxTime - alignment ? value : value + alignment - rest;
}

// Takes an optional lock for a scope.
class OptionalLock {
public:
    explicit OptionalLock(CCritSec* lock) : lock_(lock) {
        if (lock_ != nullptr) lock_->Lock();
    }
    ~OptionalLock() {
        if (lock_ != nullptr) lock_->Unlock();
    }
    OptionalLock(const OptionalLock&) = delete;
    OptionalLock& operator=(const OptionalLock&) = delete;

private:
    CCritSec* const lock_;
};

}  // namespace

CAdaptivePullPin::CAdaptivePullPin() = default;

CAdaptivePullPin::~CAdaptivePullPin() {
    // Derived classes stop the thread (it calls their overrides) before this.
    ReleaseAll();
}

// The worker uses both interfaces without a lock, so it must have ended before this runs. The
// pointers are nulled, so a repeated call does nothing.
void CAdaptivePullPin::ReleaseAll() {
    if (reader_ != nullptr) {
        reader_->Release();
        reader_ = nullptr;
    }
    if (allocator_ != nullptr) {
        allocator_->Release();
        allocator_ = nullptr;
    }
}

void CAdaptivePullPin::GetRange(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
    // Both ends are read under one lock, so the worker cannot combine the start of one Seek with
    // the stop of another.
    CAutoLock lock(&fieldsLock_);
    if (start != nullptr) *start = rangeStart_;
    if (stop != nullptr) *stop = rangeStop_;
}

HRESULT CAdaptivePullPin::Connect(IUnknown* pin, IMemAllocator* allocator, BOOL synchronous) {
    if (pin == nullptr) {
        return E_POINTER;
    }
    CAutoLock access(&m_AccessLock);
    if (reader_ != nullptr) {
        return VFW_E_ALREADY_CONNECTED;
    }
    HRESULT hr = pin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader_));
    if (FAILED(hr)) {
        reader_ = nullptr;
        return hr;
    }
    hr = DecideAllocator(allocator, nullptr);
    if (FAILED(hr)) {
        // Disconnect takes m_AccessLock again, which the same thread may do, and gives back the
        // reader already obtained.
        Disconnect();
        return hr;
    }
    LONGLONG total = 0, available = 0;
    hr = reader_->Length(&total, &available);
    if (FAILED(hr)) {
        Disconnect();
        return hr;
    }
    {
        CAutoLock lock(&fieldsLock_);
        rangeStart_ = 0;
        rangeStop_ = kMaxTime;
        synchronous_ = synchronous ? 1 : 0;
    }
    endReached_ = false;
    return S_OK;
}

HRESULT CAdaptivePullPin::DecideAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props) {
    // Without a request from the caller this asks for 3 buffers of 65536 bytes, alignment 1 and no
    // prefix.
    ALLOCATOR_PROPERTIES request = props != nullptr ? *props : ALLOCATOR_PROPERTIES{3, 65536, 1, 0};
    if (request.cbAlign == 0) {
        request.cbAlign = 1;  // no alignment asked for
    }
    IMemAllocator* actual = nullptr;
    const HRESULT hr = reader_->RequestAllocator(preferred, &request, &actual);
    if (FAILED(hr)) {
        return hr;
    }
    // The earlier allocator is let go only once the reader has supplied another; on failure it
    // stays in place.
    if (allocator_ != nullptr) {
        allocator_->Release();
    }
    allocator_ = actual;
    return S_OK;
}

HRESULT CAdaptivePullPin::Disconnect() {
    CAutoLock access(&m_AccessLock);
    // The thread ends before the interfaces it reads through are released.
    StopThread();
    ReleaseAll();
    return S_OK;
}

// An existing paused thread is reused; otherwise the allocator is committed first, because
// GetBuffer fails on one that is not. The worker replies before it starts reading, so a success
// here means the run was accepted, not that data has arrived.
HRESULT CAdaptivePullPin::Active() {
    CAutoLock access(&m_AccessLock);
    if (reader_ == nullptr || allocator_ == nullptr) {
        return E_UNEXPECTED;
    }
    if (!ThreadExists()) {
        const HRESULT hr = allocator_->Commit();
        if (FAILED(hr)) {
            return hr;
        }
        if (!Create()) {
            return E_FAIL;
        }
    }
    // Has to precede the request: a worker that still saw another state would take its first error
    // or flush for a halt.
    state_ = kRunning;
    // Every run starts a new pass over the range: the end of an earlier one
    // must not end it after its first buffer.
    endReached_ = false;
    return static_cast<HRESULT>(CallWorker(kRun));
}

// The worker survives a pause, waiting for its next request with the allocator still committed.
// Flushing the reader cuts short a read in progress, so the worker can get back to answer. If the
// flush cannot begin, the old state returns and reading goes on.
HRESULT CAdaptivePullPin::PauseThread() {
    CAutoLock access(&m_AccessLock);
    if (!ThreadExists()) {
        return E_UNEXPECTED;
    }
    // The state goes first, so that the read the flush cuts ends quietly.
    const uint32_t was = state_.exchange(kPaused);
    const HRESULT flushed = reader_->BeginFlush();
    if (FAILED(flushed)) {
        state_ = was;
        return flushed;
    }
    const HRESULT hr = static_cast<HRESULT>(CallWorker(kPause));
    reader_->EndFlush();
    return hr;
}

// The worker answers kExit only after leaving its loop, and Close then waits for the thread to
// end, so Decommit comes when no read can need a buffer. It must not be called on the worker
// itself, which could not answer its own request.
HRESULT CAdaptivePullPin::StopThread() {
    CAutoLock access(&m_AccessLock);
    if (!ThreadExists()) {
        return S_FALSE;
    }
    const uint32_t was = state_.exchange(kStopped);
    const HRESULT flushed = reader_->BeginFlush();
    if (FAILED(flushed)) {
        state_ = was;
        return flushed;
    }
    CallWorker(kExit);
    reader_->EndFlush();
    Close();
    allocator_->Decommit();
    return S_OK;
}

HRESULT CAdaptivePullPin::Seek(REFERENCE_TIME start, REFERENCE_TIME stop, bool restart) {
    endReached_ = false;
    // Without a restart, a pass under way keeps the range it read at its start; the new range
    // counts from the next pass.
    if (!restart) {
        {
            CAutoLock lock(&fieldsLock_);
            rangeStart_ = start;
            rangeStop_ = stop;
        }
        OnSeek();
        return S_OK;
    }
    // The filter's lock first, as Pause and Stop take it; the reader's own
    // locks only inside the calls below, never across the flushes (they
    // take the receive lock).
    OptionalLock outer(OuterLock());
    const bool running = ThreadExists() && state_ == kRunning;
    if (running) {
        // The flush starts before the pause, so that a Receive held up downstream can return and
        // let the worker answer the request.
        BeginFlush();
        PauseThread();
        EndFlush();
    }
    {
        CAutoLock lock(&fieldsLock_);
        rangeStart_ = start;
        rangeStop_ = stop;
    }
    // Cleared a second time because the worker may have reached its end between the first clearing
    // and the pause.
    endReached_ = false;
    OnSeek();
    // Only a pin that was running is started again; a paused or stopped one just keeps the new
    // range for its next run.
    return running ? Active() : S_OK;
}

DWORD CAdaptivePullPin::ThreadProc() {
    for (;;) {
        const DWORD request = GetRequest();
        if (request == kExit) {
            break;
        }
        // Run and pause are answered before the work, or the caller would wait for the whole read.
        // kExit is answered after the loop instead, so its caller knows that reading is over.
        Reply(S_OK);
        if (request == kRun) {
            try {
                ReaderLoop();
            } catch (...) {
                // A failure inside ends this run; the next request decides.
            }
        }
        ReleasePendingRequests();
    }
    Reply(S_OK);
    return 0;
}

// The flush makes the reader hand back requests still queued. They are collected without waiting,
// and each sample is released so its buffer returns to the allocator, until a null sample shows
// that none is left.
void CAdaptivePullPin::ReleasePendingRequests() {
    reader_->BeginFlush();
    for (;;) {
        IMediaSample* sample = nullptr;
        DWORD_PTR user = 0;
        reader_->WaitForNext(0, &sample, &user);
        if (sample == nullptr) {
            break;
        }
        sample->Release();
    }
    reader_->EndFlush();
}

void CAdaptivePullPin::ReaderLoop() {
    while (Pass()) {
    }
}

// Tells a deliberate stop from a real fault, so that errors caused by pausing, stopping or
// decommitting are not passed to OnError. The request is only looked at here; ThreadProc fetches
// it.
bool CAdaptivePullPin::Halting(HRESULT hr) {
    return state_ != kRunning || CheckRequest(nullptr) || hr == VFW_E_NOT_COMMITTED;
}

bool CAdaptivePullPin::SitOutFlush() {
    // The flusher may also be our own Seek, which pauses the thread before
    // it ends the flush: the halt is seen here and ends the wait.
    while (Flushing()) {
        if (Halting(S_OK)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !Halting(S_OK);
}

// An S_OK from EndOfStream finishes the run. With another result, reading goes on only if a Seek
// cleared endReached_ during that call.
bool CAdaptivePullPin::EndPass() {
    endReached_ = true;
    if (EndOfStream() == S_OK) {
        return false;
    }
    // Another pass only over a range a Seek has set meanwhile.
    return !endReached_;
}

// For example, bytes 1000 to 5000 with alignment 512 and buffers of 4096 become the range 512 to
// 5120, read as 512 to 4608 and then 4608 to 5120. True asks for another pass; halts and reported
// errors return false without EndOfStream.
bool CAdaptivePullPin::Pass() {
    if (CheckRequest(nullptr)) {
        return false;
    }
    REFERENCE_TIME start = 0, stop = 0;
    GetRange(&start, &stop);
    if (stop <= start) {
        return EndPass();
    }
    ALLOCATOR_PROPERTIES props{};
    allocator_->GetProperties(&props);
    // Without a positive size the position would never advance.
    if (props.cbBuffer <= 0) {
        OnError(VFW_E_SIZENOTSET);
        return false;
    }
    const int64_t alignment = std::max<LONG>(props.cbAlign, 1);
    const int64_t size = props.cbBuffer;
    const int64_t startByte = std::max<int64_t>(start / UNITS, 0);
    const int64_t alignedStart = startByte - startByte % alignment;
    const int64_t rangeEnd = RoundUp(BytesUp(stop), alignment);
    LONGLONG total = 0, available = 0;
    if (FAILED(reader_->Length(&total, &available))) {
        return EndPass();
    }
    int64_t position = alignedStart;
    bool first = true;
    // When KeepReading says no, the pass still finishes through EndPass, as it does at the end of
    // the data.
    while (KeepReading()) {
        HRESULT hr = reader_->Length(&total, &available);
        if (FAILED(hr)) {
            if (!Halting(hr)) OnError(hr);
            return false;
        }
        // The length is asked again for every block. While the source grows, only the range limits
        // the pass; once total and available agree and the length is exact, the total does as
        // well.
        const bool growing = hr == VFW_S_ESTIMATED || total != available;
        const int64_t end = growing ? rangeEnd : std::min(rangeEnd, RoundUp(total, alignment));
        if (position >= end) {
            break;
        }
        if (CheckRequest(nullptr)) {
            return false;
        }
        const int64_t want = std::min(size, end - position);
        if (growing && available < position + want) {
            // Not all there yet: read it once it is, or end once growth stops.
            std::this_thread::sleep_for(std::chrono::milliseconds(kGrowthWaitMs));
            continue;
        }
        IMediaSample* sample = nullptr;
        hr = allocator_->GetBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr)) {
            if (!Halting(hr)) OnError(hr);
            return false;
        }
        // SyncReadAligned takes the file position from the sample's times, so these are absolute.
        // After the read they are replaced by times relative to the aligned start: in the example
        // above the second block goes from 4608 to 4096.
        REFERENCE_TIME sampleStart = position * UNITS, sampleStop = (position + want) * UNITS;
        sample->SetTime(&sampleStart, &sampleStop);
        position += want;
        hr = reader_->SyncReadAligned(sample);
        if (hr == VFW_E_SAMPLE_REJECTED_EOS) {
            hr = S_FALSE;
        }
        if (FAILED(hr)) {
            sample->Release();
            if (Halting(hr)) return false;
            return EndPass();  // the bytes read so far end the pass
        }
        const LONG got = sample->GetActualDataLength();
        // The end is rounded up, so the last read may ask for more than exists. With 4900 bytes in
        // total, the block at 4608 asks for 512 and gets 292, which marks the end; the block is
        // still delivered.
        if (hr == S_FALSE || got < want) {
            endReached_ = true;
        }
        REFERENCE_TIME relativeStart = sampleStart - alignedStart * UNITS;
        REFERENCE_TIME relativeStop = relativeStart + LONGLONG{got} * UNITS;
        sample->SetTime(&relativeStart, &relativeStop);
        sample->SetDiscontinuity(first ? TRUE : FALSE);
        first = false;
        try {
            // Receive also gets the absolute start and the range's unaligned start, from which the
            // bytes read only for alignment follow: 488 in the example.
            hr = Receive(sample, sampleStart, start);
        } catch (...) {
            hr = E_UNEXPECTED;
        }
        sample->Release();
        if (hr == kFlushing) {
            if (!SitOutFlush()) return false;
            first = true;  // what came before the flush was dropped
            // The position has already moved on, so the block refused during the flush is not read
            // again.
            continue;
        }
        if (hr == S_FALSE) {
            return false;
        }
        if (FAILED(hr)) {
            if (!Halting(hr)) OnError(hr);
            return false;
        }
        if (endReached_) {
            break;
        }
    }
    return EndPass();
}

}  // namespace DMX
