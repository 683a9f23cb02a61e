/*
 * Moves a byte stream from an upstream reader to a downstream queue on one worker thread.
 * PullThread::Pull takes its start and stop from the seeking object, reads aligned blocks into the
 * input pin's allocator and hands the wanted bytes to OutputPin::DeliverBytes, which cuts them
 * into stamped samples for a COutputQueue. The seeking object is shared state: the thread writes
 * the source length into it and reads the stop back on each pass. Pause builds the output side
 * before it starts the thread, while Stop and Reposition must free a blocked thread before they
 * wait for its answer.
 */
#include "tests/platform/passthrough/PassThroughFilter.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

namespace PassThrough {

namespace {

// Stands for "no stop" both in bytes and in time units. It must not be multiplied by UNITS, which
// would overflow; this is why StopTime exists beside StopByte.
constexpr LONGLONG kToTheEnd = std::numeric_limits<LONGLONG>::max();

enum Request : DWORD { kRun = 1, kPause = 2, kExit = 3 };

// A null subtype works as a wildcard in filter registration, so the record covers streams of
// whatever subtype.
const AMOVIESETUP_MEDIATYPE kStreamTypes[] = {{&MEDIATYPE_Stream, &MEDIASUBTYPE_NULL}};
const AMOVIESETUP_PIN kPins[] = {
    {const_cast<LPWSTR>(WSTR("In")), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kStreamTypes},
    {const_cast<LPWSTR>(WSTR("Out")), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kStreamTypes},
};
const AMOVIESETUP_FILTER kRegistration = {&CLSID_PassThroughFilter, WSTR("Pass Through Test Filter"),
                                          MERIT_DO_NOT_USE, 2, kPins};

}  // namespace

// IMediaSeeking in media time, one second per byte. Without an explicit
// stop the stream runs to the source's end, however far it grows.
class PassThroughFilter::Seeking : public CSourceSeeking {
public:
    // The seeking object locks seekLock_, not the filter's lock_. Stop and Reposition hold lock_
    // while they wait for the pull thread, and that thread calls SetLength and StopByte; with one
    // shared lock the two would wait for each other.
    explicit Seeking(PassThroughFilter* filter)
        : CSourceSeeking("Pass-through seeking", filter->GetOwner(), nullptr, &filter->seekLock_), filter_(filter) {
        m_rtDuration = 0;
        m_rtStop = 0;
    }

    // Called when the input connects and then from the pull thread on each pass, so duration and
    // default stop follow a growing source. An explicit stop stays where it was set. The product
    // fits in 64 bits up to about 922 billion bytes.
    void SetLength(LONGLONG bytes) {
        CAutoLock lock(m_pLock);
        m_rtDuration = bytes * UNITS;
        if (!explicitStop_) {
            m_rtStop = m_rtDuration;
        }
    }
    // Rounds down to a whole byte: a start of 25,000,000 is byte 2. A negative start counts as
    // byte 0.
    LONGLONG StartByte() {
        CAutoLock lock(m_pLock);
        return m_rtStart < 0 ? 0 : m_rtStart / UNITS;
    }
    LONGLONG StopByte() {
        CAutoLock lock(m_pLock);
        return explicitStop_ ? m_rtStop / UNITS : kToTheEnd;
    }
    REFERENCE_TIME StopTime() {
        CAutoLock lock(m_pLock);
        return explicitStop_ ? m_rtStop : kToTheEnd;
    }
    double Rate() {
        CAutoLock lock(m_pLock);
        return m_dRateSeeking;
    }

protected:
    // StartByte releases the seek lock before Reposition takes lock_ and waits for the pull
    // thread, which may need the seek lock to finish its pass.
    HRESULT ChangeStart() override { return filter_->Reposition(StartByte()); }
    HRESULT ChangeStop() override {
        CAutoLock lock(m_pLock);
        // A stop at or past the present duration counts as no stop, so a growing source is still
        // followed. With 100,000 bytes, a stop at byte 60,001 is explicit and one at byte 100,000
        // is not.
        explicitStop_ = m_rtStop < m_rtDuration;
        return S_OK;  // the pull thread reads the stop as it goes
    }
    HRESULT ChangeRate() override {
        CAutoLock lock(m_pLock);
        // The base class has stored the new rate before this call, so refusing it means
        // overwriting it. The rate goes back to 1.0, not to the one set before.
        if (m_dRateSeeking <= 0) {
            m_dRateSeeking = 1.0;
            return E_INVALIDARG;
        }
        return S_OK;
    }

private:
    PassThroughFilter* const filter_;
    bool explicitStop_ = false;
};

class PassThroughFilter::InputPin : public CBaseInputPin {
public:
    InputPin(PassThroughFilter* filter, HRESULT* result)
        : CBaseInputPin("Pass-through input", filter, &filter->lock_, result, WSTR("In")), filter_(filter) {}
    ~InputPin() override {
        if (reader_ != nullptr) {
            reader_->Release();
        }
    }

