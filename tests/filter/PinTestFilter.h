/*
 * Lets tests run real output pins without a demultiplexer. Each pin receives the test filter
 * twice, as its owner and as its host, so its requests come back to values the test has set, and
 * it shares the filter's lock. The input buffers are committed on construction, so a test can use
 * them at once. PinGraph only builds the graph: the test connects the pins, runs graph_ itself and
 * then reads what arrived from the sink.
 */
#pragma once
// A filter around output pins for tests: it owns a pin list, stands in for
// the demultiplexer as the pins' host (settings, input buffers, frame
// durations) and connects each pin to an input of a recording sink in a
// host graph.

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "filter/DemuxerPinOutputSimple.h"
#include "filter/OutPins.h"
#include "platform/host/FilterGraph.h"
#include "platform/host/RecordingSinkFilter.h"
#include "tests/filter/TestInputBuffers.h"

namespace DMX::test {

PLATFORM_DEFINE_GUID(CLSID_PinTestFilter, "{6B0E3F51-2C7A-4D9E-B1A4-93C5E2D07F16}");

// 88 bytes: a video format block with the frame duration at byte 40.
inline CMediaType VideoType(REFERENCE_TIME avgTimePerFrame = 400000, ULONG formatLength = 88) {
    CMediaType type;
    type.majortype = MEDIATYPE_Video;
    type.subtype = MEDIASUBTYPE_MPEG2_VIDEO;
    type.formattype = FORMAT_VideoInfo;
    BYTE* format = type.AllocFormatBuffer(formatLength);
    // Cleared by hand so that every byte outside the duration field has a known value.
    for (ULONG i = 0; i < formatLength; ++i) {
        format[i] = 0;
    }
    // The field takes bytes 40 to 47, so a block needs at least 48 bytes. A shorter one stays all
    // zero and carries no duration, which lets tests try truncated formats.
    if (formatLength >= 48) {
        std::memcpy(format + 40, &avgTimePerFrame, sizeof avgTimePerFrame);
    }
    return type;
}

// Reads back what VideoType stores; a format block under 48 bytes gives 0 instead of a read past
// its end.
inline REFERENCE_TIME AvgTimePerFrame(const AM_MEDIA_TYPE& type) {
    REFERENCE_TIME value = 0;
    if (type.cbFormat >= 48) {
        std::memcpy(&value, type.pbFormat + 40, sizeof value);
    }
    return value;
}

class PinTestFilter : public CBaseFilter, public OutputPinHost {
public:
    explicit PinTestFilter(int inputBuffers = 16, int bufferSize = 65536)
        : CBaseFilter("Pin test filter", nullptr, &lock_, CLSID_PinTestFilter), settings_(false) {
        input_ = new TestInputBuffers(inputBuffers, bufferSize);
        // The filter's own reference, given back in the destructor after Decommit.
        input_->AddRef();
        input_->Commit();
    }
    ~PinTestFilter() override {
        {
            // The pins hold this object as filter and host, so the list is emptied under the lock
            // while all members still exist. The inner scope frees the lock before the buffers go.
            CAutoLock lock(&lock_);
            pins_.RemoveAll();
        }
        input_->Decommit();
        input_->Release();
    }

    // Pin can be any class whose constructor takes these seven arguments, which is how tests put
    // their own pin types on the filter.
    template <class Pin = DemuxerPinOutputSimple>
    Pin* AddPin(uint8_t streamId, const CMediaType& type, uint32_t headerSkip = 0, uint32_t program = 1) {
        SPL::StreamIdentifier id;
        id.Set(program, streamId, 0, 0, 0);
        HRESULT hr = S_OK;
        auto* pin = new Pin(this, &lock_, &hr, WSTR("Out"), this, id, headerSkip);
        pin->AddMediaType(type);
        pins_.Add(pin);
        // Tells pin enumerators already handed out that the pin list has changed.
        IncrementPinVersion();
        return pin;
    }

    int GetPinCount() override { return static_cast<int>(pins_.GetCount()); }
    CBasePin* GetPin(int n) override { return pins_.GetPin(n); }
    DemuxerPinOutput* Pin(int n) { return pins_.GetPin(n); }
    OutPins& Pins() { return pins_; }
    CCritSec* FilterLock() { return &lock_; }
    TestInputBuffers& Input() { return *input_; }
    EConfig& Settings() { return settings_; }
    // Keyed by stream id alone, so pins with the same id in different programs share one duration.
    void SetFrameDuration(uint8_t streamId, uint32_t duration) { frameDurations_[streamId] = duration; }
    int SeekingQueries() const { return seekingQueries_; }

    const EConfig* GetSettings() override { return &settings_; }
    InputBufferLookup* GetInputBuffers() override { return input_; }
    // A stream without a set duration returns false and leaves *duration untouched.
    bool GetFrameDuration(const SPL::StreamIdentifier& identifier, uint32_t* duration) override {
        auto found = frameDurations_.find(identifier.streamId);
        if (found == frameDurations_.end()) {
            return false;
        }
        *duration = found->second;
        return true;
    }
    // Refuses each request but counts it, so a test can check through SeekingQueries how often the
    // pins asked.
    HRESULT QuerySeeking(REFIID /*riid*/, void** object) override {
        ++seekingQueries_;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    CCritSec lock_;
    EConfig settings_;
    TestInputBuffers* input_ = nullptr;
    OutPins pins_;
    std::map<uint8_t, uint32_t> frameDurations_;
    int seekingQueries_ = 0;
};

// A host graph: the test filter, a recording sink with one input per pin.
class PinGraph {
public:
    // A negative sinkPins gives the sink one input per pin; any other value, even 0, is taken as
    // it is. Stream ids count up from 0xE0, so pin 2 gets 0xE2.
    explicit PinGraph(int pins, const CMediaType& type = VideoType(), int sinkPins = -1) {
        graph_ = new Host::FilterGraph();
        graph_->AddRef();
        filter_ = new PinTestFilter();
        filter_->AddRef();
        for (int i = 0; i < pins; ++i) {
            filter_->AddPin(static_cast<uint8_t>(0xE0 + i), type);
        }
        sink_ = new Host::RecordingSinkFilter(sinkPins >= 0 ? sinkPins : pins);
        sink_->AddRef();
        graph_->AddFilter(filter_, WSTR("pins"));
        graph_->AddFilter(sink_, WSTR("sink"));
    }
    // Streaming stops before anything is released. The references taken in the constructor keep
    // both filters alive while the graph lets go of them.
    ~PinGraph() {
        graph_->Stop();
        graph_->Release();  // disconnects and removes both filters
        sink_->Release();
        filter_->Release();
    }
    HRESULT Connect(int pin) { return graph_->ConnectDirect(filter_->Pin(pin), sink_->GetPin(pin), nullptr); }
    // Stops at the first failure and leaves earlier pins connected. The count comes from the
    // filter, so pins added after construction are included and need a sink input with the same
    // index.
    HRESULT ConnectAll() {
        for (int i = 0; i < filter_->GetPinCount(); ++i) {
            const HRESULT hr = Connect(i);
            if (FAILED(hr)) {
                return hr;
            }
        }
        return S_OK;
    }

    Host::FilterGraph* graph_ = nullptr;
    PinTestFilter* filter_ = nullptr;
    Host::RecordingSinkFilter* sink_ = nullptr;
};

}  // namespace DMX::test
