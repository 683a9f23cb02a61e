#include "navigation/NavManager.h"

namespace DMX {

NavManager::NavManager(NavFilter* filter, LPUNKNOWN outer, CCritSec* filterLock, HRESULT* result)
    : CUnknown("Navigation manager", outer, result), filter_(filter), filterLock_(filterLock) {}

NavManager::~NavManager() = default;

HRESULT STDMETHODCALLTYPE NavManager::NonDelegatingQueryInterface(REFIID /*riid*/, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    return E_NOINTERFACE;
}

}  // namespace DMX
