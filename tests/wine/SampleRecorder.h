#pragma once
// A Sample Grabber callback that records what reaches it: every sample's
// bytes, times and flags, in arrival order.

#include <windows.h>

#include <dshow.h>
#include <qedit.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/com/CUnknown.h"

namespace WineTest {

struct RecordedSample {
    std::vector<uint8_t> bytes;
    bool hasTime = false;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    bool hasMediaTime = false;
    LONGLONG mediaStart = 0;
    LONGLONG mediaStop = 0;
    bool syncPoint = false;
    bool discontinuity = false;
};

class SampleRecorder : public CUnknown, public ISampleGrabberCB {
public:
    SampleRecorder() : CUnknown("SampleRecorder", nullptr) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

    STDMETHODIMP SampleCB(double sampleTime, IMediaSample* sample) override;
    STDMETHODIMP BufferCB(double sampleTime, BYTE* buffer, LONG length) override;

    std::vector<RecordedSample> Samples() const;
    // Every recorded byte, in order.
    std::vector<uint8_t> Bytes() const;
    void Clear();

private:
    mutable std::mutex lock_;
    std::vector<RecordedSample> samples_;
};

}  // namespace WineTest
