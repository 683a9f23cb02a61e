/*
 * Copies each sample out of the graph's buffer as it is delivered, because the buffer is reused
 * afterwards. One mutex guards the list between the streaming thread and the test's, and readers
 * get copies, so they can look while the graph runs.
 */
#include "tests/wine/SampleRecorder.h"

namespace WineTest {

STDMETHODIMP SampleRecorder::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object != nullptr && riid == IID_ISampleGrabberCB) return GetInterface(static_cast<ISampleGrabberCB*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

STDMETHODIMP SampleRecorder::SampleCB(double, IMediaSample* sample) {
    if (sample == nullptr) return E_POINTER;
    RecordedSample record;
    BYTE* data = nullptr;
    const long length = sample->GetActualDataLength();
    if (length > 0 && SUCCEEDED(sample->GetPointer(&data)) && data != nullptr) record.bytes.assign(data, data + length);
    // GetTime also succeeds when only the start time is set, so any success code counts here,
    // whereas the media time needs S_OK.
    record.hasTime = SUCCEEDED(sample->GetTime(&record.start, &record.stop));
    record.hasMediaTime = sample->GetMediaTime(&record.mediaStart, &record.mediaStop) == S_OK;
    record.syncPoint = sample->IsSyncPoint() == S_OK;
    record.discontinuity = sample->IsDiscontinuity() == S_OK;
    // Locked only now, so a reader never waits for the copying of the sample's bytes.
    std::lock_guard<std::mutex> hold(lock_);
    samples_.push_back(std::move(record));
    return S_OK;
}

STDMETHODIMP SampleRecorder::BufferCB(double, BYTE*, LONG) { return E_NOTIMPL; }

std::vector<RecordedSample> SampleRecorder::Samples() const {
    std::lock_guard<std::mutex> hold(lock_);
    return samples_;
}

std::vector<uint8_t> SampleRecorder::Bytes() const {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<uint8_t> bytes;
    for (const RecordedSample& s : samples_) bytes.insert(bytes.end(), s.bytes.begin(), s.bytes.end());
    return bytes;
}

void SampleRecorder::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    samples_.clear();
}

}  // namespace WineTest
