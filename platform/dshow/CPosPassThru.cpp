/*
 * Answers seeking and position calls by handing each one to the pin connected to a given input
 * pin. A call looks the peer up through Upstream, which returns a referenced interface or
 * E_NOTIMPL, then makes the same call on it and drops the reference. No position, rate or time
 * format is kept here, so results reflect the upstream object at that moment, and a pin
 * reconnected between two calls is followed without any notice to this object.
 */
#include "platform/dshow/CPosPassThru.h"

// A null pin is reported through result if there is one. The object stays usable all the same:
// Upstream tests the pin again and its callers get E_NOTIMPL.
CPosPassThru::CPosPassThru(const char* name, LPUNKNOWN outer, HRESULT* result, IPin* inputPin)
    : CMediaPosition(name, outer, result), inputPin_(inputPin) {
    if (inputPin == nullptr && result != nullptr) {
        *result = E_POINTER;
    }
}

// IMediaSeeking is added to what the base class offers. The cast matters: with two interface
// bases, each has its own subobject, and the caller must get the pointer to the right one.
HRESULT STDMETHODCALLTYPE CPosPassThru::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IMediaSeeking)) {
        return GetInterface(static_cast<IMediaSeeking*>(this), object);
    }
    return CMediaPosition::NonDelegatingQueryInterface(riid, object);
}

template <typename Interface>
HRESULT CPosPassThru::Upstream(REFIID riid, Interface** found) {
    *found = nullptr;
    // No pin, no connection and no such interface on the peer all give the same E_NOTIMPL, so a
    // caller cannot tell them apart; the peer's own error code is not passed on.
    if (inputPin_ == nullptr) {
        return E_NOTIMPL;
    }
    IPin* peer = nullptr;
    if (FAILED(inputPin_->ConnectedTo(&peer)) || peer == nullptr) {
        return E_NOTIMPL;
    }
    const HRESULT hr = peer->QueryInterface(riid, reinterpret_cast<void**>(found));
    // ConnectedTo returned a referenced pin. It can go as soon as QueryInterface is done, since
    // the interface found holds a reference of its own.
    peer->Release();
    if (FAILED(hr)) {
        *found = nullptr;
        return E_NOTIMPL;
    }
    return S_OK;
}

// Each forwarding method: the upstream interface, the call, the release.
#define PASS_THRU(Interface, iid, call)            \
    Interface* upstream = nullptr;                 \
    HRESULT hr = Upstream<Interface>(iid, &upstream); \
    if (FAILED(hr)) return hr;                     \
    hr = upstream->call;                           \
    upstream->Release();                           \
    return hr