    // Pull only: nothing may push samples into this pin.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override {
        // CBaseInputPin would answer this interface itself, so the refusal has to come before the
        // call to the base.
        if (object != nullptr && IsEqualGUID(riid, IID_IMemInputPin)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return CBaseInputPin::NonDelegatingQueryInterface(riid, object);
    }

    HRESULT CheckMediaType(const CMediaType* mt) override {
        // The major type decides alone; the subtype is accepted as it comes and reaches downstream
        // through the output pin. S_FALSE is a refusal here, since the base classes accept a type
        // on S_OK alone.
        return IsEqualGUID(*mt->Type(), MEDIATYPE_Stream) ? S_OK : S_FALSE;
    }

    // Gets the reader that the whole connection depends on. The reference is kept in reader_ until
    // BreakConnect, another attempt or the destructor gives it up.
    HRESULT CheckConnect(IPin* pin) override {
        HRESULT hr = CBaseInputPin::CheckConnect(pin);
        if (FAILED(hr)) {
            return hr;
        }
        // An earlier attempt may have left its reader here, and the query below would overwrite
        // the pointer without releasing it.
        if (reader_ != nullptr) {
            reader_->Release();
            reader_ = nullptr;
        }
        hr = pin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader_));
        if (FAILED(hr)) {
            reader_ = nullptr;
            return VFW_E_NO_TRANSPORT;
        }
        return S_OK;
    }

    // Agrees the read buffers with the reader: ours are offered, the
    // reader may choose its own (it may need an alignment).
    HRESULT CompleteConnect(IPin* receivePin) override {
        HRESULT hr = CBaseInputPin::CompleteConnect(receivePin);
        if (FAILED(hr)) {
            return hr;
        }
        auto* offered = new (std::nothrow) CMemAllocator("Pass-through read buffers", nullptr, &hr);
        if (offered == nullptr) {
            return E_OUTOFMEMORY;
        }
        // The allocator starts with a count of zero, so it needs a reference before the reader
        // sees it. After the Release below, the reference in agreed keeps alive whichever
        // allocator was chosen.
        offered->AddRef();
        ALLOCATOR_PROPERTIES request{4, filter_->ReadSize(), 1, 0};
        IMemAllocator* agreed = nullptr;
        hr = reader_->RequestAllocator(offered, &request, &agreed);
        offered->Release();
        if (FAILED(hr)) {
            return hr;
        }
        ALLOCATOR_PROPERTIES props{};
        agreed->GetProperties(&props);
        // Pull rounds the buffer size down to the alignment, so a buffer must hold at least one
        // aligned block. With 256 bytes and an alignment of 512 it would still ask for 512 and
        // read past the buffer.
        if (props.cbBuffer < 1 || props.cbAlign < 1 || props.cbBuffer < props.cbAlign) {
            agreed->Release();
            return VFW_E_SIZENOTSET;
        }
        if (m_pAllocator != nullptr) {
            m_pAllocator->Release();
        }
        // The reference from RequestAllocator passes to the pin, so no AddRef is needed.
        m_pAllocator = agreed;
        LONGLONG total = 0, available = 0;
        // Publishes the length at once, so the duration can be asked for before streaming. A
        // reader that can't tell its length yet doesn't fail the connection.
        if (SUCCEEDED(reader_->Length(&total, &available))) {
            filter_->seeking_->SetLength(available);
        }
        return S_OK;
    }

    HRESULT BreakConnect() override {
        if (reader_ != nullptr) {
            reader_->Release();
            reader_ = nullptr;
        }
        return CBaseInputPin::BreakConnect();
    }

    HRESULT Active() override;
    HRESULT Inactive() override;

    IAsyncReader* Reader() const { return reader_; }
    IMemAllocator* Allocator() const { return m_pAllocator; }

private:
    PassThroughFilter* const filter_;
    IAsyncReader* reader_ = nullptr;
};

