#pragma once
// IPersist: the one-method interface through which an object names its class.

#include "platform/GuidConst.h"
#include "platform/linux/Unknown.h"

PLATFORM_DEFINE_GUID(IID_IPersist, "{0000010C-0000-0000-C000-000000000046}");

struct IPersist : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) = 0;
};
