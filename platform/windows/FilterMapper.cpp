/*
 * Creates the system's in-process filter mapper; the output is nulled first and, on success, the
 * caller must release it.
 */
#include "platform/dshow/AMovieSetup.h"

HRESULT CreateFilterMapper(IFilterMapper2** mapper) {
    if (mapper == nullptr) {
        return E_POINTER;
    }
    *mapper = nullptr;
    return CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                            reinterpret_cast<void**>(mapper));
}
