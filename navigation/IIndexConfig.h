#pragma once
// IIndexConfig: through it a host hands the filter an index of the source
// that it already holds. The navigation manager answers it.

#include "platform/Platform.h"

PLATFORM_DEFINE_GUID(IID_IIndexConfig, "{82D6E791-5C82-11D4-8E7E-0050040F5390}");

struct IIndexConfig : public IUnknown {
    // The host's index object (declared with the host index table), or null
    // to drop the one set. E_FAIL when the object's stream cannot be read.
    virtual HRESULT STDMETHODCALLTYPE SetIndex(IUnknown* index) = 0;
    // 1 when neither a host index nor an index of the filter's own is in
    // use, else 0.
    virtual HRESULT STDMETHODCALLTYPE HasNoIndex() = 0;
};
