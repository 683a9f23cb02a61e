#pragma once
// IDispatch with its four methods, so that dual interfaces (IMediaPosition)
// keep the Windows slot order. Nothing here invokes by name: the argument
// types are only ever passed by pointer.

#include "platform/GuidConst.h"
#include "platform/linux/Unknown.h"

using DISPID = LONG;
using LCID = DWORD;

struct VARIANT;
struct EXCEPINFO;
struct ITypeInfo;

struct DISPPARAMS {
    VARIANT* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

PLATFORM_DEFINE_GUID(IID_IDispatch, "{00020400-0000-0000-C000-000000000046}");

struct IDispatch : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                                    DISPID* ids) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                                             VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;
};
