/*
 * Takes in samples and stream events on one or more input pins and logs them per pin, so that a
 * test can inspect or wait for them. A delivery passes the observer, the delay and the gate, then
 * the base class's Receive, and is logged only if that returns S_OK. Two locks divide the work:
 * lock_ covers filter state changes, while recordMutex_ covers the records, the gate, the held
 * samples and the completion flags. Changes that a waiter may look for signal recordChanged_,
 * which wakes both blocked deliveries and the WaitFor methods.
 */
#include "platform/host/RecordingSinkFilter.h"

#include <chrono>
#include <new>
#include <string>
#include <thread>

#include "platform/WideString.h"

namespace Host {

// Searches the events backwards for the last EndFlush and cuts data at the next sample's offset.
// The value events.size() stands for "no flush found", in which case all the data is returned.
std::vector<BYTE> PinRecord::DataSinceLastFlush() const {
    size_t lastFlush = events.size();
    for (size_t i = events.size(); i > 0; --i) {
        if (events[i - 1].kind == PinEvent::Kind::EndFlush) {
            lastFlush = i - 1;
            break;
        }
    }
    if (lastFlush == events.size()) {
        return data;
    }
    // From the first sample after the last EndFlush.
    LONGLONG from = static_cast<LONGLONG>(data.size());
    // If samples start at offsets 0, 100 and 200 in 300 bytes and the flush ended before the
    // third, from becomes 200 and the last 100 bytes are returned. With no sample after the flush,
    // from stays at the end and the result is empty.
    for (size_t i = lastFlush + 1; i < events.size(); ++i) {
        if (events[i].kind == PinEvent::Kind::Sample) {
            from = samples[events[i].sample].dataOffset;
            break;
        }
    }
    return std::vector<BYTE>(data.begin() + from, data.end());
}

class RecordingSinkFilter::InputPin : public CBaseInputPin {
public:
    // The pin is given the filter's own lock_, so pin and filter state share one lock. The index
    // selects this pin's entry in records_, toHold_ and ended_.
    InputPin(RecordingSinkFilter* filter, int index, LPCWSTR name, HRESULT* result)
        : CBaseInputPin("Recording sink input", filter, &filter->lock_, result, name), sink_(filter), index_(index) {}

    HRESULT CheckMediaType(const CMediaType* mt) override {
        std::lock_guard<std::mutex> lock(sink_->recordMutex_);
        if (sink_->accepted_.empty()) {
            return S_OK;
        }
        for (const CMediaType& accepted : sink_->accepted_) {
            if (mt->MatchesPartial(&accepted)) {
                return S_OK;
            }
        }
        // S_FALSE is a success code, so a caller has to compare with S_OK to see the refusal.
        return S_FALSE;
    }

