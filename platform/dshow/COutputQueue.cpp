/*
 * Moves samples, end-of-stream marks and segments to a downstream pin, either through a ring
 * emptied by one worker thread or directly on the caller's thread. In queued mode the callers
 * append under mutex_, HasWork decides when the worker wakes, and ThreadProc delivers with the
 * lock released. In direct mode samples gather in batch_ until SendHeldBatch sends them. Both
 * modes share hr_, the sticky state that makes later samples be released instead of sent, and
 * flushing_, which refuses input between BeginFlush and EndFlush. busy_ marks a worker delivery in
 * progress, so that Reset and EndFlush can wait for it on idle_.
 */
#include "platform/dshow/COutputQueue.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

// Writes *result on failure and leaves it alone on success. When the pin has no IMemInputPin,
// input_ stays null, and the sample, segment and end-of-stream calls test for that.
COutputQueue::COutputQueue(IPin* inputPin, HRESULT* result, BOOL autoDetect, BOOL queued, LONG batchSize,
                           BOOL batchExact, LONG listSize, DWORD priority, bool flushingOptimisation)
    : batchSize_(batchSize < 1 ? 1 : batchSize),
      batchExact_(batchExact != FALSE),
      flushingOptimisation_(flushingOptimisation) {
    auto fail = [result](HRESULT hr) {
        if (result != nullptr) *result = hr;
    };
    if (inputPin == nullptr) {
        fail(E_POINTER);
        return;
    }
    pin_ = inputPin;
    pin_->AddRef();
    const HRESULT found = pin_->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input_));
    if (FAILED(found)) {
        input_ = nullptr;
        fail(found);
        return;
    }
    queued_ = queued != FALSE;
    if (autoDetect) {
        // S_OK selects the worker and S_FALSE direct delivery; a failed call leaves the choice to
        // the queued argument.
        const HRESULT blocks = input_->ReceiveCanBlock();
        if (SUCCEEDED(blocks)) {
            queued_ = blocks == S_OK;
        }
    }
    // The FIFO and the direct batches start at the hinted capacity (they
    // grow as needed), so a warm queue does not reallocate while a pin's
    // bursts grow.
    const size_t capacity = static_cast<size_t>(std::max<LONG>(batchSize_, listSize < 1 ? 1 : listSize));
    try {
        batch_.reserve(capacity);
        outgoing_.reserve(capacity);
        packets_.reserve(capacity);
    } catch (const std::bad_alloc&) {
        fail(E_OUTOFMEMORY);
        return;
    }
    if (queued_) {
        try {
            // Started last, since the worker reads input_, the ring and the batch settings at
            // once. If no thread can be made, the object falls back to direct mode although
            // *result reports a failure.
            thread_ = std::thread([this, priority] { ThreadProc(priority); });
        } catch (const std::system_error&) {
            queued_ = false;
            fail(E_OUTOFMEMORY);
        }
    }
}

// The worker must be joined before the pins are released, because it calls them without the lock.
// Packets still queued are released, not delivered: ThreadProc tests terminate_ before it looks at
// the ring.
COutputQueue::~COutputQueue() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            terminate_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    DropQueued();
    for (IMediaSample* sample : batch_) {
        sample->Release();
    }
    batch_.clear();
    if (input_ != nullptr) {
        input_->Release();
    }
    if (pin_ != nullptr) {
        pin_->Release();
    }
}

void COutputQueue::PacketRing::reserve(size_t capacity) {
    // Rounds up to a power of two, as the index mask needs: 10 gives 16, 100 gives 128.
    size_t size = 16;
    while (size < capacity) size *= 2;
    if (count_ == 0 && items_.size() < size) {
        items_.assign(size, Packet{Packet::Kind::Sample});
        head_ = 0;
    }
}

void COutputQueue::PacketRing::push_back(const Packet& packet) {
    if (count_ == items_.size()) {
        // Doubling keeps the size a power of two. The packets are copied in FIFO order to slot 0
        // onwards, because a wrapped ring would be out of order under the wider mask.
        std::vector<Packet> bigger(items_.empty() ? 16 : 2 * items_.size());
        for (size_t i = 0; i < count_; ++i) {
            bigger[i] = (*this)[i];
        }
        items_.swap(bigger);
        head_ = 0;
    }
    // The mask wraps the index: with 16 slots, head 14 and 3 packets, the new one goes to 17 & 15
    // = 1.
    items_[(head_ + count_) & (items_.size() - 1)] = packet;
    ++count_;
    // A sample counts as leading only while no control packet is queued ahead of it.
    if (packet.kind != Packet::Kind::Sample) {
        ++controls_;
    } else if (controls_ == 0) {
        ++leading_;
    }
}

