#include "platform/dshow/AMovieSetup.h"
#include "platform/dshow/DllEntry.h"

// Linux has no filter graph manager and so no filter mapper; filter
// registration is a Windows matter for now.
HRESULT CreateFilterMapper(IFilterMapper2** mapper) {
    if (mapper == nullptr) {
        return E_POINTER;
    }
    *mapper = nullptr;
    return E_NOTIMPL;
}

HRESULT RegisterServerTemplates(const CFactoryTemplate* /*templates*/, int /*count*/, HMODULE /*module*/,
                                BOOL /*registering*/) {
    return E_NOTIMPL;
}