    HRESULT CompleteConnect(IPin* receivePin) override {
        const HRESULT hr = CBaseInputPin::CompleteConnect(receivePin);
        // The record is marked only after the base class agrees, because CompleteIfDone waits for
        // an end of stream from each pin marked connected.
        if (SUCCEEDED(hr)) {
            std::lock_guard<std::mutex> lock(sink_->recordMutex_);
            PinRecord& record = sink_->records_[static_cast<size_t>(index_)];
            record.connectionType = m_mt;
            record.connected = true;
        }
        return hr;
    }
    HRESULT BreakConnect() override {
        {
            std::lock_guard<std::mutex> lock(sink_->recordMutex_);
            // Only the flag is cleared; the last connection type stays readable after the pin
            // disconnects.
            sink_->records_[static_cast<size_t>(index_)].connected = false;
        }
        return CBaseInputPin::BreakConnect();
    }

    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
        if (sink_->observer_) sink_->observer_(index_);
        const DWORD delay = sink_->receiveDelay_;
        if (delay > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        }
        {
            std::unique_lock<std::mutex> lock(sink_->recordMutex_);
            // The wait gives up recordMutex_ while it sleeps, so SetReceiveGate or BeginFlush can
            // take the lock and open the gate. It comes before the base Receive, so a flush or
            // stop that happened meanwhile is seen by the checks there.
            sink_->recordChanged_.wait(lock, [this] { return sink_->gateOpen_; });
        }
        HRESULT hr = CBaseInputPin::Receive(sample);
        // S_FALSE also ends here, so a sample refused during a flush is neither recorded nor
        // counted.
        if (hr != S_OK) {
            return hr;
        }
        if (!sink_->keepSamples_) {
            Count(sample);
            return S_OK;
        }
        SampleRecord entry;
        const AM_SAMPLE2_PROPERTIES& props = m_SampleProps;
        entry.size = props.lActual;
        // Only the pointer is noted and no reference is taken, so the address serves for comparing
        // buffers, not for reading them later.
        entry.address = props.pbBuffer;
        entry.timeValid = (props.dwSampleFlags & AM_SAMPLE_TIMEVALID) != 0;
        entry.stopValid = (props.dwSampleFlags & AM_SAMPLE_STOPVALID) != 0;
        entry.start = props.tStart;
        entry.stop = props.tStop;
        entry.mediaTimeValid = SUCCEEDED(sample->GetMediaTime(&entry.mediaStart, &entry.mediaStop));
        entry.syncPoint = (props.dwSampleFlags & AM_SAMPLE_SPLICEPOINT) != 0;
        entry.discontinuity = (props.dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) != 0;
        entry.preroll = (props.dwSampleFlags & AM_SAMPLE_PREROLL) != 0;
        entry.typeChanged = (props.dwSampleFlags & AM_SAMPLE_TYPECHANGED) != 0 && props.pMediaType != nullptr;
        if (entry.typeChanged) {
            entry.type.Set(*props.pMediaType);
        }
        std::lock_guard<std::mutex> lock(sink_->recordMutex_);
        PinRecord& record = sink_->records_[static_cast<size_t>(index_)];
        // Taken before the bytes are appended: with 300 bytes stored, a 100-byte sample gets
        // offset 300 and data grows to 400. When bytes are not kept, the offset does not move.
        entry.dataOffset = static_cast<LONGLONG>(record.data.size());
        if (sink_->keepData_ && props.pbBuffer != nullptr && props.lActual > 0) {
            record.data.insert(record.data.end(), props.pbBuffer, props.pbBuffer + props.lActual);
        }
        record.samples.push_back(std::move(entry));
        // The sample must already be in the list, since the event stores its index, the new size
        // less one.
        record.events.push_back({PinEvent::Kind::Sample, record.samples.size() - 1});
        Counted(record, sample);
        return S_OK;
    }

    // Only counting and no delay: the batch passes the gate, then is counted,
    // each under one lock (a sink locking per sample was a large part of a
    // whole graph's time).
    HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override {
        // Recording and delays need per-sample handling, so those cases go to the base class, as
        // do null arguments.
        if (sink_->keepSamples_ || sink_->receiveDelay_ > 0 || samples == nullptr || processed == nullptr) {
            return CBaseInputPin::ReceiveMultiple(samples, count, processed);
        }
        *processed = 0;
        if (sink_->observer_) {
            // The observer runs for the whole batch before the gate, so it is also called for
            // samples that are refused afterwards.
            for (LONG i = 0; i < count; ++i) sink_->observer_(index_);
        }
        {
            std::unique_lock<std::mutex> lock(sink_->recordMutex_);
            sink_->recordChanged_.wait(lock, [this] { return sink_->gateOpen_; });
        }
        HRESULT hr = S_OK;
        while (*processed < count) {
            // The qualified call skips this class's Receive, which would pass the gate and count
            // again. The loop stops at the first result other than S_OK, and *processed then holds
            // the number accepted before it.
            hr = CBaseInputPin::Receive(samples[*processed]);
            if (hr != S_OK) {
                break;
            }
            ++*processed;
        }
        if (*processed > 0) {
            std::lock_guard<std::mutex> lock(sink_->recordMutex_);
            PinRecord& record = sink_->records_[static_cast<size_t>(index_)];
            for (LONG i = 0; i < *processed; ++i) {
                // m_SampleProps describes just the latest sample by now, so each length is read
                // from the sample itself. Passing false leaves a single wake-up for the whole
                // batch.
                Counted(record, samples[i], samples[i]->GetActualDataLength(), false);
            }
            sink_->recordChanged_.notify_all();
        }
        return hr;
    }