// The queue exists between Active and Inactive, hence the null checks in the calls that may come
// outside that time. DeliverBytes runs on the pull thread, which starts after Active and ends
// before Inactive, so queue_ doesn't change under it.
class PassThroughFilter::OutputPin : public CDynamicOutputPin {
public:
    OutputPin(PassThroughFilter* filter, HRESULT* result)
        : CDynamicOutputPin("Pass-through output", filter, &filter->lock_, result, WSTR("Out")), filter_(filter) {}
    ~OutputPin() override { queue_.reset(); }

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (object != nullptr && IsEqualGUID(riid, IID_IMediaSeeking)) {
            return filter_->seeking_->NonDelegatingQueryInterface(riid, object);
        }
        return CDynamicOutputPin::NonDelegatingQueryInterface(riid, object);
    }

    // The stream type of the input connection, passed on.
    HRESULT CheckMediaType(const CMediaType* mt) override {
        const PassThroughFilter::InputPin* input = filter_->input_.get();
        if (!input->IsConnected()) {
            return S_FALSE;
        }
        const CMediaType& in = input->CurrentMediaType();
        // Major type and subtype must both match the input's; the format block isn't compared.
        return (IsEqualGUID(*mt->Type(), *in.Type()) && IsEqualGUID(*mt->Subtype(), *in.Subtype())) ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0) {
            return E_INVALIDARG;
        }
        if (position > 0 || !filter_->input_->IsConnected()) {
            return VFW_S_NO_MORE_ITEMS;
        }
        return mt->Set(filter_->input_->CurrentMediaType());
    }

    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
        ALLOCATOR_PROPERTIES want{};
        // Treats the request as a lower bound: 3 buffers of 1,000 bytes with a read size of 4,096
        // become 8 of 4,096, while larger wishes are kept.
        want.cBuffers = std::max<LONG>(request->cBuffers, 8);
        want.cbBuffer = std::max<LONG>(request->cbBuffer, filter_->ReadSize());
        want.cbAlign = std::max<LONG>(request->cbAlign, 1);
        want.cbPrefix = request->cbPrefix;
        ALLOCATOR_PROPERTIES actual{};
        const HRESULT hr = allocator->SetProperties(&want, &actual);
        if (FAILED(hr)) {
            return hr;
        }
        // The allocator may grant other sizes than asked. A positive size is enough, because
        // DeliverBytes cuts its data to the sample it gets.
        return actual.cbBuffer > 0 && actual.cBuffers > 0 ? S_OK : E_FAIL;
    }

    HRESULT Active() override {
        HRESULT hr = CDynamicOutputPin::Active();
        if (FAILED(hr)) {
            return hr;
        }
        hr = S_OK;
        // The queue is told to use its own thread and to send samples in batches of one, so
        // Receive doesn't wait for the sink. A slow sink is felt through the allocator instead:
        // once its buffers are all out, GetDeliveryBuffer blocks.
        auto queue = std::unique_ptr<COutputQueue>(new (std::nothrow) COutputQueue(
            GetConnected(), &hr, FALSE, TRUE, 1, FALSE, 512, THREAD_PRIORITY_NORMAL));
        if (queue == nullptr) {
            return E_OUTOFMEMORY;
        }
        if (FAILED(hr)) {
            return hr;
        }
        queue_ = std::move(queue);
        return S_OK;
    }
    HRESULT Inactive() override {
        queue_.reset();  // waits for its worker; what is still queued is dropped
        return CDynamicOutputPin::Inactive();
    }

    // Copies bytes at a byte position into samples and queues them.
    HRESULT DeliverBytes(const BYTE* data, LONG length, LONGLONG position, bool discontinuity) {
        // Splits the data when it is larger than a sample: 10,000 bytes in samples of 4,096 go out
        // as 4,096, 4,096 and 1,808, each stamped from position plus done.
        LONG done = 0;
        while (done < length) {
            IMediaSample* sample = nullptr;
            // Blocks while all buffers are in use. Stop ends the wait by decommitting the
            // allocator, which makes this call fail.
            HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
            if (FAILED(hr)) {
                return hr;
            }
            const LONG n = std::min(length - done, sample->GetSize());
            BYTE* target = nullptr;
            sample->GetPointer(&target);
            std::memcpy(target, data + done, static_cast<size_t>(n));
            sample->SetActualDataLength(n);
            const LONGLONG first = position + done, last = position + done + n;
            REFERENCE_TIME start = first * UNITS, stop = last * UNITS;
            sample->SetTime(&start, &stop);
            LONGLONG mediaStart = first, mediaStop = last;
            sample->SetMediaTime(&mediaStart, &mediaStop);
            sample->SetSyncPoint(TRUE);
            // Only the first piece of a call carries the mark; the later ones join on to it.
            sample->SetDiscontinuity(discontinuity && done == 0 ? TRUE : FALSE);
            hr = queue_->Receive(sample);  // the queue takes the reference
            // Compared with S_OK and not tested with FAILED, because the queue answers S_FALSE
            // during a flush or once downstream wants no more, and copying has to end then too.
            if (hr != S_OK) {
                return hr;
            }
            done += n;
        }
        return S_OK;
    }
    // Sent through the queue, so it arrives after the samples already waiting there.
    void EndStream() {
        if (queue_ != nullptr) queue_->EOS();
    }
    void Segment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
        if (queue_ != nullptr) queue_->NewSegment(start, stop, rate);
    }
    HRESULT DeliverBeginFlush() override {
        // The queue drops what it holds and passes the flush on. The dropped samples return to the
        // allocator, which also wakes a pull thread waiting for a buffer.
        if (queue_ != nullptr) queue_->BeginFlush();
        return S_OK;
    }
    HRESULT DeliverEndFlush() override {
        if (queue_ != nullptr) queue_->EndFlush();
        return S_OK;
    }

