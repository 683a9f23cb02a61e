/*
 * Answers the graph's seeking and position calls and turns each change of start, stop or rate into
 * one seek on the host. Start, stop and duration are kept in the current time format, while the
 * host reports times in 100 ns, so values pass through FromMediaTime and ToMediaTime on the way.
 * Setters store the new value under the lock and then call ChangeStart, which copies start, stop
 * and rate together and calls the host. Queries that depend on the source ask the host first and
 * answer S_FALSE until it is opened.
 */
#include "navigation/NavSeekImpl.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace DMX {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr double kUnitsPerSecond = 10'000'000.0;
constexpr DWORD kAllCapabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
                                   AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetCurrentPos |
                                   AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration |
                                   AM_SEEKING_CanPlayBackwards;

int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    // A sum overflows only when both operands have the same sign, so the sign of b alone tells
    // which end was passed.
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kMax : kMin;
    return sum;
}

double Seconds(int64_t time) { return static_cast<double>(time) / kUnitsPerSecond; }

// Seconds to 100 ns, saturated; false for NaN.
bool FromSeconds(double seconds, int64_t* time) {
    if (std::isnan(seconds)) return false;
    const double units = seconds * kUnitsPerSecond;
    // Casting an out-of-range double to an integer is undefined, so the ends are tested first. The
    // literal is 2^63, because the largest i64 has no exact double.
    if (units >= 9.2233720368547758e18) {
        *time = kMax;
    } else if (units <= -9.2233720368547758e18) {
        *time = kMin;
    } else {
        *time = static_cast<int64_t>(units);
    }
    return true;
}

// The host keeps the rate as a float: it must stay a non-zero one.
bool IsUsableRate(double rate) {
    // The range test comes before the narrowing, which is undefined beyond float range. The zero
    // test is made on the float because a tiny double such as 1e-50 becomes 0 there.
    return std::isfinite(rate) && std::fabs(rate) <= FLT_MAX && static_cast<float>(rate) != 0.0f;
}

}  // namespace

