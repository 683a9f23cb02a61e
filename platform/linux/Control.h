/*
 * Declares the seeking interface and the automation scalar types on top of IDispatch, with no
 * behaviour of its own.
 */
#pragma once
// IMediaPosition, the automation-style seeking interface (times in seconds).

#include "platform/GuidConst.h"
#include "platform/linux/Dispatch.h"
#include "platform/linux/StrmIf.h"

using OAFilterState = LONG;
using OAHWND = LONG_PTR;
using OAEVENT = LONG_PTR;
using OABOOL = LONG;
// All bits set rather than 1, so a flag is tested against OAFALSE and not against 1.
#define OATRUE (-1)
#define OAFALSE 0

PLATFORM_DEFINE_GUID(IID_IMediaPosition, "{56A868B2-0AD4-11CE-B03A-0020AF0BA770}");

// Callers reach these methods by vtable slot, after those of IUnknown and IDispatch, so their
// order and signatures must stay as they are.
struct IMediaPosition : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_Duration(REFTIME* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_CurrentPosition(REFTIME time) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentPosition(REFTIME* time) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_StopTime(REFTIME* time) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_StopTime(REFTIME time) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PrerollTime(REFTIME* time) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_PrerollTime(REFTIME time) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Rate(double rate) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Rate(double* rate) = 0;
    virtual HRESULT STDMETHODCALLTYPE CanSeekForward(LONG* canSeekForward) = 0;
    virtual HRESULT STDMETHODCALLTYPE CanSeekBackward(LONG* canSeekBackward) = 0;
};