    // A sample only counted (the record lock is not held).
    void Count(IMediaSample* sample) {
        std::lock_guard<std::mutex> lock(sink_->recordMutex_);
        Counted(sink_->records_[static_cast<size_t>(index_)], sample);
    }

    // Counts a received sample and holds it when asked (the record lock is
    // held).
    void Counted(PinRecord& record, IMediaSample* sample) { Counted(record, sample, m_SampleProps.lActual, true); }
    void Counted(PinRecord& record, IMediaSample* sample, LONG actual, bool notify) {
        ++record.sampleCount;
        record.byteCount += actual;
        // After HoldSamples(0, 2) the next two samples on pin 0 gain a reference each and the
        // third passes untouched. The reference keeps a sample from going back to its allocator
        // until ReleaseHeld.
        if (sink_->toHold_[static_cast<size_t>(index_)] > 0) {
            --sink_->toHold_[static_cast<size_t>(index_)];
            sample->AddRef();
            sink_->held_.push_back(sample);
        }
        if (notify) {
            sink_->recordChanged_.notify_all();
        }
    }

    HRESULT STDMETHODCALLTYPE EndOfStream() override {
        // An end of stream that arrives while the pin is stopped or flushing is turned away and
        // not counted.
        const HRESULT hr = CheckStreaming();
        if (hr != S_OK) {
            return hr;
        }
        std::lock_guard<std::mutex> lock(sink_->recordMutex_);
        PinRecord& record = sink_->records_[static_cast<size_t>(index_)];
        ++record.endOfStreams;
        record.events.push_back({PinEvent::Kind::EndOfStream});
        // Set before CompleteIfDone, which reads it. While paused that call does nothing, and Run
        // asks again.
        sink_->ended_[static_cast<size_t>(index_)] = true;
        sink_->CompleteIfDone();
        sink_->recordChanged_.notify_all();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE BeginFlush() override {
        // The base class marks the pin as flushing before the gate opens, so a Receive freed by
        // the gate is refused instead of being recorded as data. The gate then stays open until a
        // caller closes it again.
        CBaseInputPin::BeginFlush();
        std::lock_guard<std::mutex> lock(sink_->recordMutex_);
        sink_->gateOpen_ = true;
        PinRecord& record = sink_->records_[static_cast<size_t>(index_)];
        ++record.flushes;
        record.events.push_back({PinEvent::Kind::BeginFlush});
        // Clearing both flags lets EC_COMPLETE be sent again, once this pin has had a new end of
        // stream.
        sink_->ended_[static_cast<size_t>(index_)] = false;
        sink_->completeSent_ = false;
        sink_->recordChanged_.notify_all();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE EndFlush() override {
        CBaseInputPin::EndFlush();
        std::lock_guard<std::mutex> lock(sink_->recordMutex_);
        // This event is the mark at which DataSinceLastFlush cuts the data.
        sink_->records_[static_cast<size_t>(index_)].events.push_back({PinEvent::Kind::EndFlush});
        sink_->recordChanged_.notify_all();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override {
        CBaseInputPin::NewSegment(start, stop, rate);
        std::lock_guard<std::mutex> lock(sink_->recordMutex_);
        PinEvent event{PinEvent::Kind::NewSegment};
        event.start = start;
        event.stop = stop;
        event.rate = rate;
        sink_->records_[static_cast<size_t>(index_)].events.push_back(event);
        sink_->recordChanged_.notify_all();
        return S_OK;
    }

private:
    RecordingSinkFilter* const sink_;
    const int index_;
};

RecordingSinkFilter::RecordingSinkFilter(int inputPins, LPUNKNOWN outer, HRESULT* result)
    : CBaseFilter("Recording sink", outer, &lock_, CLSID_HostRecordingSink, result) {
    // At least one pin is made, so pins_.front() below is valid. The per-pin vectors are sized
    // first because the pins index into them.
    const int count = inputPins < 1 ? 1 : inputPins;
    records_.resize(static_cast<size_t>(count));
    toHold_.assign(static_cast<size_t>(count), 0);
    ended_.assign(static_cast<size_t>(count), false);
    for (int i = 0; i < count; ++i) {
        // A lone pin is called "Input"; with three they are "Input 1" to "Input 3", while their
        // indexes run from 0 to 2.
        const Platform::WString name =
            count == 1 ? Platform::WString(WSTR("Input")) : WSTR("Input ") + Platform::WStrFromInt64(i + 1);
        HRESULT hr = S_OK;
        pins_.push_back(std::make_unique<InputPin>(this, i, name.c_str(), &hr));
        if (FAILED(hr) && result != nullptr) {
            *result = hr;
        }
    }
    HRESULT hr = S_OK;
    position_ = std::make_unique<CPosPassThru>("Recording sink position", GetOwner(), &hr, pins_.front().get());
}

RecordingSinkFilter::~RecordingSinkFilter() {
    // Held samples go back while the pins still exist, and position_ goes before the pins because
    // it was built on the first one.
    ReleaseHeld();
    position_.reset();
    pins_.clear();
}

CUnknown* WINAPI RecordingSinkFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* filter = new (std::nothrow) RecordingSinkFilter(1, outer, result);
    if (filter == nullptr && result != nullptr) {
        *result = E_OUTOFMEMORY;
    }
    return filter;
}

HRESULT STDMETHODCALLTYPE RecordingSinkFilter::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IMediaSeeking) || IsEqualGUID(riid, IID_IMediaPosition)) {
        // position_ was created with this filter's owner as its outer object, so its ordinary
        // QueryInterface would lead back here. The non-delegating one answers from the object
        // itself.
        return position_->NonDelegatingQueryInterface(riid, object);
    }
    return CBaseFilter::NonDelegatingQueryInterface(riid, object);
}

