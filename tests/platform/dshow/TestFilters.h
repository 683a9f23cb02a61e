/*
 * Gives tests both ends of a filter connection plus the surroundings a filter expects, a graph
 * with an event sink and a clock. Tests steer them through public fields, such as the offered
 * types, the wanted buffers and the answer of Receive, and read counters and records back
 * afterwards. Each filter owns its single pin, and the pin points back at the filter to reach
 * those settings and records.
 */
#pragma once
// Small filters over the base classes for their own tests: a source whose
// output pin pushes samples the test hands it, and a sink whose input pin
// keeps what it receives.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/DShow.h"

namespace TestFilters {

PLATFORM_DEFINE_GUID(CLSID_TestPushSource, "{9A1C4E2B-3D5F-4A6B-8C7D-0E1F2A3B4C5D}");
PLATFORM_DEFINE_GUID(CLSID_TestSink, "{1B2C3D4E-5F60-4718-92A3-B4C5D6E7F809}");

CMediaType StreamType(const GUID& subtype);

// Has no streaming thread of its own: Push delivers on the thread that calls it.
class PushSource : public CBaseFilter {
public:
    class OutputPin : public CBaseOutputPin {
    public:
        OutputPin(PushSource* filter, HRESULT* result);
        HRESULT CheckMediaType(const CMediaType* mt) override;
        HRESULT GetMediaType(int position, CMediaType* mt) override;
        HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

        // Four buffers of 1024 bytes, alignment 1, no prefix. A test that pushes larger samples
        // raises the size before connecting, because DecideBufferSize reads it during the
        // connection.
        ALLOCATOR_PROPERTIES wanted{4, 1024, 1, 0};
        int activeCalls = 0;
        int inactiveCalls = 0;
        HRESULT Active() override;
        HRESULT Inactive() override;

    private:
        // Not owned. The filter owns the pin through out_, so the pointer stays valid for the
        // pin's whole life.
        PushSource* const source_;
    };

    explicit PushSource(std::vector<CMediaType> offered);
    ~PushSource() override;

    int GetPinCount() override { return 1; }
    // Hands out a plain pointer without adding a reference; a caller that keeps it must add its
    // own.
    CBasePin* GetPin(int n) override { return n == 0 ? out_.get() : nullptr; }
    OutputPin* Out() { return out_.get(); }

    // A buffer from the agreed allocator filled with bytes, delivered.
    HRESULT Push(const std::vector<BYTE>& bytes, REFERENCE_TIME start, REFERENCE_TIME stop);

    // Read anew on each type check and enumeration, so a change takes effect at the next
    // connection attempt.
    std::vector<CMediaType> offered;

private:
    // Declared before out_ and so destroyed after it, because the pin keeps this lock's address.
    CCritSec lock_;
    std::unique_ptr<OutputPin> out_;
};

class Sink : public CBaseFilter {
public:
    // Copy of one sample, independent of the sample's lifetime.
    struct Received {
        std::vector<BYTE> bytes;
        REFERENCE_TIME start = 0;
        REFERENCE_TIME stop = 0;
        // Tells whether the sample carried a time; if false, start and stop mean nothing.
        bool timed = false;
        bool syncPoint = false;
        bool discontinuity = false;
    };

    class InputPin : public CBaseInputPin {
    public:
        InputPin(Sink* filter, HRESULT* result);
        HRESULT CheckMediaType(const CMediaType* mt) override;
        HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
        HRESULT STDMETHODCALLTYPE EndOfStream() override;
        HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;

        GUID acceptedSubtype = GUID_NULL;  // GUID_NULL accepts every stream type
        // Reported only while offerRequirements is true; otherwise the pin answers E_NOTIMPL,
        // which tells the other side it has no wishes.
        ALLOCATOR_PROPERTIES requirements{};
        bool offerRequirements = false;
        HRESULT answer = S_OK;              // what Receive returns after keeping the sample
        bool holdSamples = false;           // keep references instead of releasing at once
        // Each entry owns one reference, given back by ReleaseHeld or the sink's destructor.
        // Guarded by the sink's recordMutex_.
        std::vector<IMediaSample*> held;

    private:
        Sink* const sink_;
    };

    Sink();
    ~Sink() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? in_.get() : nullptr; }
    InputPin* In() { return in_.get(); }

    std::vector<Received> Samples();
    int EndOfStreams();
    void ReleaseHeld();

private:
    friend class InputPin;
    CCritSec lock_;
    // Guards received_, endOfStreams_ and the pin's held list. It is separate from the filter
    // lock, so reading results does not contend with state changes.
    std::mutex recordMutex_;
    std::vector<Received> received_;
    int endOfStreams_ = 0;
    // Declared last so that the pin goes first, while the lock and the mutex it uses still exist.
    std::unique_ptr<InputPin> in_;
};

// Event sink and filter graph stand-in that records NotifyEvent calls.
class EventRecorder : public CUnknown, public IFilterGraph, public IMediaEventSink {
public:
    EventRecorder() : CUnknown("EventRecorder", nullptr) {}
    // Both interfaces bring their own IUnknown methods; the macro implements them once and routes
    // them to the owner object.
    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    HRESULT STDMETHODCALLTYPE Notify(LONG code, LONG_PTR param1, LONG_PTR param2) override;
    // The graph operations are refused: this object only lets a filter join something that takes
    // its events.
    HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter*, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reconnect(IPin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Disconnect(IPin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() override { return E_NOTIMPL; }

    struct Event {
        LONG code;
        LONG_PTR param1;
        LONG_PTR param2;
    };
    // In order of arrival, one entry for each Notify call.
    std::vector<Event> events;
};

// A reference clock the test sets by hand.
class ManualClock : public CUnknown, public IReferenceClock {
public:
    ManualClock() : CUnknown("ManualClock", nullptr) {}
    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;
    HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* time) override;
    // Advises are refused, so nothing can wait on this clock; it can only be read.
    HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME, REFERENCE_TIME, HEVENT, DWORD_PTR*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE, DWORD_PTR*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR) override { return E_NOTIMPL; }
    // In 100 ns units. It moves only when the test assigns it.
    REFERENCE_TIME now = 0;
};

}  // namespace TestFilters