// The ring must not be empty. When a control packet leaves, leading_ was 0 and is counted anew:
// from control, sample, sample, control, sample it becomes 2, with one control packet left.
void COutputQueue::PacketRing::pop_front() {
    const bool control = items_[head_].kind != Packet::Kind::Sample;
    head_ = (head_ + 1) & (items_.size() - 1);
    --count_;
    if (!control) {
        --leading_;
        return;
    }
    // The samples up to the next control packet now lead (each sample is
    // counted here at most once: when the control packet before it leaves).
    --controls_;
    leading_ = 0;
    while (leading_ < count_ && (*this)[leading_].kind == Packet::Kind::Sample) {
        ++leading_;
    }
}

void COutputQueue::PacketRing::swap(PacketRing& other) {
    items_.swap(other.items_);
    std::swap(head_, other.head_);
    std::swap(count_, other.count_);
    std::swap(leading_, other.leading_);
    std::swap(controls_, other.controls_);
}

// Tests run from the strongest reason to wake to the weakest. With a batch size of 4, three
// waiting samples do not wake the worker, but an end of stream queued behind them does, and so
// does SendAnyway.
bool COutputQueue::HasWork() const {
    if (packets_.empty()) {
        return false;
    }
    const size_t leading = LeadingSamples();
    // A control packet behind samples sends them even in a partial batch.
    if (leading == 0 || packets_.HasControl() || sendAnyway_) {
        return true;
    }
    // Deferral only raises the threshold: 349 waiting samples stay put, while 512 go on to the
    // ordinary batch size test.
    if (deferWake_ && leading < kDeferredWakeBatch) {
        return false;
    }
    return leading >= static_cast<size_t>(batchSize_);
}

void COutputQueue::ThreadProc(DWORD priority) {
#ifdef _WIN32
    SetThreadPriority(GetCurrentThread(), static_cast<int>(priority));
#else
    (void)priority;
#endif
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return terminate_ || HasWork(); });
        if (terminate_) {
            return;
        }
        if (packets_.front().kind != Packet::Kind::Sample) {
            // Copied before the pop, since once the lock is released a producer may write over the
            // slot.
            const Packet packet = packets_.front();
            packets_.pop_front();
            const HRESULT state = hr_;
            // Set before unlocking, so that a waiter finding the ring empty still sees that this
            // packet is on its way.
            busy_ = true;
            lock.unlock();
            // End of stream is withheld after a failure but still passes when the state is
            // S_FALSE; a segment passes in any state.
            if (packet.kind == Packet::Kind::EndOfStream && SUCCEEDED(state)) {
                pin_->EndOfStream();
            } else if (packet.kind == Packet::Kind::Segment) {
                pin_->NewSegment(packet.start, packet.stop, packet.rate);
            }
            lock.lock();
            // Reaching the mark means that everything queued before it has been handled. During a
            // flush the state stays as BeginFlush left it, and EndFlush clears it.
            if (packet.kind == Packet::Kind::ResetMark && !flushing_) {
                hr_ = S_OK;
            }
            busy_ = false;
            idle_.notify_all();
            continue;
        }
        size_t take = LeadingSamples();
        // With exact batches of 4 and 10 samples waiting, this takes 4, then 4; the last 2 wait
        // for more samples, a control packet or SendAnyway.
        if (batchExact_ && take > static_cast<size_t>(batchSize_)) {
            take = static_cast<size_t>(batchSize_);
        }
        std::vector<IMediaSample*>& samples = workerSamples_;
        samples.clear();
        for (size_t i = 0; i < take; ++i) {
            samples.push_back(packets_.front().sample);
            packets_.pop_front();
        }
        // The request holds until no leading sample is left, so one SendAnyway covers several
        // exact batches and the short one at the end.
        if (LeadingSamples() == 0) {
            sendAnyway_ = false;
        }
        const HRESULT state = hr_;
        busy_ = true;
        lock.unlock();
        HRESULT hr = state;
        if (state == S_OK) {
            hr = DeliverSamples(samples);
        } else {
            for (IMediaSample* sample : samples) {
                sample->Release();
            }
        }
        lock.lock();
        // The first state other than S_OK sticks. A flush that began during the delivery has set
        // its own state, which this late answer must not replace.
        if (state == S_OK && hr_ == S_OK && !flushing_) {
            hr_ = hr;
        }
        busy_ = false;
        idle_.notify_all();
    }
}

