// The filter's side of its input: connection, flushes, the end of a pass,
// repositioning and the receive of pulled buffers.

#include <algorithm>
#include <limits>
#include <new>

#include "filter/DemuxerFilter.h"

namespace DMX {

namespace {

constexpr LONG kInputBufferSize = 65536;
constexpr LONG kFewestInputBuffers = 16;
constexpr LONG kMostInputBuffers = 1024;

}  // namespace

LONG DemuxerFilter::InputBufferCount(uint32_t initDataLength, uint32_t bitRate) {
    const int64_t twoSeconds = 2 * std::min<int64_t>(bitRate >> 3, 10000000);
    const int64_t count = std::max<int64_t>(initDataLength, twoSeconds) / kInputBufferSize;
    return static_cast<LONG>(std::clamp<int64_t>(count, kFewestInputBuffers, kMostInputBuffers));
}

HRESULT DemuxerFilter::OnConnect(IPin* /*receivePin*/) {
    CSequentialAllocator* allocator = input_->SequentialAllocator();
    IAsyncReader* reader = input_->Reader();
    if (allocator == nullptr || reader == nullptr) {
        return E_UNEXPECTED;
    }
    srRoot_.Clear();
    // The clear resets the registry's settings: the committed copy comes back.
    srRoot_.SetAlwaysPTSNavigation(GetConfig()->alwaysPTSNavigation);
    sourceReader_.reset(new (std::nothrow) InputStreamReader(reader));
    if (sourceReader_ == nullptr) {
        return E_OUTOFMEMORY;
    }
    HRESULT hr = S_OK;
    if (stageOverride_ == nullptr) {
        // Detection, the kind's loop, its initial pass (pins and registry
        // records of a multiplex) and "Stream type".
        hr = dispatcher_.Open(reader, GetConfig()->initDataLength);
        if (FAILED(hr)) {
            return hr;
        }
        // A source navigation cannot open still plays, without seeking:
        // the seeking object then answers S_FALSE.
        OpenNavigation();
    }
    ALLOCATOR_PROPERTIES properties{};
    hr = allocator->GetProperties(&properties);
    if (FAILED(hr)) {
        return hr;
    }
    properties.cbBuffer = kInputBufferSize;
    properties.cBuffers = InputBufferCount(GetConfig()->initDataLength, srRoot_.Settings().bitRate);
    hr = allocator->SetProperties(&properties, &properties);
    if (FAILED(hr)) {
        return hr;
    }
    // Calls into the upstream filter: before the receive lock is taken. A
    // source without a file name leaves the names as they were.
    NameDefaultIndex();
    ApplyIndexingMode();
    CAutoLock receive(&receiveLock_);
    receivePath_.SetAllocator(allocator);
    receivePath_.SetStage(stageOverride_ != nullptr ? stageOverride_ : &dispatcher_);
    return S_OK;
}

HRESULT DemuxerFilter::OpenNavigation() {
    if (navManager_ == nullptr) {
        return S_OK;
    }
    // A second loop of the detected kind that feeds the manager's parser.
    SPL::ParserProcessorBase* loop = dispatcher_.GetDataParser()->CreateNavigationParser(&navManager_->Parser());
    if (loop == nullptr) {
        return E_OUTOFMEMORY;
    }
    try {
        return navManager_->Open(*sourceReader_, loop, GetConfig()->streamType);
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT DemuxerFilter::OnDisconnect() {
    RemoveAllOutputPins();
    {
        CAutoLock receive(&receiveLock_);
        FlushDataRoad();
        dispatcher_.Close();
        receivePath_.SetStage(stageOverride_);
        receivePath_.SetAllocator(nullptr);
    }
    srRoot_.Clear();
    if (navManager_ != nullptr) {
        navManager_->Reset();
    }
    sourceReader_.reset();
    SetStreamType(0);
    return S_OK;
}

void DemuxerFilter::OnBeginFlush() { outPins_.DeliverBeginFlushAll(); }

void DemuxerFilter::OnEndFlush() {
    CAutoLock receive(&receiveLock_);
    FlushDataRoad();
    outPins_.DeliverEndFlushAll();
    // A seek whose segment is empty for a stream ends that stream at once.
    outPins_.DeliverEndOfStreamWhere(
        [](DemuxerPinOutput* pin) { return pin->GetDeliveryWindow().segmentLength == 0; });
}

HRESULT DemuxerFilter::OnEndOfStream() {
    CAutoLock receive(&receiveLock_);
    // The parse takes the end of input first: it holds the source's last records.
    const HRESULT hr = receivePath_.EndOfInput();
    if (FAILED(hr)) {
        NotifyEvent(EC_ERRORABORT, hr, 0);
        return hr;
    }
    // Playing backwards, the reader moves on to the group before: no end yet.
    if (navManager_ != nullptr && navManager_->EndOfStream() == S_OK) {
        return S_FALSE;
    }
    outPins_.DeliverEndOfStreamAll();
    return S_OK;
}

void DemuxerFilter::OnSeek() {
    CAutoLock receive(&receiveLock_);
    FlushDataRoad();
    dispatcher_.OnSeek();
    // Every pin gets its stream's seek positions and starts the segment
    // navigation computed (the whole source at the normal rate before any).
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = std::numeric_limits<REFERENCE_TIME>::max();
    double rate = 1.0;
    if (navManager_ != nullptr) {
        const NavSegment segment = navManager_->GetSegment();
        if (segment.startTime != NavSegment::kNone) {
            start = segment.startTime;
            stop = segment.stopPosition == NavManager::kOpenStop ? std::numeric_limits<REFERENCE_TIME>::max()
                                                                 : segment.stopTime;
            rate = segment.rate;
        }
    }
    const uint32_t count = outPins_.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        DemuxerPinOutput* pin = outPins_.GetPin(static_cast<int>(i));
        if (pin == nullptr) {
            continue;
        }
        const SRStream* stream = srRoot_.FindStream(pin->GetStreamIdentifier());
        if (stream != nullptr) {
            pin->SetSeekPositions(stream->seekResult.seekPositions);
        } else {
            // No record, no list: the pin still gets new work.
            pin->ClearEndOfStream();
        }
        pin->NewSegment(start, stop, rate);
    }
}

HRESULT DemuxerFilter::Receive(IMediaSample* sample, REFERENCE_TIME sampleStart, REFERENCE_TIME rangeStart) {
    // The samples of one input buffer go downstream as one burst: each
    // queue wakes its worker per batch, and sends what it holds at the end.
    outPins_.DeferWakeAll();
    HRESULT hr = E_UNEXPECTED;
    try {
        hr = receivePath_.Receive(sample, sampleStart, rangeStart, input_->PullReader().IsEndReached());
    } catch (...) {
        hr = E_UNEXPECTED;
    }
    outPins_.SendAnywayAll();
    return hr;
}

void DemuxerFilter::SetParseStage(ParseStage* stage) {
    CAutoLock receive(&receiveLock_);
    stageOverride_ = stage;
    const bool open = receivePath_.Allocator() != nullptr && dispatcher_.GetDataParser()->GetKind() != 0;
    receivePath_.SetStage(stage != nullptr ? stage : (open ? &dispatcher_ : nullptr));
}

}  // namespace DMX
