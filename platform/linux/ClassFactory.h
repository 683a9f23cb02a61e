#pragma once
// IClassFactory: how a host creates the objects of an in-process server.

#include "platform/GuidConst.h"
#include "platform/linux/Unknown.h"

PLATFORM_DEFINE_GUID(IID_IClassFactory, "{00000001-0000-0000-C000-000000000046}");

struct IClassFactory : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;
};