// The references are given up whatever the pin answers and however many samples it processed, so a
// caller must not release them again. The vector comes back empty with its capacity kept.
HRESULT COutputQueue::DeliverSamples(std::vector<IMediaSample*>& samples) {
    HRESULT hr = S_OK;
    if (!samples.empty()) {
        LONG processed = 0;
        hr = input_->ReceiveMultiple(samples.data(), static_cast<LONG>(samples.size()), &processed);
    }
    for (IMediaSample* sample : samples) {
        sample->Release();
    }
    samples.clear();
    return hr;
}

HRESULT COutputQueue::SendHeldBatch(std::unique_lock<std::mutex>& lock, bool deliver) {
    // The kept outgoing vector, unless another caller is sending it, so
    // that the batch keeps its capacity.
    std::vector<IMediaSample*> local;
    // The lock is released during delivery, so a second caller can arrive while outgoing_ is in
    // use; it then sends from a local vector and leaves the busy flag to its owner.
    const bool own = !outgoingBusy_;
    std::vector<IMediaSample*>& out = own ? outgoing_ : local;
    outgoingBusy_ = true;
    // batch_ becomes the empty vector, so samples arriving during the delivery start a new batch.
    out.swap(batch_);
    lock.unlock();
    HRESULT hr = S_OK;
    if (deliver) {
        hr = DeliverSamples(out);
    } else {
        for (IMediaSample* sample : out) {
            sample->Release();
        }
        out.clear();
    }
    lock.lock();
    if (own) {
        outgoingBusy_ = false;
    }
    return hr;
}

HRESULT COutputQueue::SendPartialBatch(std::unique_lock<std::mutex>& lock) {
    // Read before sending and returned as it was: the answer to this partial batch does not change
    // what the caller sees.
    const HRESULT state = hr_;
    if (!batch_.empty()) {
        SendHeldBatch(lock, state == S_OK);
    }
    lock.unlock();
    return state;
}

// The caller holds mutex_. Clearing flushed_ tells the next flush that there is something to drop.
void COutputQueue::Enqueue(Packet packet) {
    packets_.push_back(packet);
    flushed_ = false;
    if (HasWork()) {
        wake_.notify_all();
    }
}

void COutputQueue::DropQueued() {
    PacketRing dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The ring is taken under the lock but released outside it, because Release runs code
        // beyond this class that may take other locks. Control packets carry a null sample.
        dropped.swap(packets_);
        sendAnyway_ = false;
    }
    for (size_t i = 0; i < dropped.size(); ++i) {
        if (dropped[i].sample != nullptr) {
            dropped[i].sample->Release();
        }
    }
}

HRESULT COutputQueue::Receive(IMediaSample* sample) {
    if (sample == nullptr) {
        return E_POINTER;
    }
    LONG processed = 0;
    return ReceiveMultiple(&sample, 1, &processed);
}

// Apart from the null-argument case, the references on all count samples are consumed, even when
// the call is refused or fails part way.
HRESULT COutputQueue::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
    if (samples == nullptr || processed == nullptr) {
        return E_POINTER;
    }
    *processed = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    if (input_ == nullptr || flushing_ || hr_ != S_OK) {
        // A missing input interface outranks a flush, and a flush outranks a stored failure.
        const HRESULT refused = input_ == nullptr ? E_UNEXPECTED : (flushing_ ? S_FALSE : hr_);
        lock.unlock();
        for (LONG i = 0; i < count; ++i) {
            samples[i]->Release();
        }
        return refused;
    }
    if (queued_) {
        // One wake-up test for the whole call.
        for (LONG i = 0; i < count; ++i) {
            Packet packet{Packet::Kind::Sample};
            packet.sample = samples[i];
            packets_.push_back(packet);
        }
        *processed = count;
        flushed_ = false;
        if (count > 0 && HasWork()) {
            wake_.notify_all();
        }
        return S_OK;
    }
    // Direct mode: batches go out on this thread. Without exact batches,
    // the caller's samples go out together in one call, under one lock.
    flushed_ = false;
    HRESULT hr = S_OK;
    LONG i = 0;
    while (i < count) {
        // With a batch size of 4 and 10 samples, exact mode sends 4 and 4 and keeps 2 in batch_;
        // otherwise all 10 go out in one call.
        if (batchExact_) {
            batch_.push_back(samples[i++]);
        } else {
            for (; i < count; ++i) batch_.push_back(samples[i]);
        }
        *processed = i;
        if (batch_.size() < static_cast<size_t>(batchSize_)) {
            continue;
        }
        hr = SendHeldBatch(lock, true);
        if (hr_ == S_OK && !flushing_) {
            hr_ = hr;
        }
        if (hr != S_OK) {
            // The refused batch was already released by DeliverSamples, so only the samples not
            // yet moved to batch_ remain. *processed includes the refused batch.
            for (LONG j = i; j < count; ++j) {
                samples[j]->Release();
            }
            return hr;
        }
    }
    return hr;
}

