#pragma once
// The filter's outside seeking part: IMPEGSplitterSeeking (the host's
// side) and NavOutsideSeeking (navigation's side) over the three stored
// callbacks. Its IUnknown is the filter's.
//
// The host installs callbacks from its own threads while navigation may
// call them; each callback and its context are stored and read together
// under a lock of this part alone (a leaf: no callback runs under it).

#include <mutex>

#include "filter/IMPEGSplitterSeeking.h"
#include "navigation/NavOutsideSeeking.h"

namespace DMX {

class DemuxerIMPEGSplitterSeeking : public IMPEGSplitterSeeking, public NavOutsideSeeking {
public:
    // owner: the filter's controlling unknown, which outlives this part.
    explicit DemuxerIMPEGSplitterSeeking(LPUNKNOWN owner);
    virtual ~DemuxerIMPEGSplitterSeeking();
    DemuxerIMPEGSplitterSeeking(const DemuxerIMPEGSplitterSeeking&) = delete;
    DemuxerIMPEGSplitterSeeking& operator=(const DemuxerIMPEGSplitterSeeking&) = delete;

    // IUnknown, the owner's.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IMPEGSplitterSeeking
    HRESULT STDMETHODCALLTYPE Reserved() override;
    HRESULT STDMETHODCALLTYPE SetDurationCallback(DurationCallback callback, void* context) override;
    HRESULT STDMETHODCALLTYPE SetTimeToFrameCallback(TimeToFrameCallback callback, void* context) override;
    HRESULT STDMETHODCALLTYPE SetFrameToPositionCallback(FrameToPositionCallback callback, void* context) override;

    // NavOutsideSeeking
    bool HasPositionCallbacks() const override;
    HRESULT LookupPosition(int64_t time, uint8_t* record) override;
    // Seconds x 10,000,000 truncated toward zero; INT64_MAX without a
    // callback, and for a duration that is not a finite number of seconds
    // from 0 up to INT64_MAX / 10,000,000.
    int64_t GetExternalDuration() override;

private:
    LPUNKNOWN const owner_;
    mutable std::mutex lock_;
    TimeToFrameCallback timeToFrame_ = nullptr;
    void* timeToFrameContext_ = nullptr;
    FrameToPositionCallback frameToPosition_ = nullptr;
    void* frameToPositionContext_ = nullptr;
    DurationCallback duration_ = nullptr;
    void* durationContext_ = nullptr;
};

}  // namespace DMX
