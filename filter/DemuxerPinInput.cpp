/*
 * Connects to a source that is read through IAsyncReader and feeds its samples to the filter.
 * CheckConnect creates a sequential allocator for the connection and offers it to the nested pull
 * pin, whose overrides lead back into this pin for samples, end of stream, flushes and seeks.
 * Samples and end of stream are handled under the filter's receive lock, and flushes take the
 * pin's lock before it; that order must be kept. Active starts the pull thread and Inactive stops
 * it.
 */
#include "filter/DemuxerPinInput.h"

#include <limits>
#include <new>

#include "filter/DemuxerFilter.h"

namespace DMX {

namespace {

PLATFORM_DEFINE_GUID(kSubtypeE436EB8E, "{E436EB8E-524F-11CE-9F53-0020AF0BA770}");
PLATFORM_DEFINE_GUID(kSubtype138AA9A4, "{138AA9A4-1EE2-4C5B-988E-19ABFDBC8A11}");
PLATFORM_DEFINE_GUID(kSubtypeF4AEB342, "{F4AEB342-0329-4FDD-A8FD-4AFF4926C978}");

// Entries 13 and 14 repeat entries 4 and 3: hosts and the registration see the same list.
const AMOVIESETUP_MEDIATYPE kInputTypes[DemuxerPinInput::kMediaTypeCount] = {
    {&GUID_NULL, &GUID_NULL},
    {&MEDIATYPE_Stream, &GUID_NULL},
    {&MEDIATYPE_Stream, &kSubtypeE436EB8E},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_TRANSPORT},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_PROGRAM},
    {&MEDIATYPE_MPEG1SystemStream, &GUID_NULL},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1System},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1Packet},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1Payload},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1VideoCD},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1Video},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1Audio},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1AudioPayload},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_PROGRAM},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_TRANSPORT},
    {&MEDIATYPE_Stream, &kSubtype138AA9A4},
    {&MEDIATYPE_Stream, &kSubtypeF4AEB342},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_AUDIO},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_VIDEO},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_DOLBY_AC3},
};

}  // namespace

const AMOVIESETUP_MEDIATYPE* DemuxerPinInput::MediaTypes() { return kInputTypes; }

// The pin shares the filter's own lock as m_pLock, so a flush here locks the filter as a whole;
// OuterLock hands the same lock to the pull pin.
DemuxerPinInput::DemuxerPinInput(DemuxerFilter* filter, HRESULT* result)
    : CBaseInputPin("Demultiplexer input", filter, filter->FilterLock(), result, WSTR("Input")),
      filter_(filter),
      puller_(this) {}

DemuxerPinInput::~DemuxerPinInput() {
    // Ends the pull thread before the allocator it fills is flushed.
    puller_.Disconnect();
    // A run still held would keep the allocator's decommit from completing.
    if (sequential_ != nullptr) sequential_->Flush();
    sequential_ = nullptr;
}

HRESULT STDMETHODCALLTYPE DemuxerPinInput::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object != nullptr && IsEqualGUID(riid, IID_IMemInputPin)) {
        *object = nullptr;
        // Sources that push samples ask for IMemInputPin, which the base class would offer.
        // Refusing it leaves pulling as the only way in.
        return E_NOINTERFACE;
    }
    return CBaseInputPin::NonDelegatingQueryInterface(riid, object);
}

