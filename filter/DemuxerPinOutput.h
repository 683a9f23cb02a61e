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
// on the rate-setting thread. The flushing flag and the pending media type
// are atomic, so a delivery takes no lock of the pin's own. Between DeferWake
// and SendAnyway (one input buffer's burst, on the parsing thread under the
// receive lock) the samples gather in a batch of the pin's own and enter the
// output queue together, under one lock of the queue; a flush begun meanwhile
// drops the batch. AddRef and Release go to the filter.

#include <atomic>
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
    // The most samples a burst gathers before they go to the queue.
    static constexpr size_t kSendBatch = 128;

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
    // behind a NewSegment. A pending media type rides on the sample. Inside
    // a burst the sample joins the pin's batch (S_OK; a downstream refusal
    // shows on a later call).
    HRESULT SendSample(IMediaSample* sample);
    // Ends a burst: the batch goes to the queue, which sends what it holds.
    void SendAnyway();
    // Until the next SendAnyway (a burst) samples gather in the pin's batch
    // and the queue wakes its worker per batch of samples rather than per
    // sample.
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
    // The burst's batch to the queue (dropped when a flush began since its
    // first sample); returns the queue's answer.
    HRESULT SendBatch();
    void DropBatch();
    // The burst's end on the pin's side: the sub-allocator gives back its
    // unused reference blocks.
    void EndBurst();
    bool UsesPtsAsMediaTime();

    OutputPinHost* const host_;
    const SRStream* stream_ = nullptr;
    std::vector<std::unique_ptr<CMediaType>> offered_;
    std::atomic<CMediaType*> pendingType_{nullptr};
    CSubAllocator* subAllocator_ = nullptr;
    std::unique_ptr<COutputQueue> queue_;
    bool pesConnection_ = false;
    bool queuedDelivery_ = true;
    std::atomic<bool> flushing_{false};
    // Begun flushes, so that a batch gathered before one is never sent.
    std::atomic<uint32_t> flushCount_{0};
    // The parsing thread's burst; read elsewhere only under the receive lock.
    bool inBurst_ = false;
    std::vector<IMediaSample*> batch_;
    uint32_t batchFlushCount_ = 0;
    bool burstUsesPts_ = false;  // the setting, as read at the burst's start
    bool endOfStream_ = false;
};

}  // namespace DMX
