/*
 * Answers IMediaSeeking from a few stored values: start, stop, duration, rate and a capability
 * mask. Setters validate, write under the shared lock, then call the derived class's change hook
 * once the lock scope has closed, so that a hook may wait for another thread that needs the same
 * lock. Getters copy the values out under that lock. Positions are kept in media time and the
 * format methods accept no other unit, so conversion is a plain copy. Nothing here writes the
 * duration after construction; that is left to derived classes.
 */
#include "platform/dshow/CSourceSeeking.h"

#include <limits>

namespace {

// A null format stands for the current one, which is media time, so ConvertTimeFormat takes null
// on either side.
bool IsMediaTime(const GUID* format) { return format == nullptr || IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME); }

}  // namespace

// Half of the 64-bit maximum leaves headroom: adding an offset of up to the same size to the
// initial stop does not overflow.
CSourceSeeking::CSourceSeeking(const char* name, LPUNKNOWN outer, HRESULT* result, CCritSec* lock)
    : CUnknown(name, outer, result),
      m_rtDuration(std::numeric_limits<REFERENCE_TIME>::max() / 2),
      m_rtStop(std::numeric_limits<REFERENCE_TIME>::max() / 2),
      m_dwSeekingCaps(AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanSeekAbsolute |
                      AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration),
      m_pLock(lock) {}

HRESULT STDMETHODCALLTYPE CSourceSeeking::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IMediaSeeking)) {
        return GetInterface(static_cast<IMediaSeeking*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

HRESULT STDMETHODCALLTYPE CSourceSeeking::GetCapabilities(DWORD* capabilities) {
    if (capabilities == nullptr) {
        return E_POINTER;
    }
    *capabilities = m_dwSeekingCaps;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CSourceSeeking::CheckCapabilities(DWORD* capabilities) {
    if (capabilities == nullptr) {
        return E_POINTER;
    }
    // Keep the request before masking, since the result comes from comparing the two. Asking for
    // absolute seeking plus the current position leaves the absolute bit, so S_FALSE; asking for
    // the current position alone leaves 0, so E_FAIL. An empty request compares equal and gives
    // S_OK.
    const DWORD asked = *capabilities;
    *capabilities &= m_dwSeekingCaps;
    if (*capabilities == asked) {
        return S_OK;
    }
    return *capabilities != 0 ? S_FALSE : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CSourceSeeking::IsFormatSupported(const GUID* format) {
    if (format == nullptr) {
        return E_POINTER;
    }
    return IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CSourceSeeking::QueryPreferredFormat(GUID* format) {
    if (format == nullptr) {
        return E_POINTER;
    }
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CSourceSeeking::GetTimeFormat(GUID* format) { return QueryPreferredFormat(format); }

HRESULT STDMETHODCALLTYPE CSourceSeeking::IsUsingTimeFormat(const GUID* format) {
    if (format == nullptr) {
        return E_POINTER;
    }
    return IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CSourceSeeking::SetTimeFormat(const GUID* format) {
    if (format == nullptr) {
        return E_POINTER;
    }
    // Choosing media time changes no state, as it is already the format in use.
    return IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME) ? S_OK : E_INVALIDARG;
}

HRESULT STDMETHODCALLTYPE CSourceSeeking::GetDuration(LONGLONG* duration) {
    if (duration == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    *duration = m_rtDuration;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CSourceSeeking::GetStopPosition(LONGLONG* stop) {
    if (stop == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    *stop = m_rtStop;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CSourceSeeking::GetCurrentPosition(LONGLONG* /*current*/) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CSourceSeeking::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat,
                                                            LONGLONG source, const GUID* sourceFormat) {
    if (target == nullptr) {
        return E_POINTER;
    }
    if (!IsMediaTime(targetFormat) || !IsMediaTime(sourceFormat)) {
        return E_INVALIDARG;
    }
    *target = source;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CSourceSeeking::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                                       DWORD stopFlags) {
    // The mask keeps the positioning part of each flag word and drops modifiers such as the
    // key-frame and return-time flags.
    const DWORD stopBits = stopFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD startBits = currentFlags & AM_SEEKING_PositioningBitsMask;
    if (stopFlags != 0) {
        if (stop == nullptr) {
            return E_POINTER;
        }
        // The stop takes no modifiers: a bit outside the mask is refused.
        if (stopBits != stopFlags) {
            return E_INVALIDARG;
        }
    }
    if (currentFlags != 0) {
        if (current == nullptr) {
            return E_POINTER;
        }
        // The start may carry modifiers, which are then ignored, but it needs a positioning mode
        // too: a word of modifiers alone has startBits 0 and fails here, as does incremental
        // positioning.
        if (startBits != AM_SEEKING_AbsolutePositioning && startBits != AM_SEEKING_RelativePositioning) {
            return E_INVALIDARG;
        }
    }
    {
        // Validation is complete at this point, so a bad argument leaves both positions as they
        // were. The start is updated first because an incremental stop is measured from it.
        CAutoLock lock(m_pLock);
        if (startBits == AM_SEEKING_AbsolutePositioning) {
            m_rtStart = *current;
        } else if (startBits == AM_SEEKING_RelativePositioning) {
            m_rtStart += *current;
        }
        if (stopBits == AM_SEEKING_AbsolutePositioning) {
            m_rtStop = *stop;
        } else if (stopBits == AM_SEEKING_IncrementalPositioning) {
            // Incremental counts from the new start, relative from the old stop. With the stop at
            // 100 and a call that sets the start to 200, a stop value of 30 gives 230 here and 130
            // in the relative branch.
            m_rtStop = m_rtStart + *stop;
        } else if (stopBits == AM_SEEKING_RelativePositioning) {
            m_rtStop += *stop;
        }
    }
    HRESULT hr = S_OK;
    if (stopBits != 0) {
        hr = ChangeStop();
    }
    if (startBits != 0) {
        hr = ChangeStart();
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE CSourceSeeking::GetPositions(LONGLONG* current, LONGLONG* stop) {
    CAutoLock lock(m_pLock);
    // Either pointer may be null. Both values are read under one lock, so the pair belongs to the
    // same SetPositions call.
    if (current != nullptr) {
        *current = m_rtStart;
    }
    if (stop != nullptr) {
        *stop = m_rtStop;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CSourceSeeking::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
    CAutoLock lock(m_pLock);
    if (earliest != nullptr) {
        *earliest = 0;
    }
    if (latest != nullptr) {
        *latest = m_rtDuration;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CSourceSeeking::SetRate(double rate) {
    {
        CAutoLock lock(m_pLock);
        // Stored before the hook runs, so ChangeRate finds the new value in the member.
        m_dRateSeeking = rate;
    }
    return ChangeRate();
}

HRESULT STDMETHODCALLTYPE CSourceSeeking::GetRate(double* rate) {
    if (rate == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    *rate = m_dRateSeeking;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CSourceSeeking::GetPreroll(LONGLONG* preroll) {
    if (preroll == nullptr) {
        return E_POINTER;
    }
    *preroll = 0;
    return S_OK;
}
