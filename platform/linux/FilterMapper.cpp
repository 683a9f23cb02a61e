/*
 * Creates a RegistryFilterMapper and hands it out as IFilterMapper2, reporting a failed allocation
 * as E_OUTOFMEMORY instead of an exception.
 */
#include "platform/dshow/AMovieSetup.h"

#include <new>

#include "platform/linux/RegistryFilterMapper.h"

HRESULT CreateFilterMapper(IFilterMapper2** mapper) {
    if (mapper == nullptr) {
        return E_POINTER;
    }
    *mapper = nullptr;
    auto* created = new (std::nothrow) Platform::RegistryFilterMapper;
    if (created == nullptr) {
        return E_OUTOFMEMORY;
    }
    return created->NonDelegatingQueryInterface(IID_IFilterMapper2, reinterpret_cast<void**>(mapper));
}