NavSeekImpl::NavSeekImpl(NavSeekHost* host, LPUNKNOWN outer, CCritSec* lock)
    : CSourceSeeking("NavSeekImpl", outer, nullptr, lock),
      CSourcePosition("NavSeekImpl", outer, nullptr, lock),
      NavSeekFormat(TIME_FORMAT_MEDIA_TIME),
      host_(host) {
    m_dwSeekingCaps = kAllCapabilities;
    // This already calls the host, so the host must be able to answer IsOpened while this object
    // is being constructed. Until it is opened, the call changes nothing.
    ResetStop();
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualGUID(riid, IID_IMediaPosition)) {
        // The cast selects the base whose vtable the caller expects; the two interfaces live in
        // different base subobjects.
        return GetInterface(static_cast<IMediaPosition*>(this), object);
    }
    if (IsEqualGUID(riid, IID_IMediaSeeking)) {
        return GetInterface(static_cast<IMediaSeeking*>(this), object);
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::IsFormatSupported(const GUID* format) {
    CAutoLock lock(CSourceSeeking::m_pLock);
    return NavSeekFormat::IsFormatSupported(format);
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::QueryPreferredFormat(GUID* format) {
    CAutoLock lock(CSourceSeeking::m_pLock);
    return NavSeekFormat::QueryPreferredFormat(format);
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::GetTimeFormat(GUID* format) {
    CAutoLock lock(CSourceSeeking::m_pLock);
    return NavSeekFormat::GetTimeFormat(format);
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::IsUsingTimeFormat(const GUID* format) {
    CAutoLock lock(CSourceSeeking::m_pLock);
    return NavSeekFormat::IsUsingTimeFormat(format);
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::SetTimeFormat(const GUID* format) {
    CAutoLock lock(CSourceSeeking::m_pLock);
    // Without a bit rate (not opened) bytes express nothing: every value
    // would become 0.
    if (format != nullptr && IsEqualGUID(*format, TIME_FORMAT_BYTE) && bitRate == 0) return E_INVALIDARG;
    // The three values must be read while the old format is still current and written back after
    // the switch, or the same numbers would be taken in the wrong unit. At 8,000,000 bit/s, a
    // start of 10,000,000 in media time becomes byte 1,000,000.
    const int64_t start = ToMediaTime(m_rtStart);
    const int64_t stop = ToMediaTime(m_rtStop);
    const int64_t duration = ToMediaTime(m_rtDuration);
    const HRESULT hr = NavSeekFormat::SetTimeFormat(format);
    if (hr == S_OK) {
        m_rtStart = FromMediaTime(start);
        m_rtStop = FromMediaTime(stop);
        m_rtDuration = FromMediaTime(duration);
    }
    return hr;
}

HRESULT NavSeekImpl::UpdateDuration() {
    // GetDuration and ResetStop come here with the lock already held, so it must allow repeated
    // entry by the same thread.
    CAutoLock lock(CSourceSeeking::m_pLock);
    if (!host_->IsOpened()) return S_FALSE;
    const int64_t duration = FromMediaTime(host_->GetDuration());
    // The comparison needs the old duration, so it has to precede the assignment below. If stop
    // and duration were both 50 and the source is now 80, the stop becomes 80; a stop of 30 stays.
    if (duration != m_rtDuration && m_rtStop == m_rtDuration) {
        m_rtStop = duration;
    }
    m_rtDuration = duration;
    return S_OK;
}

HRESULT NavSeekImpl::ResetStop() {
    CAutoLock lock(CSourceSeeking::m_pLock);
    if (!host_->IsOpened()) return S_FALSE;
    UpdateDuration();
    m_rtStop = host_->IsGrowing() ? kOpenStop : m_rtDuration;
    return S_OK;
}

// While the source grows, callers see the open stop whatever m_rtStop holds.
int64_t NavSeekImpl::ReportedStop() const { return host_->IsGrowing() ? kOpenStop : m_rtStop; }

HRESULT STDMETHODCALLTYPE NavSeekImpl::GetDuration(LONGLONG* duration) {
    if (duration == nullptr) return E_POINTER;
    CAutoLock lock(CSourceSeeking::m_pLock);
    // On S_FALSE the caller's variable is left unwritten.
    if (UpdateDuration() != S_OK) return S_FALSE;
    *duration = m_rtDuration;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::GetStopPosition(LONGLONG* stop) {
    if (stop == nullptr) return E_POINTER;
    CAutoLock lock(CSourceSeeking::m_pLock);
    if (!host_->IsOpened()) return S_FALSE;
    *stop = ReportedStop();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::GetCurrentPosition(LONGLONG* current) {
    if (current == nullptr) return E_POINTER;
    CAutoLock lock(CSourceSeeking::m_pLock);
    // The answer comes from the host's last seek, not from m_rtStart, which GetPositions returns.
    if (!host_->IsOpened()) return S_FALSE;
    *current = FromMediaTime(host_->GetStartTime());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat,
                                                         LONGLONG source, const GUID* sourceFormat) {
    CAutoLock lock(CSourceSeeking::m_pLock);
    return NavSeekFormat::ConvertTimeFormat(target, targetFormat, source, sourceFormat);
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                                    DWORD stopFlags) {
    try {
        // ChangeStart refuses a start beyond m_rtDuration, so the duration is refreshed before the
        // new positions are judged.
        UpdateDuration();
        startFlags_ = currentFlags;
        stopFlags_ = stopFlags;
        // UpdatePositions rejects a stop word with anything besides positioning bits, and a
        // non-zero start word must name absolute or relative. The two modifiers are therefore
        // removed for the call, while startFlags_ and stopFlags_ keep the full words.
        const DWORD timeFlags = AM_SEEKING_SeekToKeyFrame | AM_SEEKING_ReturnTime;
        // A graph moving only the stop passes NoPositioning | ReturnTime for the start.
        const HRESULT hr = UpdatePositions(current, currentFlags & ~timeFlags, stop, stopFlags & ~timeFlags);
        // The new positions, not the caller's input (an offset when relative).
        CAutoLock lock(CSourceSeeking::m_pLock);
        if ((currentFlags & AM_SEEKING_ReturnTime) != 0 && current != nullptr) {
            *current = ToMediaTime(m_rtStart);
        }
        if ((stopFlags & AM_SEEKING_ReturnTime) != 0 && stop != nullptr) {
            *stop = ToMediaTime(m_rtStop);
        }
        return hr;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Both flag words and pointers are checked before either position is stored, so a bad stop cannot
// leave a half-applied start. A word of 0 leaves its position alone and permits a null pointer.
HRESULT NavSeekImpl::UpdatePositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
    const DWORD stopBits = stopFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD startBits = currentFlags & AM_SEEKING_PositioningBitsMask;
    if (stopFlags != 0) {
        if (stop == nullptr) return E_POINTER;
        if (stopBits != stopFlags) return E_INVALIDARG;
    }
    if (currentFlags != 0) {
        if (current == nullptr) return E_POINTER;
        if (startBits != AM_SEEKING_AbsolutePositioning && startBits != AM_SEEKING_RelativePositioning) {
            return E_INVALIDARG;
        }
    }
    {
        CAutoLock lock(CSourceSeeking::m_pLock);
        if (startBits == AM_SEEKING_AbsolutePositioning) {
            m_rtStart = *current;
        } else if (startBits == AM_SEEKING_RelativePositioning) {
            m_rtStart = SaturatingAdd(m_rtStart, *current);
        }
        // The start is stored first because an incremental stop counts from the new start. With a
        // new start of 400, an old stop of 300 and a value of 50, incremental gives 450 and
        // relative gives 350.
        if (stopBits == AM_SEEKING_AbsolutePositioning) {
            m_rtStop = *stop;
        } else if (stopBits == AM_SEEKING_IncrementalPositioning) {
            m_rtStop = SaturatingAdd(m_rtStart, *stop);
        } else if (stopBits == AM_SEEKING_RelativePositioning) {
            m_rtStop = SaturatingAdd(m_rtStop, *stop);
        }
    }
    return ChangeStart();
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::GetPositions(LONGLONG* current, LONGLONG* stop) {
    CAutoLock lock(CSourceSeeking::m_pLock);
    if (current != nullptr) *current = m_rtStart;
    if (stop != nullptr) *stop = ReportedStop();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
    if (earliest != nullptr) *earliest = 0;
    if (latest == nullptr) return S_OK;
    *latest = 0;
    CAutoLock lock(CSourceSeeking::m_pLock);
    // Without a bit rate the byte length has no duration, and latest stays 0. At 8,000,000 bit/s,
    // 4,000,000 bytes give 40,000,000 units, which are then expressed in the current format.
    if (bitRate != 0) {
        int64_t time = 0;
        NavSeekFormat::ConvertTimeFormat(&time, &TIME_FORMAT_MEDIA_TIME, host_->GetAvailableLength(),
                                         &TIME_FORMAT_BYTE);
        *latest = FromMediaTime(time);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::SetRate(double rate) {
    // Delivery divides by the rate, and the host keeps it as a float.
    if (!IsUsableRate(rate)) return E_INVALIDARG;
    double kept = 1.0;
    {
        CAutoLock lock(CSourceSeeking::m_pLock);
        // The base SetRate stores the new rate before it calls ChangeRate, so the old one has to
        // be saved now for the failure path.
        kept = m_dRateSeeking;
    }
    // The host's rate is saved separately, so each side gets back its own former value.
    const double keptPlayback = host_->GetPlaybackRate();
    // The pins play at the new rate from the seek on.
    host_->SetRate(rate);
    const HRESULT hr = CSourceSeeking::SetRate(rate);
    if (FAILED(hr)) {
        // The seek did not happen: the old rate stays in force.
        {
            CAutoLock lock(CSourceSeeking::m_pLock);
            m_dRateSeeking = kept;
        }
        host_->SetRate(keptPlayback);
        return hr;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::GetRate(double* rate) {
    if (rate == nullptr) return E_POINTER;
    *rate = host_->GetPlaybackRate();
    return S_OK;
}

HRESULT NavSeekImpl::ChangeStart() {
    int64_t start = 0;
    int64_t stop = 0;
    double rate = 1.0;
    {
        CAutoLock lock(CSourceSeeking::m_pLock);
        // Only the start is checked against the duration; the stop goes to the host as it is.
        if (m_rtStart > m_rtDuration) return E_INVALIDARG;
        start = m_rtStart;
        stop = m_rtStop;
        rate = m_dRateSeeking;
    }
    // The host is called with the copies, after the lock taken above has been released.
    return host_->SetPositions(start, stop, rate);
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::get_Duration(REFTIME* length) {
    if (length == nullptr) return E_POINTER;
    CAutoLock lock(CSourceSeeking::m_pLock);
    // The host's duration is already in 100 ns, so the current format plays no part and
    // m_rtDuration is not touched.
    if (!host_->IsOpened()) return S_FALSE;
    *length = Seconds(host_->GetDuration());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::get_CurrentPosition(REFTIME* time) {
    if (time == nullptr) return E_POINTER;
    CAutoLock lock(CSourceSeeking::m_pLock);
    if (!host_->IsOpened()) return S_FALSE;
    *time = Seconds(host_->GetStartTime());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::get_StopTime(REFTIME* time) {
    if (time == nullptr) return E_POINTER;
    CAutoLock lock(CSourceSeeking::m_pLock);
    // The stop is held in the current format and must pass through media time before it can become
    // seconds.
    if (!host_->IsOpened()) return S_FALSE;
    *time = Seconds(ToMediaTime(ReportedStop()));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::put_CurrentPosition(REFTIME time) {
    int64_t value = 0;
    if (!FromSeconds(time, &value)) return E_INVALIDARG;
    {
        CAutoLock lock(CSourceSeeking::m_pLock);
        // m_rtStart is held in the current format, so the seconds are converted before storing.
        // With frames of 333333, 2.5 s is 25,000,000 units and becomes frame 75.
        m_rtStart = FromMediaTime(value);
    }
    return ChangeStart();
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::put_StopTime(REFTIME time) {
    int64_t value = 0;
    if (!FromSeconds(time, &value)) return E_INVALIDARG;
    {
        CAutoLock lock(CSourceSeeking::m_pLock);
        m_rtStop = FromMediaTime(value);
    }
    // Moving the stop also makes the host seek, with the stored start passed along again.
    return ChangeStart();
}

HRESULT STDMETHODCALLTYPE NavSeekImpl::put_Rate(double rate) { return SetRate(rate); }

HRESULT STDMETHODCALLTYPE NavSeekImpl::get_Rate(double* rate) { return GetRate(rate); }

}  // namespace DMX
