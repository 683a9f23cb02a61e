#pragma once
// A renderer for test graphs that records, per input pin, everything that
// reaches it: the connection type, every sample (times, media times, sync
// point, discontinuity, preroll, size, a changed type and, when asked,
// the bytes), and NewSegment, end of stream and flushes in order.
//
// It behaves as renderers do for the graph: EC_COMPLETE once every
// connected pin has had end of stream while running (or at Run, for an
// end that came while paused), again after a flush; IMediaSeeking and
// IMediaPosition pass through to the pin upstream of its first input.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dshow/CBaseFilter.h"
#include "platform/dshow/CBaseInputPin.h"
#include "platform/dshow/CPosPassThru.h"

namespace Host {

PLATFORM_DEFINE_GUID(CLSID_HostRecordingSink, "{C84E1D26-5B3A-4F97-8E20-7A6D9B1C3F58}");

struct SampleRecord {
    LONG size = 0;
    bool timeValid = false;
    bool stopValid = false;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    bool mediaTimeValid = false;
    LONGLONG mediaStart = 0;
    LONGLONG mediaStop = 0;
    bool syncPoint = false;
    bool discontinuity = false;
    bool preroll = false;
    bool typeChanged = false;
    CMediaType type;              // the changed type, when typeChanged
    LONGLONG dataOffset = 0;      // where its bytes start in PinRecord::data
    const BYTE* address = nullptr;  // the sample's buffer as it arrived
};

struct PinEvent {
    enum class Kind { Sample, NewSegment, EndOfStream, BeginFlush, EndFlush };
    Kind kind;
    size_t sample = 0;  // index into PinRecord::samples for a Sample
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    double rate = 0;
};

struct PinRecord {
    CMediaType connectionType;
    bool connected = false;
    std::vector<SampleRecord> samples;
    std::vector<PinEvent> events;
    std::vector<BYTE> data;  // every sample's bytes, in order, when kept
    // Every sample received and its bytes, kept or not.
    size_t sampleCount = 0;
    int64_t byteCount = 0;
    int endOfStreams = 0;
    int flushes = 0;

    // The bytes received since the last EndFlush (what survives a flush).
    std::vector<BYTE> DataSinceLastFlush() const;
};

class RecordingSinkFilter : public CBaseFilter {
public:
    explicit RecordingSinkFilter(int inputPins = 1, LPUNKNOWN outer = nullptr, HRESULT* result = nullptr);
    ~RecordingSinkFilter() override;

    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    int GetPinCount() override { return static_cast<int>(pins_.size()); }
    CBasePin* GetPin(int n) override;

    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;

    // Options, set before streaming.
    void SetKeepData(bool keep) { keepData_ = keep; }
    // Off: samples are only counted (PinRecord::sampleCount, byteCount),
    // with no record, event or bytes each, so that a long run costs no
    // memory per sample. On at first.
    void SetKeepSamples(bool keep) { keepSamples_ = keep; }
    // Accepts only types that match one of these (partially); all when empty.
    void SetAcceptedTypes(std::vector<CMediaType> types);
    // Each Receive waits this long first (back pressure).
    void SetReceiveDelay(DWORD milliseconds) { receiveDelay_ = milliseconds; }
    // Called on the delivering thread with the pin's index at the start of
    // each Receive (before the gate); empty: none. Set while stopped.
    void SetSampleObserver(std::function<void(int pin)> observer) { observer_ = std::move(observer); }

    // Receive gate: while closed, Receive waits (back pressure a test
    // controls). BeginFlush and Stop open it. Open at first.
    void SetReceiveGate(bool open);
    // Keeps a reference on the next count samples received on pin (their
    // memory stays the sample's) until ReleaseHeld.
    void HoldSamples(int pin, size_t count);
    void ReleaseHeld();
    size_t HeldCount();
    PinRecord Record(int pin = 0);
    void ClearRecords();
    // Waits until pin has had count ends of stream in all; false on time-out.
    bool WaitForEndOfStream(int pin, int count, DWORD milliseconds);
    bool WaitForSamples(int pin, size_t count, DWORD milliseconds);

private:
    class InputPin;
    friend class InputPin;

    // Sends EC_COMPLETE when running and every connected pin ended (the
    // record lock is held).
    void CompleteIfDone();

    CCritSec lock_;
    std::vector<std::unique_ptr<InputPin>> pins_;
    std::unique_ptr<CPosPassThru> position_;

    std::mutex recordMutex_;
    std::condition_variable recordChanged_;
    std::vector<PinRecord> records_;
    std::vector<bool> ended_;  // end of stream seen since the last flush or run
    bool completeSent_ = false;
    std::vector<CMediaType> accepted_;
    std::atomic<bool> keepData_{true};
    std::atomic<bool> keepSamples_{true};
    std::atomic<DWORD> receiveDelay_{0};
    std::function<void(int)> observer_;
    bool gateOpen_ = true;  // under recordMutex_
    std::vector<size_t> toHold_;          // per pin, under recordMutex_
    std::vector<IMediaSample*> held_;     // under recordMutex_
};

}  // namespace Host