// The macro declares upstream and hr and ends in a return, so it must be the whole body of a
// method, and no argument may bear either name. If the lookup fails, the method returns before the
// call and the output arguments stay untouched.
HRESULT STDMETHODCALLTYPE CPosPassThru::GetCapabilities(DWORD* capabilities) {
    PASS_THRU(IMediaSeeking, IID_IMediaSeeking, GetCapabilities(capabilities));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::CheckCapabilities(DWORD* capabilities) {
    PASS_THRU(IMediaSeeking, IID_IMediaSeeking, CheckCapabilities(capabilities));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::IsFormatSupported(const GUID* format) {
    PASS_THRU(IMediaSeeking, IID_IMediaSeeking, IsFormatSupported(format));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::QueryPreferredFormat(GUID* format) {
    PASS_THRU(IMediaSeeking, IID_IMediaSeeking, QueryPreferredFormat(format));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::GetTimeFormat(GUID* format) {
    PASS_THRU(IMediaSeeking, IID_IMediaSeeking, GetTimeFormat(format));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::IsUsingTimeFormat(const GUID* format) {
    PASS_THRU(IMediaSeeking, IID_IMediaSeeking, IsUsingTimeFormat(format));
}
// The format is set on the upstream object alone, so it also governs the units of later LONGLONG
// positions passed through here.
HRESULT STDMETHODCALLTYPE CPosPassThru::SetTimeFormat(const GUID* format) {
    PASS_THRU(IMediaSeeking, IID_IMediaSeeking, SetTimeFormat(format));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::GetDuration(LONGLONG* duration) {
    PASS_THRU(IMediaSeeking, IID_IMediaSeeking, GetDuration(duration));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::GetStopPosition(LONGLONG* stop) {
    PASS_THRU(IMediaSeeking, IID_IMediaSeeking, GetStopPosition(stop));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::GetCurrentPosition(LONGLONG* current) {
    PASS_THRU(IMediaSeeking, IID_IMediaSeeking, GetCurrentPosition(current));
}
// The commas are harmless to the macro, because they stand inside the parentheses of the call and
// the whole call counts as one argument.
HRESULT STDMETHODCALLTYPE CPosPassThru::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat,
                                                          LONGLONG source, const GUID* sourceFormat) {
    PASS_THRU(IMediaSeeking, IID_IMediaSeeking, ConvertTimeFormat(target, targetFormat, source, sourceFormat));
}
// The pointers go through unchanged, so whatever the upstream object writes back lands directly in
// the caller's variables.
HRESULT STDMETHODCALLTYPE CPosPassThru::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                                     DWORD stopFlags) {
    PASS_THRU(IMediaSeeking, IID_IMediaSeeking, SetPositions(current, currentFlags, stop, stopFlags));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::GetPositions(LONGLONG* current, LONGLONG* stop) {
    PASS_THRU(IMediaSeeking, IID_IMediaSeeking, GetPositions(current, stop));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
    PASS_THRU(IMediaSeeking, IID_IMediaSeeking, GetAvailable(earliest, latest));
}
// The rate is neither checked nor remembered here; accepting or refusing it is up to the upstream
// object, whose result is returned as it is.
HRESULT STDMETHODCALLTYPE CPosPassThru::SetRate(double rate) {
    PASS_THRU(IMediaSeeking, IID_IMediaSeeking, SetRate(rate));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::GetRate(double* rate) {
    PASS_THRU(IMediaSeeking, IID_IMediaSeeking, GetRate(rate));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::GetPreroll(LONGLONG* preroll) {
    PASS_THRU(IMediaSeeking, IID_IMediaSeeking, GetPreroll(preroll));
}

// From here on the upstream pin is asked for IMediaPosition, whose times are REFTIME seconds in a
// double. There is no bridge between the two interfaces: a peer that has only IMediaSeeking makes
// these methods return E_NOTIMPL, while the seeking methods above still work.
HRESULT STDMETHODCALLTYPE CPosPassThru::get_Duration(REFTIME* length) {
    PASS_THRU(IMediaPosition, IID_IMediaPosition, get_Duration(length));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::put_CurrentPosition(REFTIME time) {
    PASS_THRU(IMediaPosition, IID_IMediaPosition, put_CurrentPosition(time));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::get_CurrentPosition(REFTIME* time) {
    PASS_THRU(IMediaPosition, IID_IMediaPosition, get_CurrentPosition(time));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::get_StopTime(REFTIME* time) {
    PASS_THRU(IMediaPosition, IID_IMediaPosition, get_StopTime(time));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::put_StopTime(REFTIME time) {
    PASS_THRU(IMediaPosition, IID_IMediaPosition, put_StopTime(time));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::get_PrerollTime(REFTIME* time) {
    PASS_THRU(IMediaPosition, IID_IMediaPosition, get_PrerollTime(time));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::put_PrerollTime(REFTIME time) {
    PASS_THRU(IMediaPosition, IID_IMediaPosition, put_PrerollTime(time));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::put_Rate(double rate) {
    PASS_THRU(IMediaPosition, IID_IMediaPosition, put_Rate(rate));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::get_Rate(double* rate) {
    PASS_THRU(IMediaPosition, IID_IMediaPosition, get_Rate(rate));
}
// As with the other getters, the value is meaningful only if the call succeeded: with nothing
// connected, *canSeekForward keeps what the caller had in it.
HRESULT STDMETHODCALLTYPE CPosPassThru::CanSeekForward(LONG* canSeekForward) {
    PASS_THRU(IMediaPosition, IID_IMediaPosition, CanSeekForward(canSeekForward));
}
HRESULT STDMETHODCALLTYPE CPosPassThru::CanSeekBackward(LONG* canSeekBackward) {
    PASS_THRU(IMediaPosition, IID_IMediaPosition, CanSeekBackward(canSeekBackward));
}

#undef PASS_THRU
