#pragma once
// A pass-through filter for testing the base classes in real graphs: its
// input pin ("In") pulls a byte stream from an upstream IAsyncReader on a
// thread of its own, and its output pin ("Out", a dynamic output pin)
// copies the bytes into samples of its own allocator and sends them
// downstream through an output queue.
//
// Samples are stamped with their byte range: start and stop time are byte
// positions x 10,000,000 (one second per byte, as IAsyncReader does), the
// media times are the byte positions themselves. The first sample after
// the start of streaming or a seek is a discontinuity, after a NewSegment.
//
// The output pin answers IMediaSeeking in media time on that scale, so a
// seek to byte position p is a seek to p x 10,000,000. A source that is
// still growing (VFW_S_ESTIMATED) is followed to its final end. A read
// failure ends the stream with EC_ERRORABORT.
//
// Portable code: the same filter runs in the host graph on Linux and in
// the system's graph on Windows.

#include <atomic>
#include <memory>

#include "platform/DShow.h"

namespace PassThrough {

PLATFORM_DEFINE_GUID(CLSID_PassThroughFilter, "{5E0C7B94-2A61-4F3D-9B8E-6C1D0A7F2E45}");

class PassThroughFilter : public CBaseFilter {
public:
    explicit PassThroughFilter(LPUNKNOWN outer = nullptr, HRESULT* result = nullptr);
    ~PassThroughFilter() override;

    // For class-factory tables.
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);
    // The registration record (merit "do not use": only tests place it).
    static const AMOVIESETUP_FILTER* Registration();
    const AMOVIESETUP_FILTER* GetSetupData() override { return Registration(); }

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int n) override;

    // The output pin activates before the input pin starts pulling, and the
    // pull thread stops before the output pin's queue goes.
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;

    // Bytes per read (and per output sample); set before connecting.
    void SetReadSize(LONG bytes) { readSize_ = bytes < 1 ? 1 : bytes; }
    LONG ReadSize() const { return readSize_; }

private:
    class InputPin;
    class OutputPin;
    class PullThread;
    class Seeking;
    friend class InputPin;
    friend class OutputPin;
    friend class PullThread;
    friend class Seeking;

    // A new start in bytes: while streaming, a flush downstream, the pull
    // thread paused, NewSegment and the thread again.
    HRESULT Reposition(LONGLONG startByte);

    CCritSec lock_;
    CCritSec seekLock_;  // the seeking object's values, apart from the state lock
    std::atomic<LONG> readSize_{4096};
    std::unique_ptr<InputPin> input_;
    std::unique_ptr<OutputPin> output_;
    std::unique_ptr<PullThread> thread_;
    std::unique_ptr<Seeking> seeking_;
};

}  // namespace PassThrough
