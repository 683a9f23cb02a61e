#pragma once
// The output pin of one elementary stream. It offers its media types, hands
// the downstream pin a read-only allocator whose samples view the input
// buffers (no copy), passes each delivery record through its first-sample
// gate (the subclass) and sends samples downstream through an output queue
// with a worker thread of its own, which exists while the pin is active and
// connected.
//
// Threads: Deliver, SendSample and DeliverEndOfStream run on the parsing
// thread; Active and Inactive on the state-changing thread under the filter
// lock, while no delivery runs; the flushes on the flushing thread; ApplyRate
// on the rate-setting thread. The pin's own lock guards only its flushing
// flag and its pending media type and is never held across a delivery.
// AddRef and Release go to the filter.

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "filter/CSubAllocator.h"
#include "filter/DeliveryRecord.h"
#include "filter/DeliveryWindow.h"
#include "filter/IDemuxStreamInfoImpl.h"
#include "filter/OutputPinHost.h"
#include "navigation/Naw_SEEK_POSITION.h"
#include "navigation/SRStream.h"
#include "platform/DShow.h"

namespace DMX {

class DemuxerPinOutput : public CDynamicOutputPin, public IDemuxStreamInfoImpl {
public:
    // Sub-allocator request: the count and size only bound what is
    // outstanding; no memory is reserved for them.
    static constexpr LONG kSubSampleCount = 200;
    static constexpr LONG kSubSampleSize = 0xA0000;
    static constexpr LONG kQueueListSize = 512;

    DemuxerPinOutput(CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, OutputPinHost* host,
                     const SPL::StreamIdentifier& identifier, uint32_t headerSkip);
    ~DemuxerPinOutput() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // Appends a copy to the offered types (before the pin is listed); the first is preferred.
    HRESULT AddMediaType(const CMediaType& type);
    // S_OK for a type equal to an offered one in major type, subtype and
    // format type (the format block is not compared), else S_FALSE.
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;

    // The sub-allocator over the input buffers; the downstream pin's
    // allocator and requirements are never asked for.
    HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) override;
    HRESULT InitAllocator(IMemAllocator** allocator) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT BreakConnect() override;

    // One record from the dispatcher: S_FALSE while flushing or unconnected.
    // A rate that differs from the segment's sends one NewSegment; restart
    // makes the pin wait for a sync point again.
    HRESULT Deliver(const DeliveryRecord& record, bool restart, double rate);
    using CDynamicOutputPin::Deliver;
    // Builds, stamps and sends one sample viewing the record's bytes.
    HRESULT DeliverSubSample(const DeliveryRecord& record);
    // A sample viewing the record's bytes, stamped from the record, with one
    // reference for the caller; null when none can be made.
    IMediaSample* MakeSubSample(const DeliveryRecord& record);
    // Takes over the caller's reference. While waiting for a sync point,
    // other samples are dropped; the first sync point is a discontinuity
    // behind a NewSegment. A pending media type rides on the sample.
    HRESULT SendSample(IMediaSample* sample);
    void SendAnyway();
    // Until the next SendAnyway the queue wakes its worker per batch of
    // samples rather than per sample (the receive path's burst).
    void DeferWake();
    // A new playback rate: the frame duration in the offered and connection
    // types is scaled when the downstream pin accepts it.
    HRESULT ApplyRate(double rate);

    HRESULT DeliverEndOfStream() override;
    HRESULT DeliverBeginFlush() override;
    HRESULT DeliverEndFlush() override;

    // Gate operations; the base pin has no gate.
    virtual bool IsGateHolding() { return false; }
    // Playing backwards, the pin's times come from the seek lists alone: the
    // stream's own run forwards within each step.
    virtual bool TimedBySeekListInReverse() { return false; }
    virtual void ResetGate() {}
    virtual void FlushGate() {}
    virtual HRESULT DeliverRecord(const DeliveryRecord& record) = 0;
    // Clears the end-of-stream flag: a seek gives the pin new work.
    virtual void ClearEndOfStream() { endOfStream_ = false; }
    // After a seek, the stream's seek positions: the video pins' gates
    // search again, from the next start code on; other pins only get new
    // work.
    virtual void SetSeekPositions(const std::list<Naw_SEEK_POSITION>& /*positions*/) { ClearEndOfStream(); }
    // Delivery reached the stream's stop position: the video pins' gates
    // take the working positions, without resynchronising.
    virtual void UpdateSeekPositions(const std::list<Naw_SEEK_POSITION>& /*positions*/) {}
    // The byte range and stop of the pin's stream after the last seek, from
    // its registry record's seek result; nothing is set without a record.
    virtual DeliveryWindow GetDeliveryWindow();
    // Delivery reached the stream's stop position: the record's working
    // seek positions go to UpdateSeekPositions (the video gates take the
    // pictures around the stop; other pins have nothing to do).
    virtual void HandWorkingPositions();

    // The registry record of the pin's stream (not owned): set by the filter
    // when the stream is added, cleared (null) before the registry lets it
    // go. Read and written under the receive lock (or while no parse runs).
    // Subclasses that read the record too call the base.
    virtual void SetStreamRecord(const SRStream* stream) { stream_ = stream; }
    const SRStream* GetStreamRecord() const { return stream_; }

    OutputPinHost* GetHost() const { return host_; }
    DemuxerPinOutput* GetOutputPin() { return this; }
    bool DeliversPES() const { return pesConnection_; }
    CSubAllocator* GetSubAllocator() const { return subAllocator_; }
    bool IsEndOfStreamDelivered() const { return endOfStream_; }
    bool IsWaitingForSync() const { return waitingForSync_; }
    bool HasQueue() const { return queue_ != nullptr; }
    // Whether the queue made at the next Active delivers on its own worker
    // thread (true) or on the caller's (for measurements).
    void SetQueuedDelivery(bool queued) { queuedDelivery_ = queued; }
    size_t OfferedCount() const { return offered_.size(); }
    const CMediaType& Offered(size_t i) const { return *offered_[i]; }

protected:
    // Run start and end of flush: wait for a sync point, no end of stream,
    // the default segment, no pending type.
    virtual void ResetForRun();
    bool waitingForSync_ = true;

private:
    void ReleaseSubAllocator();
    void ReplacePendingType(CMediaType* type);

    OutputPinHost* const host_;
    const SRStream* stream_ = nullptr;
    std::vector<std::unique_ptr<CMediaType>> offered_;
    CMediaType* pendingType_ = nullptr;
    CSubAllocator* subAllocator_ = nullptr;
    std::unique_ptr<COutputQueue> queue_;
    bool pesConnection_ = false;
    bool queuedDelivery_ = true;
    bool flushing_ = false;
    CCritSec pinLock_;
    bool endOfStream_ = false;
};

}  // namespace DMX