// Both GUIDs must match one entry exactly. GUID_NULL is no wildcard: a stream type with an
// unlisted subtype is refused although the pair of MEDIATYPE_Stream and GUID_NULL is in the table.
HRESULT DemuxerPinInput::CheckMediaType(const CMediaType* mt) {
    if (mt == nullptr) return E_POINTER;
    for (const AMOVIESETUP_MEDIATYPE& entry : kInputTypes) {
        if (IsEqualGUID(*mt->Type(), *entry.clsMajorType) && IsEqualGUID(*mt->Subtype(), *entry.clsMinorType)) {
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT DemuxerPinInput::GetMediaType(int position, CMediaType* mt) {
    if (mt == nullptr) return E_POINTER;
    if (position < 0) return E_INVALIDARG;
    // A success code, which ends an enumeration normally instead of failing it.
    if (position >= static_cast<int>(kMediaTypeCount)) return VFW_S_NO_MORE_ITEMS;
    mt->InitMediaType();
    mt->SetType(kInputTypes[position].clsMajorType);
    mt->SetSubtype(kInputTypes[position].clsMinorType);
    return S_OK;
}

HRESULT DemuxerPinInput::CheckConnect(IPin* pin) {
    HRESULT hr = CBaseInputPin::CheckConnect(pin);
    if (FAILED(hr)) return hr;
    HRESULT created = S_OK;
    auto* allocator = new (std::nothrow) CSequentialAllocator(nullptr, &created);
    if (allocator == nullptr) return E_OUTOFMEMORY;
    if (FAILED(created)) {
        delete allocator;
        return created;
    }
    // This reference belongs to m_pAllocator. An allocator left from an earlier attempt gives up
    // its reference before the pointer is replaced.
    allocator->AddRef();
    if (m_pAllocator != nullptr) m_pAllocator->Release();
    m_pAllocator = allocator;
    sequential_ = allocator;
    // The reader must agree to this allocator: DecideAllocator fails the connection if another one
    // is chosen.
    return puller_.Connect(pin, allocator, TRUE);
}

HRESULT DemuxerPinInput::CompleteConnect(IPin* receivePin) {
    const HRESULT hr = CBaseInputPin::CompleteConnect(receivePin);
    if (FAILED(hr)) return hr;
    // A failure here fails the connection, and the base class then undoes it.
    return filter_->OnConnect(receivePin);
}

HRESULT DemuxerPinInput::BreakConnect() {
    // The filter is told first, while the reader and the allocator are still in place.
    filter_->OnDisconnect();
    puller_.Disconnect();
    sequential_ = nullptr;
    return CBaseInputPin::BreakConnect();
}

HRESULT DemuxerPinInput::Active() {
    // Set before the thread starts: it may reach the end of the stream at once, and CheckStreaming
    // would refuse that call while the flag is false.
    active_ = true;
    // May move the pull reader back to the last start.
    if (NavManager* navigation = filter_->Navigation()) {
        navigation->Activate();
    }
    const HRESULT hr = puller_.Active();
    if (FAILED(hr)) {
        active_ = false;
        return hr;
    }
    return CBaseInputPin::Active();
}

HRESULT DemuxerPinInput::Inactive() {
    active_ = false;
    // The base class decommits the allocator, which frees a thread waiting for a buffer. Stopping
    // the thread before that could wait forever.
    const HRESULT hr = CBaseInputPin::Inactive();
    if (FAILED(hr)) return hr;
    puller_.StopThread();
    return S_OK;
}

HRESULT DemuxerPinInput::CheckStreaming() {
    if (!active_) return VFW_E_WRONG_STATE;
    // S_FALSE is a success code, so callers must compare with S_OK and not use FAILED.
    if (m_bFlushing) return S_FALSE;
    if (m_bRunTimeError) return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DemuxerPinInput::EndOfStream() {
    // Waits for a sample in progress, so the end cannot overtake the data before it.
    CAutoLock receive(filter_->ReceiveLock());
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    return filter_->OnEndOfStream();
}

HRESULT STDMETHODCALLTYPE DemuxerPinInput::BeginFlush() {
    CAutoLock lock(m_pLock);
    // Sets m_bFlushing before the receive lock is awaited, so further samples are turned away, and
    // OnBeginFlush can run while a receive is still going on.
    CBaseInputPin::BeginFlush();
    filter_->OnBeginFlush();
    // Returns only once a receive in progress has finished.
    CAutoLock receive(filter_->ReceiveLock());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DemuxerPinInput::EndFlush() {
    CAutoLock lock(m_pLock);
    CAutoLock receive(filter_->ReceiveLock());
    // The filter finishes while m_bFlushing is still set. The base class clears it afterwards, and
    // the receive lock keeps samples out until both are done.
    filter_->OnEndFlush();
    CBaseInputPin::EndFlush();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DemuxerPinInput::ReceiveCanBlock() { return S_FALSE; }

HRESULT DemuxerPinInput::OnSeek() {
    filter_->OnSeek();
    return S_OK;
}

bool DemuxerPinInput::KeepReading() { return filter_->OutputPins()->KeepReading(); }

HRESULT DemuxerPinInput::PulledReceive(IMediaSample* sample, REFERENCE_TIME sampleStart, REFERENCE_TIME rangeStart) {
    CAutoLock receive(filter_->ReceiveLock());
    // Tested under the receive lock: once BeginFlush has returned, no pulled sample reaches the
    // filter until EndFlush.
    if (m_bFlushing) return CAdaptivePullPin::kFlushing;
    if (m_bRunTimeError) return VFW_E_RUNTIME_ERROR;
    return filter_->Receive(sample, sampleStart, rangeStart);
}

HRESULT DemuxerPinInput::Seek(int64_t start, int64_t stop, bool restart) { return puller_.Seek(start, stop, restart); }

// False without a reader or when the query fails. Both length getters then return 0, so 0 can mean
// unknown as well as empty.
bool DemuxerPinInput::Lengths(LONGLONG* total, LONGLONG* available) const {
    IAsyncReader* reader = Reader();
    return reader != nullptr && SUCCEEDED(reader->Length(total, available));
}

int64_t DemuxerPinInput::GetTotalLength() {
    LONGLONG total = 0, available = 0;
    return Lengths(&total, &available) ? total : 0;
}

int64_t DemuxerPinInput::GetAvailableLength() {
    LONGLONG total = 0, available = 0;
    return Lengths(&total, &available) ? available : 0;
}

DemuxerPinInput::CImplPullPin::~CImplPullPin() {
    // The thread calls this class's overrides: it ends first.
    Disconnect();
}

HRESULT DemuxerPinInput::CImplPullPin::DecideAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props) {
    // Works on a copy, so the caller's properties stay unchanged. The fallback asks for 512
    // buffers of 2048 bytes, 1,048,576 bytes in all, with no alignment or prefix request.
    ALLOCATOR_PROPERTIES request = props != nullptr ? *props : ALLOCATOR_PROPERTIES{512, 2048, 0, 0};
    const HRESULT hr = CAdaptivePullPin::DecideAllocator(preferred, &request);
    if (FAILED(hr)) return hr;
    // The receive path parses in place out of the sequential allocator's
    // buffers: a reader that chose another allocator cannot feed it.
    if (allocator_ != preferred) {
        // Gives back the reference to the refused allocator; clearing the pointer keeps a later
        // cleanup from releasing it twice.
        allocator_->Release();
        allocator_ = nullptr;
        return VFW_E_NO_ALLOCATOR;
    }
    return S_OK;
}

HRESULT DemuxerPinInput::CImplPullPin::Receive(IMediaSample* sample, REFERENCE_TIME sampleStart,
                                               REFERENCE_TIME rangeStart) {
    return pin_->PulledReceive(sample, sampleStart, rangeStart);
}

HRESULT DemuxerPinInput::CImplPullPin::EndOfStream() { return pin_->EndOfStream(); }

// The pull thread has no caller to return an error to, so the failure goes to the filter graph as
// an event.
void DemuxerPinInput::CImplPullPin::OnError(HRESULT hr) { pin_->Filter()->NotifyEvent(EC_ERRORABORT, hr, 0); }

HRESULT DemuxerPinInput::CImplPullPin::BeginFlush() { return pin_->BeginFlush(); }

HRESULT DemuxerPinInput::CImplPullPin::EndFlush() { return pin_->EndFlush(); }

HRESULT DemuxerPinInput::CImplPullPin::OnSeek() { return pin_->OnSeek(); }

bool DemuxerPinInput::CImplPullPin::KeepReading() { return pin_->KeepReading(); }

bool DemuxerPinInput::CImplPullPin::Flushing() { return pin_->IsFlushing() != FALSE; }

CCritSec* DemuxerPinInput::CImplPullPin::OuterLock() { return pin_->Filter()->FilterLock(); }

}  // namespace DMX
