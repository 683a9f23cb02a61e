/*
 * Create lays a docfile over a lock-byte array, and the destructor releases the storage before the
 * bytes beneath it.
 */
#include "config/CMemStorage.h"

namespace ModuleConfig {

CMemStorage::~CMemStorage() {
    if (storage_ != nullptr) storage_->Release();
    if (lockBytes_ != nullptr) lockBytes_->Release();
}

HRESULT CMemStorage::Create() {
    if (storage_ != nullptr) return S_OK;
    HRESULT hr = CreateILockBytesOnHGlobal(nullptr, TRUE, &lockBytes_);
    if (FAILED(hr)) return hr;
    hr = StgCreateDocfileOnILockBytes(lockBytes_, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &storage_);
    if (FAILED(hr)) {
        storage_ = nullptr;
        // Dropping the array too lets a later Create start afresh.
        lockBytes_->Release();
        lockBytes_ = nullptr;
    }
    return hr;
}

}  // namespace ModuleConfig
