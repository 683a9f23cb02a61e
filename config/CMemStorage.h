#pragma once
// A compound storage held in memory (on a lock-byte array over global
// memory): where the configuration gathers its stream image before it goes
// to the registry, and where a stored one is laid out to be read.

#include "platform/Platform.h"

namespace ModuleConfig {

class CMemStorage {
public:
    CMemStorage() = default;
    ~CMemStorage();
    CMemStorage(const CMemStorage&) = delete;
    CMemStorage& operator=(const CMemStorage&) = delete;

    // Creates the empty storage (create, exclusive, read-write).
    HRESULT Create();
    // The storage; null before a successful Create.
    IStorage* Storage() const { return storage_; }

private:
    ILockBytes* lockBytes_ = nullptr;
    IStorage* storage_ = nullptr;
};

}  // namespace ModuleConfig
