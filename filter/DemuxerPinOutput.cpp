/*
 * Turns the dispatcher's delivery records into media samples and passes them downstream through an
 * output queue. A record enters at Deliver and goes through the subclass's DeliverRecord;
 * DeliverSubSample then builds a sample, and SendSample applies the sync-point wait, the new
 * segment and any pending media type. Inside a burst, samples collect in the batch until it is
 * full or something that must keep its order, such as a segment or end of stream, pushes it out
 * through SendBatch. A flush running on another thread reaches the parsing thread through the
 * atomic flag and counter. Connecting must come before Active, because Active takes both the
 * downstream pin and the sub-allocator from the connection.
 */
#include "filter/DemuxerPinOutput.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace DMX {

namespace {

// The frame duration at byte 40 of the video format blocks.
constexpr ULONG kAvgTimePerFrameOffset = 40;

// Overwrites the frame duration in place and leaves types of other formats untouched. The block
// must hold at least 48 bytes: the 40 before the field and the 8 of the duration itself.
void SetAvgTimePerFrame(CMediaType* type, REFERENCE_TIME duration) {
    const bool video = IsEqualGUID(type->formattype, FORMAT_VideoInfo) ||
                       IsEqualGUID(type->formattype, FORMAT_VideoInfo2) ||
                       IsEqualGUID(type->formattype, FORMAT_MPEG2Video);
    // A peer's format block may be shorter than its format type says.
    if (!video || type->pbFormat == nullptr || type->cbFormat < kAvgTimePerFrameOffset + sizeof duration) {
        return;
    }
    // A byte copy, since the format block is a plain byte buffer and gives no promise of alignment
    // for a 64-bit store.
    std::memcpy(type->pbFormat + kAvgTimePerFrameOffset, &duration, sizeof duration);
}

// The format block is left out of the comparison, so a type whose frame duration ApplyRate has
// rewritten still matches.
bool SameKind(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
    return IsEqualGUID(a.majortype, b.majortype) && IsEqualGUID(a.subtype, b.subtype) &&
           IsEqualGUID(a.formattype, b.formattype);
}

}  // namespace

DemuxerPinOutput::DemuxerPinOutput(CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name,
                                   OutputPinHost* host, const SPL::StreamIdentifier& identifier,
                                   uint32_t headerSkip)
    : CDynamicOutputPin(nullptr, filter, lock, result, name),
      IDemuxStreamInfoImpl(identifier, headerSkip),
      host_(host) {}

// The batch holds raw sample references that no smart pointer would release, so they are given
// back by hand. The exchange leaves null behind, so the pending type has just one owner to free
// it.
DemuxerPinOutput::~DemuxerPinOutput() {
    DropBatch();
    EndBurst();
    queue_.reset();
    delete pendingType_.exchange(nullptr);
}

HRESULT STDMETHODCALLTYPE DemuxerPinOutput::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    // Seeking belongs to the whole filter, so the host answers for the pin. Settings that are
    // absent do not disable it; a missing host does.
    if (IsEqualGUID(riid, IID_IMediaSeeking) || IsEqualGUID(riid, IID_IMediaPosition)) {
        *object = nullptr;
        const EConfig* settings = host_ != nullptr ? host_->GetSettings() : nullptr;
        if (host_ == nullptr || (settings != nullptr && settings->disableNavigation)) {
            return E_NOINTERFACE;
        }
        return host_->QuerySeeking(riid, object);
    }
    if (IsEqualGUID(riid, IID_IDemuxStreamInfo)) {
        return GetInterface(static_cast<IDemuxStreamInfo*>(this), object);
    }
    return CDynamicOutputPin::NonDelegatingQueryInterface(riid, object);
}

