#pragma once
// The filter's one input pin, "Input". It admits exactly the twenty
// (major type, subtype) pairs of its media-type table, offers them in
// that order, connects only to an upstream asynchronous reader and pulls
// the source's bytes in order on a thread of its own. It refuses
// IMemInputPin: nothing may push samples into it.
//
// Connection: CheckConnect makes the sequential input allocator the pin's
// allocator and offers it to the reader, which must take it (the receive
// path parses in place out of its buffers); CompleteConnect has the filter
// open the source. Each pulled buffer goes, under the receive lock, to the
// filter's receive path.
//
// Locks: the pin's lock is the filter lock; flushes take the filter lock,
// then the receive lock; the pull reader's own locks come after both.

#include <atomic>
#include <cstddef>

#include "filter/CAdaptivePullPin.h"
#include "filter/CSequentialAllocator.h"
#include "navigation/NavInput.h"
#include "platform/DShow.h"

namespace DMX {

class DemuxerFilter;

class DemuxerPinInput : public CBaseInputPin, public NavInput {
public:
    static constexpr size_t kMediaTypeCount = 20;
    // The media-type table, also the registration record's "Input" pin types.
    static const AMOVIESETUP_MEDIATYPE* MediaTypes();

    DemuxerPinInput(DemuxerFilter* filter, HRESULT* result);
    ~DemuxerPinInput() override;

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // S_OK for a pair of the table, else S_FALSE.
    HRESULT CheckMediaType(const CMediaType* mt) override;
    // Entry position of the table, major type and subtype only;
    // VFW_S_NO_MORE_ITEMS past the end.
    HRESULT GetMediaType(int position, CMediaType* mt) override;

    // The peer must offer IAsyncReader and take the pin's allocator.
    HRESULT CheckConnect(IPin* pin) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Streaming from the start of Active to the end of Inactive: the
    // filter counts as paused only once its pins are active, and the pull
    // thread may reach the end of a short source before that.
    HRESULT CheckStreaming() override;

    // IPin
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;
    // IMemInputPin (reached only through the base class): S_FALSE.
    HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override;

    // The pull reader took a new range.
    virtual HRESULT OnSeek();
    // Whether the pull thread goes on: some output pin still wants data.
    virtual bool KeepReading();
    // One pulled buffer: CAdaptivePullPin::kFlushing while flushing, VFW_E_RUNTIME_ERROR after
    // a runtime error, else the filter's receive.
    HRESULT PulledReceive(IMediaSample* sample, REFERENCE_TIME sampleStart, REFERENCE_TIME rangeStart);

    // NavInput: byte positions x 10,000,000.
    HRESULT Seek(int64_t start, int64_t stop, bool restart) override;
    // 0 when not connected or the reader fails.
    int64_t GetTotalLength() override;
    int64_t GetAvailableLength() override;

    DemuxerFilter* Filter() const { return filter_; }
    CAdaptivePullPin& PullReader() { return puller_; }
    // The connected reader, or null.
    IAsyncReader* Reader() const { return puller_.GetReader(); }
    // The pin's allocator while connected, or null.
    CSequentialAllocator* SequentialAllocator() const { return sequential_; }

private:
    class CImplPullPin : public CAdaptivePullPin {
    public:
        explicit CImplPullPin(DemuxerPinInput* pin) : pin_(pin) {}
        ~CImplPullPin() override;

    protected:
        // 512 buffers of 2048 bytes by default; the reader must agree the
        // preferred allocator (VFW_E_NO_ALLOCATOR otherwise).
        HRESULT DecideAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props) override;
        HRESULT Receive(IMediaSample* sample, REFERENCE_TIME sampleStart, REFERENCE_TIME rangeStart) override;
        HRESULT EndOfStream() override;
        // Aborts playback (EC_ERRORABORT): the loop has ended without end of stream.
        void OnError(HRESULT hr) override;
        HRESULT BeginFlush() override;
        HRESULT EndFlush() override;
        HRESULT OnSeek() override;
        bool KeepReading() override;
        bool Flushing() override;
        CCritSec* OuterLock() override;

    private:
        DemuxerPinInput* const pin_;
    };

    // Lengths from the reader; false when there is none or it fails.
    bool Lengths(LONGLONG* total, LONGLONG* available) const;

    DemuxerFilter* const filter_;
    CImplPullPin puller_;
    CSequentialAllocator* sequential_ = nullptr;  // = m_pAllocator while connected
    std::atomic<bool> active_{false};
};

}  // namespace DMX
