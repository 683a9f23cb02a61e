/*
 * Holds the host's callbacks, each paired with a context pointer, and turns them into answers for
 * navigation. The setters store a pair under the lock; the lookups copy the callback out, release
 * the lock and only then call, so a callback may itself install another without a deadlock. A
 * position lookup chains two callbacks, time to frame and then frame to position, and a duration
 * lookup converts seconds to 100-nanosecond units. Reference counts and interface queries go to
 * the owner.
 */
#include "filter/DemuxerIMPEGSplitterSeeking.h"

#include <cstring>
#include <limits>

namespace DMX {

namespace {

constexpr double kUnitsPerSecond = 10000000.0;
// 2^63: the first product that no longer fits a signed 64-bit count.
constexpr double kFirstOverflow = 9223372036854775808.0;

// Copies bytes because the target is a plain byte buffer with no promised alignment; the value
// keeps the machine's byte order.
void PutU32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

}  // namespace

DemuxerIMPEGSplitterSeeking::DemuxerIMPEGSplitterSeeking(LPUNKNOWN owner) : owner_(owner) {}

DemuxerIMPEGSplitterSeeking::~DemuxerIMPEGSplitterSeeking() = default;

HRESULT STDMETHODCALLTYPE DemuxerIMPEGSplitterSeeking::QueryInterface(REFIID riid, void** object) {
    return owner_->QueryInterface(riid, object);
}

ULONG STDMETHODCALLTYPE DemuxerIMPEGSplitterSeeking::AddRef() { return owner_->AddRef(); }

ULONG STDMETHODCALLTYPE DemuxerIMPEGSplitterSeeking::Release() { return owner_->Release(); }

HRESULT STDMETHODCALLTYPE DemuxerIMPEGSplitterSeeking::Reserved() { return S_OK; }

HRESULT STDMETHODCALLTYPE DemuxerIMPEGSplitterSeeking::SetDurationCallback(DurationCallback callback,
                                                                         void* context) {
    std::lock_guard<std::mutex> guard(lock_);
    // A null callback uninstalls the earlier one, and GetExternalDuration then reports INT64_MAX.
    duration_ = callback;
    durationContext_ = context;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DemuxerIMPEGSplitterSeeking::SetTimeToFrameCallback(TimeToFrameCallback callback,
                                                                            void* context) {
    std::lock_guard<std::mutex> guard(lock_);
    timeToFrame_ = callback;
    timeToFrameContext_ = context;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DemuxerIMPEGSplitterSeeking::SetFrameToPositionCallback(FrameToPositionCallback callback,
                                                                                void* context) {
    std::lock_guard<std::mutex> guard(lock_);
    frameToPosition_ = callback;
    frameToPositionContext_ = context;
    return S_OK;
}

bool DemuxerIMPEGSplitterSeeking::HasPositionCallbacks() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Both are required, as LookupPosition needs one after the other. The answer can be outdated
    // once the lock is released, so LookupPosition checks again.
    return timeToFrame_ != nullptr && frameToPosition_ != nullptr;
}

// The caller provides kOutsidePositionRecordSize bytes. S_FALSE means the host's second callback
// found no position; E_FAIL means a callback is not installed.
HRESULT DemuxerIMPEGSplitterSeeking::LookupPosition(int64_t time, uint8_t* record) {
    if (record == nullptr) return E_POINTER;
    TimeToFrameCallback timeToFrame = nullptr;
    void* timeToFrameContext = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        timeToFrame = timeToFrame_;
        timeToFrameContext = timeToFrameContext_;
    }
    if (timeToFrame == nullptr) return E_FAIL;
    const uint32_t frame = timeToFrame(time, timeToFrameContext);
    std::memset(record, 0, kOutsidePositionRecordSize);
    // The first eight bytes are set before the host sees the record, and the rest is zero.
    PutU32(record, 1);
    PutU32(record + 4, frame);
    FrameToPositionCallback frameToPosition = nullptr;
    void* frameToPositionContext = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Read only after the first callback returned, so a replacement installed meanwhile is the
        // one used.
        frameToPosition = frameToPosition_;
        frameToPositionContext = frameToPositionContext_;
    }
    if (frameToPosition == nullptr) return E_FAIL;
    return frameToPosition(frame, record, frameToPositionContext) ? S_OK : S_FALSE;
}

int64_t DemuxerIMPEGSplitterSeeking::GetExternalDuration() {
    DurationCallback duration = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        duration = duration_;
    }
    if (duration == nullptr) return std::numeric_limits<int64_t>::max();
    // The callback is handed the field that holds its context.
    const double units = duration(&durationContext_) * kUnitsPerSecond;
    // Also false for NaN; the conversion is undefined outside the range.
    if (!(units >= 0.0 && units < kFirstOverflow)) return std::numeric_limits<int64_t>::max();
    // A duration of 2.5 seconds gives 25,000,000.
    return static_cast<int64_t>(units);
}

}  // namespace DMX