HRESULT DemuxerPinOutput::AddMediaType(const CMediaType& type) {
    HRESULT hr = S_OK;
    std::unique_ptr<CMediaType> copy(new (std::nothrow) CMediaType(type, &hr));
    if (!copy || FAILED(hr)) {
        return E_OUTOFMEMORY;
    }
    // The vector may throw while growing, and an exception must not leave the pin, so it becomes a
    // result code. The copy is still freed by its unique_ptr.
    try {
        offered_.push_back(std::move(copy));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT DemuxerPinOutput::CheckMediaType(const CMediaType* type) {
    if (type == nullptr) {
        return E_POINTER;
    }
    for (const auto& offered : offered_) {
        if (SameKind(*offered, *type)) {
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT DemuxerPinOutput::GetMediaType(int position, CMediaType* type) {
    // The position is checked before the pointer, so a position past the end gives
    // VFW_S_NO_MORE_ITEMS even with a null type.
    if (position < 0 || static_cast<size_t>(position) >= offered_.size()) {
        return VFW_S_NO_MORE_ITEMS;
    }
    if (type == nullptr) {
        return E_POINTER;
    }
    return type->Set(*offered_[static_cast<size_t>(position)]);
}

HRESULT DemuxerPinOutput::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
    if (pin == nullptr || allocator == nullptr) {
        return E_POINTER;
    }
    if (*allocator != nullptr) {
        (*allocator)->Release();
        *allocator = nullptr;
    }
    // subAllocator_ is a plain pointer without a reference of its own; the reference lies in
    // *allocator. The two are therefore cleared together, here and on failure, or the pin would
    // keep a dangling pointer.
    subAllocator_ = nullptr;
    HRESULT hr = InitAllocator(allocator);
    if (SUCCEEDED(hr)) {
        ALLOCATOR_PROPERTIES request{};
        hr = DecideBufferSize(*allocator, &request);
    }
    if (SUCCEEDED(hr)) {
        // TRUE declares the samples read-only: they view the input buffers directly, so a
        // downstream write would change the source bytes.
        hr = pin->NotifyAllocator(*allocator, TRUE);
    }
    if (FAILED(hr)) {
        if (*allocator != nullptr) {
            (*allocator)->Release();
            *allocator = nullptr;
        }
        subAllocator_ = nullptr;
        return hr;
    }
    return S_OK;
}

HRESULT DemuxerPinOutput::InitAllocator(IMemAllocator** allocator) {
    if (allocator == nullptr) {
        return E_POINTER;
    }
    HRESULT hr = S_OK;
    auto* created = new (std::nothrow)
        CSubAllocator(nullptr, nullptr, &hr, host_ != nullptr ? host_->GetInputBuffers() : nullptr);
    if (created == nullptr) {
        return E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        delete created;
        return hr;
    }
    // This query takes the first reference to the new object. When it fails nobody holds one, so
    // the object is deleted directly rather than released.
    hr = created->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(allocator));
    if (FAILED(hr)) {
        delete created;
        return hr;
    }
    subAllocator_ = created;
    return S_OK;
}

HRESULT DemuxerPinOutput::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    if (allocator == nullptr || request == nullptr) {
        return E_POINTER;
    }
    request->cBuffers = kSubSampleCount;
    request->cbBuffer = kSubSampleSize;
    request->cbAlign = 1;
    request->cbPrefix = 0;
    ALLOCATOR_PROPERTIES actual{};
    return allocator->SetProperties(request, &actual);
}

DeliveryWindow DemuxerPinOutput::GetDeliveryWindow() {
    DeliveryWindow window;
    if (stream_ != nullptr) {
        const SRSeekResult& result = stream_->seekResult;
        window.startPosition = result.startPosition;
        window.endPosition = result.endPosition;
        window.stopPosition = result.stopPosition;
        window.segmentLength = result.segmentLength;
        window.hasWorkingPositions = !result.workingPositions.empty();
    }
    return window;
}

void DemuxerPinOutput::HandWorkingPositions() {
    if (stream_ != nullptr && !stream_->seekResult.workingPositions.empty()) {
        UpdateSeekPositions(stream_->seekResult.workingPositions);
    }
}

// The default segment is only stored here; downstream hears of it with the NewSegment sent at the
// first sync point. A later Deliver at rate 1.0 matches the stored rate and sends no extra
// segment, while one at 2.0 does.
void DemuxerPinOutput::ResetForRun() {
    waitingForSync_ = true;
    endOfStream_ = false;
    m_tStart = 0;
    m_tStop = std::numeric_limits<REFERENCE_TIME>::max();
    m_dRate = 1.0;
    ReplacePendingType(nullptr);
}

HRESULT DemuxerPinOutput::Active() {
    ResetForRun();
    // An unconnected pin activates successfully with just its run state reset, so it does not stop
    // the filter from starting.
    if (!IsConnected()) {
        return S_OK;
    }
    HRESULT hr = CDynamicOutputPin::Active();
    if (FAILED(hr)) {
        return hr;
    }
    pesConnection_ = IsEqualGUID(m_mt.majortype, MEDIATYPE_MPEG2_PES) != FALSE;
    queue_.reset();
    hr = S_OK;
    // Automatic choice of a thread is off (the first FALSE), so queuedDelivery_ alone decides
    // whether a worker delivers. The queue's own batch size is 1, as gathering is done in batch_.
    std::unique_ptr<COutputQueue> queue(new (std::nothrow) COutputQueue(
        GetConnected(), &hr, FALSE, queuedDelivery_ ? TRUE : FALSE, 1, FALSE, kQueueListSize, THREAD_PRIORITY_NORMAL, false));
    if (!queue) {
        return E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        return hr;
    }
    queue_ = std::move(queue);
    // Room for a full batch is made up front, so gathering samples during playback does not
    // reallocate.
    try {
        batch_.reserve(kSendBatch);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // A full batch, the gate's held sample and the one being made: made
    // now, or the pool grows during playback each time a burst of this
    // stream's samples is longer than any before.
    if (subAllocator_ != nullptr && FAILED(subAllocator_->Reserve(static_cast<int>(kSendBatch) + 2))) {
        return E_OUTOFMEMORY;
    }
    flushing_ = false;
    return S_OK;
}

HRESULT DemuxerPinOutput::Inactive() {
    ResetGate();
    const HRESULT hr = IsConnected() ? CDynamicOutputPin::Inactive() : S_OK;
    DropBatch();
    EndBurst();
    queue_.reset();  // its worker ends after what it holds is released
    return hr;
}

// The burst ends first because EndBurst reaches the allocator through the pointer cleared next.
HRESULT DemuxerPinOutput::BreakConnect() {
    EndBurst();
    subAllocator_ = nullptr;
    return CDynamicOutputPin::BreakConnect();
}

HRESULT DemuxerPinOutput::Deliver(const DeliveryRecord& record, bool restart, double rate) {
    if (flushing_.load(std::memory_order_acquire)) {
        return S_FALSE;
    }
    if (!IsConnected()) {
        return S_FALSE;
    }
    if (rate != m_dRate) {
        m_dRate = rate;
        // Gathered samples belong to the old rate, so they enter the queue before the new segment
        // does.
        if (queue_) {
            SendBatch();
            queue_->NewSegment(m_tStart, m_tStop, m_dRate);
        }
    }
    if (restart) {
        waitingForSync_ = true;
    }
    return DeliverRecord(record);
}

HRESULT DemuxerPinOutput::DeliverSubSample(const DeliveryRecord& record) {
    if (record.size <= 0) {
        return S_OK;
    }
    IMediaSample* sample = MakeSubSample(record);
    if (sample == nullptr) {
        return E_OUTOFMEMORY;
    }
    return SendSample(sample);
}

IMediaSample* DemuxerPinOutput::MakeSubSample(const DeliveryRecord& record) {
    if (record.size <= 0 || subAllocator_ == nullptr) {
        return nullptr;
    }
    CMediaSample* sample = subAllocator_->GetSubSample(record.data, static_cast<uint32_t>(record.size));
    if (sample == nullptr) {
        return nullptr;
    }
    // Inside a burst the setting read at its start is used, which also stamps the whole burst by
    // one rule.
    CSubAllocator::Stamp(sample, record, inBurst_ ? burstUsesPts_ : UsesPtsAsMediaTime());
    return sample;
}

bool DemuxerPinOutput::UsesPtsAsMediaTime() {
    const EConfig* settings = host_ != nullptr ? host_->GetSettings() : nullptr;
    return settings != nullptr && settings->usePTSAsMediaTime;
}

// Each path that accepts a sample either passes its reference on or releases it, so the caller
// must not touch the sample afterwards.
HRESULT DemuxerPinOutput::SendSample(IMediaSample* sample) {
    if (sample == nullptr) {
        return E_POINTER;
    }
    if (waitingForSync_) {
        if (sample->IsSyncPoint() != S_OK) {
            sample->Release();
            return S_OK;
        }
        waitingForSync_ = false;
        sample->SetDiscontinuity(TRUE);
        if (queue_) {
            SendBatch();
            queue_->NewSegment(m_tStart, m_tStop, m_dRate);
        }
    }
    // The plain load keeps the exchange (a locked operation) off the
    // common path.
    if (pendingType_.load(std::memory_order_acquire) != nullptr) {
        // The exchange decides, not the load above: a flush or another rate change may have taken
        // or replaced the pointer in between, and then null is possible.
        if (CMediaType* pending = pendingType_.exchange(nullptr)) {
            sample->SetMediaType(pending);
            delete pending;
        }
    }
    if (!queue_) {
        sample->Release();
        return S_FALSE;
    }
    if (!inBurst_) {
        SendBatch();  // nothing may overtake a gathered sample
        return queue_->Receive(sample);
    }
    // The first sample fixes the flush count for the whole batch. If it notes 3 and a flush raises
    // the counter to 4, SendBatch finds the difference and drops everything gathered.
    if (batch_.empty()) {
        batchFlushCount_ = flushCount_.load(std::memory_order_acquire);
    }
    try {
        batch_.push_back(sample);
    } catch (const std::bad_alloc&) {
        sample->Release();
        return E_OUTOFMEMORY;
    }
    return batch_.size() >= kSendBatch ? SendBatch() : S_OK;
}

HRESULT DemuxerPinOutput::SendBatch() {
    if (batch_.empty()) {
        return S_OK;
    }
    if (!queue_ || flushCount_.load(std::memory_order_acquire) != batchFlushCount_) {
        DropBatch();
        return S_FALSE;
    }
    LONG processed = 0;
    const HRESULT hr = queue_->ReceiveMultiple(batch_.data(), static_cast<LONG>(batch_.size()), &processed);
    batch_.clear();  // the queue took over every reference, delivered or not
    return hr;
}

void DemuxerPinOutput::DropBatch() {
    for (IMediaSample* sample : batch_) {
        sample->Release();
    }
    batch_.clear();
}

void DemuxerPinOutput::EndBurst() {
    inBurst_ = false;
    if (subAllocator_ != nullptr) {
        subAllocator_->EndBurst();
    }
}

// The batch must be in the queue before the queue is told to send, or its samples would stay
// behind.
void DemuxerPinOutput::SendAnyway() {
    SendBatch();
    EndBurst();
    if (IsConnected() && queue_) {
        queue_->SendAnyway();
    }
}

// Without a queue no burst starts, so inBurst_ stays false and samples are not gathered.
void DemuxerPinOutput::DeferWake() {
    if (IsConnected() && queue_) {
        inBurst_ = true;
        // Read once per burst: the settings' lock is taken per read.
        burstUsesPts_ = UsesPtsAsMediaTime();
        if (subAllocator_ != nullptr) {
            subAllocator_->BeginBurst();
        }
        queue_->DeferWake();
    }
}

void DemuxerPinOutput::ReplacePendingType(CMediaType* type) {
    delete pendingType_.exchange(type);
}

HRESULT DemuxerPinOutput::ApplyRate(double rate) {
    if (!IsConnected()) {
        return S_FALSE;
    }
    // A zero rate would divide by zero, and an infinite or NaN rate gives no usable duration; the
    // types then stay as they are.
    if (rate == 0.0 || !std::isfinite(rate)) {
        return S_OK;
    }
    uint32_t frameDuration = 0;
    if (host_ == nullptr || !host_->GetFrameDuration(GetStreamIdentifier(), &frameDuration)) {
        return S_OK;
    }
    // The sign of the rate is dropped, as a duration is positive: 400000 at rate -2.0 gives
    // 200000, and at 0.5 gives 800000. Very slow rates are capped at the largest 32-bit value,
    // since converting a larger double to uint32_t is undefined.
    const double scaled = static_cast<double>(frameDuration) / std::fabs(rate);
    const REFERENCE_TIME duration =
        scaled >= static_cast<double>(std::numeric_limits<uint32_t>::max())
            ? static_cast<REFERENCE_TIME>(std::numeric_limits<uint32_t>::max())
            : static_cast<REFERENCE_TIME>(static_cast<uint32_t>(scaled));
    HRESULT hr = S_OK;
    std::unique_ptr<CMediaType> changed(new (std::nothrow) CMediaType(m_mt, &hr));
    if (!changed || FAILED(hr)) {
        return S_OK;
    }
    for (const auto& offered : offered_) {
        SetAvgTimePerFrame(offered.get(), duration);
    }
    SetAvgTimePerFrame(changed.get(), duration);
    // Type enumerators already handed out become out of date, because the offered types have just
    // changed.
    IncrementTypeVersion();
    if (GetConnected() == nullptr || GetConnected()->QueryAccept(changed.get()) != S_OK) {
        return S_OK;
    }
    if (FAILED(m_mt.Set(*changed))) {
        return S_OK;
    }
    // The parsing thread takes the pending type with its next sample.
    ReplacePendingType(changed.release());
    return S_OK;
}

// Gathered samples go in ahead of the end of stream so that it cannot overtake them. A repeated
// call returns S_FALSE until a seek or a new run clears the flag.
HRESULT DemuxerPinOutput::DeliverEndOfStream() {
    if (endOfStream_ || !IsConnected()) {
        return S_FALSE;
    }
    if (queue_) {
        SendBatch();
        queue_->EOS();
    }
    endOfStream_ = true;
    return S_OK;
}

HRESULT DemuxerPinOutput::DeliverBeginFlush() {
    if (!IsConnected()) {
        return S_FALSE;
    }
    // The batch belongs to the parsing thread and is not touched here; the raised count makes
    // SendBatch drop it later, even if the flush has ended by then.
    flushCount_.fetch_add(1, std::memory_order_acq_rel);
    flushing_.store(true, std::memory_order_release);
    ResetGate();
    if (queue_) {
        queue_->BeginFlush();
    }
    return S_OK;
}

HRESULT DemuxerPinOutput::DeliverEndFlush() {
    if (!IsConnected()) {
        return S_FALSE;
    }
    flushing_.store(false, std::memory_order_release);
    // After a flush the pin starts as at a new run: samples are dropped up to the next sync point,
    // which brings a fresh NewSegment.
    ResetForRun();
    FlushGate();
    ResetGate();
    if (queue_) {
        queue_->EndFlush();
    }
    return S_OK;
}

}  // namespace DMX