private:
    PassThroughFilter* const filter_;
    std::unique_ptr<COutputQueue> queue_;
};

// The pull thread: reads the source from the start position in order and
// hands the bytes to the output pin, until the stop, the end of a source
// that no longer grows, or a request.
class PassThroughFilter::PullThread : public CAMThread {
public:
    explicit PullThread(PassThroughFilter* filter) : filter_(filter) {}

    // Returns once ThreadProc has taken the request, which is before the first read. S_OK
    // therefore says that the thread runs, not that reading works; read errors come later through
    // Fail.
    HRESULT Start() {
        CAutoLock lock(&m_AccessLock);
        if (!ThreadExists() && !Create()) {
            return E_FAIL;
        }
        return static_cast<HRESULT>(CallWorker(kRun));
    }
    // Pauses the thread; a flush of the reader cuts a read in progress short.
    HRESULT Hold() {
        CAutoLock lock(&m_AccessLock);
        if (!ThreadExists()) {
            return S_FALSE;
        }
        IAsyncReader* reader = filter_->input_->Reader();
        // The flush has to come before the request: the thread answers from GetRequest, which it
        // reaches only when Pull has returned. Ending the flush after the answer makes the reader
        // usable again for Resume.
        reader->BeginFlush();
        const HRESULT hr = static_cast<HRESULT>(CallWorker(kPause));
        reader->EndFlush();
        return hr;
    }
    HRESULT Resume() {
        CAutoLock lock(&m_AccessLock);
        return ThreadExists() ? static_cast<HRESULT>(CallWorker(kRun)) : S_FALSE;
    }
    void Finish() {
        CAutoLock lock(&m_AccessLock);
        if (!ThreadExists()) {
            return;
        }
        IAsyncReader* reader = filter_->input_->Reader();
        if (reader != nullptr) reader->BeginFlush();
        CallWorker(kExit);
        if (reader != nullptr) reader->EndFlush();
        // The thread answers kExit just before it returns, so Close waits for its real end. After
        // that the queue and the allocators can go.
        Close();
    }

protected:
    DWORD ThreadProc() override {
        for (;;) {
            switch (GetRequest()) {
                case kRun:
                    // The answer must come before Pull. Until Reply the request counts as pending,
                    // so Asked would be true and Pull would return at once, and the caller would
                    // wait all that time.
                    Reply(S_OK);
                    Pull();
                    break;
                case kPause:
                    // Nothing else to do: the pending request has already ended Pull, and the
                    // thread now waits for the next one.
                    Reply(S_OK);
                    break;
                case kExit:
                    Reply(S_OK);
                    return 0;
                default:
                    Reply(static_cast<DWORD>(E_UNEXPECTED));
                    break;
            }
        }
    }

private:
    // Looks without taking the request, which stays pending for GetRequest in ThreadProc.
    bool Asked() { return CheckRequest(nullptr) != FALSE; }