// The pointer is borrowed: pins_ keeps ownership and no reference is added.
CBasePin* RecordingSinkFilter::GetPin(int n) {
    return (n >= 0 && n < GetPinCount()) ? pins_[static_cast<size_t>(n)].get() : nullptr;
}

// Unconnected pins are skipped, so with two of three pins connected two ends are enough; with none
// connected nothing is sent. completeSent_ limits this to one event until a flush or Stop clears
// it. The event goes out with recordMutex_ held, so a handler must not call back on the same
// thread into a method that takes that lock.
void RecordingSinkFilter::CompleteIfDone() {
    if (completeSent_ || m_State != State_Running) {
        return;
    }
    bool anyConnected = false;
    for (size_t i = 0; i < pins_.size(); ++i) {
        if (!records_[i].connected) {
            continue;
        }
        anyConnected = true;
        if (!ended_[i]) {
            return;
        }
    }
    if (anyConnected) {
        completeSent_ = true;
        NotifyEvent(EC_COMPLETE, S_OK, 0);
    }
}

HRESULT STDMETHODCALLTYPE RecordingSinkFilter::Stop() {
    SetReceiveGate(true);  // a waiting Receive must end before the pins go inactive
    CAutoLock lock(&lock_);
    const HRESULT hr = CBaseFilter::Stop();
    // Taken after lock_, as in Run; code that already holds recordMutex_ must not go on to take
    // lock_. The records themselves survive a stop, and only the completion state starts over.
    std::lock_guard<std::mutex> records(recordMutex_);
    ended_.assign(ended_.size(), false);
    completeSent_ = false;
    return hr;
}

