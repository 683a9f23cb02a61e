#pragma once
// The filter's one IMediaSeeking and IMediaPosition object; every output pin
// hands it out. It keeps the graph's start, stop, rate and time format
// (media time, frames or bytes) and hands every change to its host, the
// navigation manager. Its lock is the filter lock; the host's seek runs
// after it is released.
//
// Both base classes are CUnknowns over the same outer unknown (the filter):
// the position part's fields are unused, its methods read the seeking part's.

#include <cstdint>

#include "navigation/NavSeekFormat.h"
#include "navigation/NavSeekHost.h"
#include "platform/DShow.h"

namespace DMX {

class NavSeekImpl : public CSourceSeeking, public CSourcePosition, public NavSeekFormat {
public:
    // The byte stop that means "to the end of the source": the largest value
    // whose product with 10,000,000 fits in an i64.
    static constexpr int64_t kOpenStop = 922337203685;

    // host and lock outlive the object; outer is the filter's outer unknown.
    NavSeekImpl(NavSeekHost* host, LPUNKNOWN outer, CCritSec* lock);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return CSourceSeeking::GetOwner()->QueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return CSourceSeeking::GetOwner()->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return CSourceSeeking::GetOwner()->Release(); }
    // IMediaSeeking and IMediaPosition; anything else E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // IMediaSeeking
    HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID* format) override;
    HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID* format) override;
    HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID* format) override;
    HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID* format) override;
    // Re-expresses start, stop and duration in the new format. The byte
    // format without a bit rate (before a successful open): E_INVALIDARG,
    // nothing changed.
    HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID* format) override;
    // S_FALSE while the host is not opened.
    HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) override;
    HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* stop) override;
    HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* current) override;
    HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                                const GUID* sourceFormat) override;
    // With AM_SEEKING_ReturnTime the new start and stop come back in media time.
    HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                           DWORD stopFlags) override;
    HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* current, LONGLONG* stop) override;
    HRESULT STDMETHODCALLTYPE GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    // 0, NaN, infinities and magnitudes beyond float range: E_INVALIDARG.
    // A seek to the new rate that fails leaves the old rate in force.
    HRESULT STDMETHODCALLTYPE SetRate(double rate) override;
    HRESULT STDMETHODCALLTYPE GetRate(double* rate) override;

    // IMediaPosition (seconds)
    HRESULT STDMETHODCALLTYPE get_Duration(REFTIME* length) override;
    HRESULT STDMETHODCALLTYPE get_CurrentPosition(REFTIME* time) override;
    HRESULT STDMETHODCALLTYPE get_StopTime(REFTIME* time) override;
    HRESULT STDMETHODCALLTYPE put_CurrentPosition(REFTIME time) override;
    HRESULT STDMETHODCALLTYPE put_StopTime(REFTIME time) override;
    HRESULT STDMETHODCALLTYPE put_Rate(double rate) override;
    HRESULT STDMETHODCALLTYPE get_Rate(double* rate) override;

    // Duration := the host's, in the current format; a stop that equalled
    // the old duration follows it. S_FALSE while not opened. Lock held.
    HRESULT UpdateDuration();
    // Stop := the duration (kOpenStop while growing). S_FALSE while not opened.
    HRESULT ResetStop();
    // The flags of the last SetPositions.
    DWORD StartFlags() const { return startFlags_; }
    DWORD StopFlags() const { return stopFlags_; }

protected:
    // Both bases' change hooks: the host seeks to start, stop and rate.
    HRESULT ChangeStart() override;
    HRESULT ChangeStop() override { return ChangeStart(); }
    HRESULT ChangeRate() override { return ChangeStart(); }

private:
    HRESULT UpdatePositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags);
    int64_t ReportedStop() const;

    NavSeekHost* const host_;
    DWORD startFlags_ = 0;
    DWORD stopFlags_ = 0;
};

}  // namespace DMX