    // A growing source has nothing new yet: look again shortly.
    void WaitForGrowth() {
        for (int i = 0; i < 5 && !Asked(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void Fail(HRESULT hr) {
        // The event goes out before the end of stream, so the graph learns of the error before the
        // sink can report completion.
        filter_->NotifyEvent(EC_ERRORABORT, hr, 0);
        filter_->output_->EndStream();
    }

    void Pull() {
        IAsyncReader* reader = filter_->input_->Reader();
        IMemAllocator* allocator = filter_->input_->Allocator();
        Seeking* seeking = filter_->seeking_.get();
        ALLOCATOR_PROPERTIES props{};
        allocator->GetProperties(&props);
        const LONGLONG align = std::max<LONG>(props.cbAlign, 1);
        // Whole aligned blocks that fit in a buffer: 1,000 bytes with an alignment of 512 give
        // reads of 512.
        const LONGLONG size = std::max<LONGLONG>(props.cbBuffer / align * align, align);
        LONGLONG position = seeking->StartByte();
        bool discontinuity = true;
        while (!Asked()) {
            LONGLONG total = 0, available = 0;
            HRESULT hr = reader->Length(&total, &available);
            if (FAILED(hr)) {
                Fail(hr);
                return;
            }
            const bool growing = hr == VFW_S_ESTIMATED || total != available;
            seeking->SetLength(available);
            const LONGLONG stopByte = seeking->StopByte();
            // Without an explicit stop, StopByte is the largest value and the available length
            // wins. Both are read again on each pass, so growth or a new stop takes effect at the
            // next read.
            const LONGLONG stop = std::min(stopByte, available);
            if (position >= stop) {
                // Waits only if the source may still reach the stop. Once an explicit stop is
                // reached, the stream ends even if the source goes on growing.
                if (growing && position < stopByte) {
                    WaitForGrowth();
                    continue;
                }
                filter_->output_->EndStream();
                return;
            }
            // Reads start on the reader's alignment; the bytes in front of
            // the position are skipped.
            const LONGLONG readFrom = position / align * align;
            // The length is rounded up to the alignment too. With an alignment of 512, position
            // 1,000 reads from 512; near a stop of 4,700, a read from 4,608 has 92 bytes left and
            // asks for 512.
            const LONGLONG wanted = std::min(size, (stop - readFrom + align - 1) / align * align);
            IMediaSample* sample = nullptr;
            if (FAILED(allocator->GetBuffer(&sample, nullptr, nullptr, 0))) {
                return;  // decommitted: the filter is stopping
            }
            // The reader takes the byte range from the sample's times, so these choose what is
            // read.
            REFERENCE_TIME start = readFrom * UNITS, end = (readFrom + wanted) * UNITS;
            sample->SetTime(&start, &end);
            hr = reader->SyncReadAligned(sample);
            if (FAILED(hr)) {
                sample->Release();
                // Hold and Finish flush the reader before they post their request, so a read can
                // fail with VFW_E_WRONG_STATE while Asked is still false. Neither case is an error
                // of the source; the thread goes back to wait for the request.
                if (!Asked() && hr != VFW_E_WRONG_STATE) {
                    Fail(hr);  // a read the reader could not do
                }
                return;
            }
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            // A short read ends earlier than asked, and a rounded-up one may bring bytes past the
            // stop, which are cut off here.
            const LONGLONG usableEnd = std::min(readFrom + sample->GetActualDataLength(), stop);
            // A short read can end inside the bytes to be skipped: 100 bytes read from 512 end at
            // 612, before position 1,000.
            if (usableEnd <= position) {
                sample->Release();
                if (growing) {
                    WaitForGrowth();
                    continue;
                }
                filter_->output_->EndStream();  // the source ends before its reported length
                return;
            }
            // Reading 4,096 bytes from 512 for position 1,000 skips 488 and delivers 3,608. The
            // next position is 4,608, which is aligned, so later full reads skip nothing.
            hr = filter_->output_->DeliverBytes(data + (position - readFrom), static_cast<LONG>(usableEnd - position),
                                                position, discontinuity);
            sample->Release();
            if (hr != S_OK) {
                return;  // flushing, stopping or refused downstream: downstream reports its own errors
            }
            discontinuity = false;
            position = usableEnd;
        }
    }

    PassThroughFilter* const filter_;
};

HRESULT PassThroughFilter::InputPin::Active() {
    if (m_pAllocator == nullptr || reader_ == nullptr) {
        return VFW_E_NO_ALLOCATOR;
    }
    // Pull asks for buffers as soon as it runs, so the allocator must be committed before the
    // thread starts; a failed start undoes it.
    HRESULT hr = m_pAllocator->Commit();
    if (FAILED(hr)) {
        return hr;
    }
    hr = filter_->thread_->Start();
    if (FAILED(hr)) {
        m_pAllocator->Decommit();
    }
    return hr;
}

HRESULT PassThroughFilter::InputPin::Inactive() {
    // The thread has to end first, because the base class decommits the allocator it reads into.
    filter_->thread_->Finish();
    return CBaseInputPin::Inactive();
}

PassThroughFilter::PassThroughFilter(LPUNKNOWN outer, HRESULT* result)
    : CBaseFilter("Pass-through filter", outer, &lock_, CLSID_PassThroughFilter, result) {
    HRESULT hr = S_OK;
    seeking_ = std::make_unique<Seeking>(this);
    input_ = std::make_unique<InputPin>(this, &hr);
    output_ = std::make_unique<OutputPin>(this, &hr);
    thread_ = std::make_unique<PullThread>(this);
    // Both pins report into one hr, and only a failure is copied out, so a success here can't hide
    // an error the base class has put in result.
    if (FAILED(hr) && result != nullptr) {
        *result = hr;
    }
}

PassThroughFilter::~PassThroughFilter() {
    // The thread uses both pins and the seeking object, so it goes first. Left to member order,
    // seeking_ would be destroyed before it.
    thread_.reset();
    output_.reset();
    input_.reset();
    seeking_.reset();
}

// The object comes back with a reference count of zero, and the caller takes the first reference.
// An error in the constructor shows in result alone; the pointer is still returned.
CUnknown* WINAPI PassThroughFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* filter = new (std::nothrow) PassThroughFilter(outer, result);
    if (filter == nullptr && result != nullptr) {
        *result = E_OUTOFMEMORY;
    }
    return filter;
}

const AMOVIESETUP_FILTER* PassThroughFilter::Registration() { return &kRegistration; }

CBasePin* PassThroughFilter::GetPin(int n) {
    switch (n) {
        case 0:
            return input_.get();
        case 1:
            return output_.get();
        default:
            return nullptr;
    }
}

HRESULT STDMETHODCALLTYPE PassThroughFilter::Pause() {
    CAutoLock lock(&lock_);
    // Starts streaming only from the stopped state. Coming from running, the thread and the queue
    // carry on and just the state changes.
    if (m_State == State_Stopped && output_->IsConnected()) {
        HRESULT hr = output_->Active();
        if (FAILED(hr)) {
            return hr;
        }
        // Queued before the thread starts, so the segment comes ahead of the first sample.
        output_->Segment(seeking_->StartByte() * UNITS, seeking_->StopTime(), seeking_->Rate());
        if (input_->IsConnected()) {
            hr = input_->Active();
            if (FAILED(hr)) {
                // Takes the output side down again, so a failed start leaves the filter stopped
                // without a queue.
                output_->Inactive();
                return hr;
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PassThroughFilter::Stop() {
    CAutoLock lock(&lock_);
    if (m_State == State_Stopped) {
        return S_OK;
    }
    // A pull thread waiting for an output buffer wakes when the buffers go.
    if (output_->Allocator() != nullptr) {
        output_->Allocator()->Decommit();
    }
    if (input_->IsConnected()) {
        input_->Inactive();
    }
    if (output_->IsConnected()) {
        output_->Inactive();
    }
    m_State = State_Stopped;
    return S_OK;
}

HRESULT PassThroughFilter::Reposition(LONGLONG startByte) {
    CAutoLock lock(&lock_);
    if (m_State == State_Stopped || !input_->IsConnected() || !output_->IsConnected()) {
        return S_OK;  // the next start begins there
    }
    // The order matters. The flush frees a thread blocked on an output buffer, Hold waits until it
    // is idle, and only then does the flush end; ended earlier, old bytes could still follow it.
    // The segment is queued before Resume, and Pull then reads the new start from the seeking
    // object itself.
    output_->DeliverBeginFlush();
    thread_->Hold();
    output_->DeliverEndFlush();
    output_->Segment(startByte * UNITS, seeking_->StopTime(), seeking_->Rate());
    return thread_->Resume();
}

}  // namespace PassThrough