HRESULT STDMETHODCALLTYPE RecordingSinkFilter::Pause() {
    CAutoLock lock(&lock_);
    return CBaseFilter::Pause();
}

HRESULT STDMETHODCALLTYPE RecordingSinkFilter::Run(REFERENCE_TIME start) {
    CAutoLock lock(&lock_);
    // The base class must switch to running first, because CompleteIfDone does nothing in any
    // other state.
    const HRESULT hr = CBaseFilter::Run(start);
    if (SUCCEEDED(hr)) {
        std::lock_guard<std::mutex> records(recordMutex_);
        CompleteIfDone();  // an end that came while paused
    }
    return hr;
}

void RecordingSinkFilter::SetReceiveGate(bool open) {
    std::lock_guard<std::mutex> lock(recordMutex_);
    // Changed under the lock so that a Receive between testing the gate and going to sleep cannot
    // miss the wake-up.
    gateOpen_ = open;
    recordChanged_.notify_all();
}

void RecordingSinkFilter::HoldSamples(int pin, size_t count) {
    std::lock_guard<std::mutex> lock(recordMutex_);
    // The count replaces what was left of an earlier request rather than adding to it. at() throws
    // for a pin out of range, including a negative one.
    toHold_.at(static_cast<size_t>(pin)) = count;
}

void RecordingSinkFilter::ReleaseHeld() {
    std::vector<IMediaSample*> held;
    {
        std::lock_guard<std::mutex> lock(recordMutex_);
        // The list is swapped out and released after the lock is dropped, since a Release can run
        // allocator code. Requests not yet used up are cancelled too.
        held.swap(held_);
        toHold_.assign(toHold_.size(), 0);
    }
    for (IMediaSample* sample : held) {
        sample->Release();
    }
}

size_t RecordingSinkFilter::HeldCount() {
    std::lock_guard<std::mutex> lock(recordMutex_);
    return held_.size();
}

void RecordingSinkFilter::SetAcceptedTypes(std::vector<CMediaType> types) {
    std::lock_guard<std::mutex> lock(recordMutex_);
    // Affects later type checks only; an existing connection stays as it is.
    accepted_ = std::move(types);
}

PinRecord RecordingSinkFilter::Record(int pin) {
    std::lock_guard<std::mutex> lock(recordMutex_);
    // Returns a copy made under the lock, so the caller can read it while streaming goes on.
    return records_.at(static_cast<size_t>(pin));
}

void RecordingSinkFilter::ClearRecords() {
    std::lock_guard<std::mutex> lock(recordMutex_);
    for (PinRecord& record : records_) {
        // Connection state is carried over, as no new connect would restore it and CompleteIfDone
        // depends on it. Held samples and the ended flags are left alone.
        const CMediaType type = record.connectionType;
        const bool connected = record.connected;
        record = PinRecord{};
        record.connectionType = type;
        record.connected = connected;
    }
}

bool RecordingSinkFilter::WaitForEndOfStream(int pin, int count, DWORD milliseconds) {
    std::unique_lock<std::mutex> lock(recordMutex_);
    return recordChanged_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
        // The count runs on across stops and flushes until ClearRecords, so waiting for the end of
        // a second run means passing 2.
        return records_.at(static_cast<size_t>(pin)).endOfStreams >= count;
    });
}

bool RecordingSinkFilter::WaitForSamples(int pin, size_t count, DWORD milliseconds) {
    std::unique_lock<std::mutex> lock(recordMutex_);
    return recordChanged_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
        // Uses sampleCount rather than the sample list, so it also works when samples are only
        // counted.
        return records_.at(static_cast<size_t>(pin)).sampleCount >= count;
    });
}

}  // namespace Host
