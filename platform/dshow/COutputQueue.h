#pragma once
// Delivery to a downstream input pin through a FIFO, on a worker thread of
// its own (queued mode) or on the caller's thread (direct mode). Samples,
// end of stream and segments reach the pin in the order they were given.
//
// Receive takes over the caller's reference on the sample: the queue
// releases it after delivery, or at once when it drops the sample. After
// the downstream pin refused a sample with a failure, further samples are
// dropped until a flush or Reset. BeginFlush drops (and releases)
// everything queued and passes the flush on; EndFlush returns once the
// worker is idle.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dshow/Sdk.h"

#define DEFAULTCACHE 10

class COutputQueue {
public:
    // autoDetect: queue exactly when the pin's ReceiveCanBlock says it may
    // block (else the queued flag decides). batchSize samples go downstream
    // in one ReceiveMultiple; batchExact makes every batch exactly that
    // size (else a batch takes whatever is waiting). listSize is a hint for
    // the FIFO's and the batches' initial capacity. A failure to set up is stored in *result.
    COutputQueue(IPin* inputPin, HRESULT* result, BOOL autoDetect = TRUE, BOOL queued = TRUE, LONG batchSize = 1,
                 BOOL batchExact = FALSE, LONG listSize = DEFAULTCACHE, DWORD priority = THREAD_PRIORITY_NORMAL,
                 bool flushingOptimisation = false);
    ~COutputQueue();
    COutputQueue(const COutputQueue&) = delete;
    COutputQueue& operator=(const COutputQueue&) = delete;

    void BeginFlush();
    void EndFlush();
    // End of stream after everything queued.
    void EOS();
    // Sends what is waiting even if a batch is not full; ends a DeferWake.
    void SendAnyway();
    // Queued mode, until the next SendAnyway, flush or control packet:
    // samples wake the worker only once kDeferredWakeBatch of them wait, so
    // that a producer delivering a burst and then calling SendAnyway costs
    // one wake-up per burst rather than one per sample. Direct mode ignores it.
    // The bound is above the transport packets of a 64 KiB input buffer
    // (349): waking the worker inside such a burst made producer and worker
    // fight over the queue's and the allocator's locks sample by sample.
    void DeferWake();
    static constexpr size_t kDeferredWakeBatch = 512;
    void NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
    // S_OK when queued (or delivered), S_FALSE while flushing, or the
    // downstream failure that stopped delivery.
    HRESULT Receive(IMediaSample* sample);
    HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed);
    // Clears a stored downstream failure (after what is queued has gone).
    void Reset();
    // Nothing queued and nothing being delivered.
    BOOL IsIdle();
    BOOL IsQueued() const { return queued_ ? TRUE : FALSE; }

private:
    struct Packet {
        enum class Kind { Sample, EndOfStream, Segment, ResetMark } kind;
        IMediaSample* sample = nullptr;
        REFERENCE_TIME start = 0;
        REFERENCE_TIME stop = 0;
        double rate = 1.0;
    };

    // A FIFO of packets in a ring that grows and never shrinks, so that a
    // warm queue allocates nothing per sample; its size is a power of two
    // (a mask, not a division, per packet). It keeps the number of
    // samples before the first control packet, which the worker's wake-up
    // test reads on every enqueue: counting them each time made a long
    // queue quadratic.
    class PacketRing {
    public:
        bool empty() const { return count_ == 0; }
        size_t size() const { return count_; }
        const Packet& operator[](size_t i) const { return items_[(head_ + i) & (items_.size() - 1)]; }
        const Packet& front() const { return items_[head_]; }
        // Room for capacity packets, while empty.
        void reserve(size_t capacity);
        void push_back(const Packet& packet);
        void pop_front();
        void swap(PacketRing& other);
        size_t LeadingSamples() const { return leading_; }
        bool HasControl() const { return controls_ != 0; }

    private:
        std::vector<Packet> items_;
        size_t head_ = 0;
        size_t count_ = 0;
        size_t leading_ = 0;   // samples before the first control packet
        size_t controls_ = 0;  // control packets queued
    };

    void ThreadProc(DWORD priority);
    // Whether the worker has something to do now (the lock is held).
    bool HasWork() const;
    size_t LeadingSamples() const { return packets_.LeadingSamples(); }
    // Delivers samples downstream and releases them (no lock held).
    HRESULT DeliverSamples(std::vector<IMediaSample*>& samples);
    // Without a worker: sends (or with deliver false releases) batch_ with
    // the lock released meanwhile and held again on return; returns the
    // downstream answer.
    HRESULT SendHeldBatch(std::unique_lock<std::mutex>& lock, bool deliver);
    // Without a worker: delivers the partial batch while no failure is
    // stored, else releases it. Returns unlocked, with the stored state.
    HRESULT SendPartialBatch(std::unique_lock<std::mutex>& lock);
    void Enqueue(Packet packet);
    void DropQueued();

    IPin* pin_ = nullptr;
    IMemInputPin* input_ = nullptr;
    bool queued_ = false;
    const LONG batchSize_;
    const bool batchExact_;
    const bool flushingOptimisation_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    PacketRing packets_;
    std::vector<IMediaSample*> batch_;  // direct mode
    // Direct mode: the batch on its way out, kept for its capacity; in use
    // while outgoingBusy_.
    std::vector<IMediaSample*> outgoing_;
    bool outgoingBusy_ = false;
    std::vector<IMediaSample*> workerSamples_;  // the worker's batch
    HRESULT hr_ = S_OK;
    bool flushing_ = false;
    bool flushed_ = false;
    bool sendAnyway_ = false;
    bool deferWake_ = false;
    bool busy_ = false;
    bool terminate_ = false;
    std::thread thread_;
};