void COutputQueue::DeferWake() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queued_ && !flushing_) {
        deferWake_ = true;
    }
}

void COutputQueue::SendAnyway() {
    std::unique_lock<std::mutex> lock(mutex_);
    deferWake_ = false;
    if (queued_) {
        sendAnyway_ = true;
        if (HasWork()) {
            wake_.notify_all();
        }
        return;
    }
    if (batch_.empty() || input_ == nullptr) {
        return;
    }
    const HRESULT hr = SendHeldBatch(lock, true);
    // Stored because this method returns nothing; the next Receive reports it.
    if (hr_ == S_OK && !flushing_) {
        hr_ = hr;
    }
}

void COutputQueue::EOS() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (input_ == nullptr) {
        return;
    }
    if (flushing_) {
        return;  // a flush drops what is queued, end of stream included
    }
    if (queued_) {
        Enqueue(Packet{Packet::Kind::EndOfStream});
        return;
    }
    // SendPartialBatch has released the lock, so the pin is called without it, after the samples
    // held so far.
    if (SUCCEEDED(SendPartialBatch(lock))) {
        pin_->EndOfStream();
    }
}

void COutputQueue::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (input_ == nullptr) {
        return;
    }
    Packet packet{Packet::Kind::Segment};
    packet.start = start;
    packet.stop = stop;
    packet.rate = rate;
    if (flushing_) {
        return;
    }
    if (queued_) {
        Enqueue(packet);
        return;
    }
    // The returned state is ignored: as on the worker, a segment goes downstream even after a
    // failure.
    SendPartialBatch(lock);
    pin_->NewSegment(start, stop, rate);
}

// In queued mode this blocks until the ring is empty and the worker is at rest. It must not be
// called from within a worker delivery, where busy_ would stay set and the wait would not end.
void COutputQueue::Reset() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!queued_) {
        hr_ = S_OK;
        return;
    }
    Enqueue(Packet{Packet::Kind::ResetMark});
    idle_.wait(lock, [this] { return terminate_ || (packets_.empty() && !busy_); });
}

void COutputQueue::BeginFlush() {
    if (pin_ == nullptr) {
        return;
    }
    if (!queued_) {
        // Downstream first, so that a delivery blocked there returns.
        pin_->BeginFlush();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // True when nothing was queued since the last EndFlush. With the optimisation on, a
        // queued-mode flush is then not passed downstream, and EndFlush skips its half by the same
        // test.
        const bool repeated = flushingOptimisation_ && flushed_;
        flushing_ = true;
        deferWake_ = false;
        if (hr_ == S_OK) {
            // Makes the worker release what it takes from now on instead of delivering it. An
            // earlier failure is kept until EndFlush.
            hr_ = S_FALSE;
        }
        if (repeated && queued_) {
            return;
        }
    }
    DropQueued();
    std::vector<IMediaSample*> partial;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        partial.swap(batch_);
    }
    for (IMediaSample* sample : partial) {
        sample->Release();
    }
    if (queued_) {
        pin_->BeginFlush();
    }
}

void COutputQueue::EndFlush() {
    if (pin_ == nullptr) {
        return;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (flushingOptimisation_ && flushed_ && queued_) {
            flushing_ = false;
            hr_ = S_OK;
            return;
        }
        // Nothing may cross the end of the flush: wait for a delivery in
        // progress (its samples are refused downstream, which is flushing).
        idle_.wait(lock, [this] { return !busy_; });
    }
    // Called without the lock and with flushing_ still set, so new samples are refused until the
    // downstream pin has left its flush.
    pin_->EndFlush();
    std::lock_guard<std::mutex> lock(mutex_);
    flushing_ = false;
    flushed_ = true;
    hr_ = S_OK;
}

// A partial batch held in direct mode counts as work, so this stays FALSE until it is sent or
// dropped.
BOOL COutputQueue::IsIdle() {
    std::lock_guard<std::mutex> lock(mutex_);
    return (packets_.empty() && !busy_ && batch_.empty()) ? TRUE : FALSE;
}
