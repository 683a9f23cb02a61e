#pragma once
// A registry sandbox for one test. On Linux it points the registry store at
// a fresh temporary directory (DMX_REGISTRY_DIR), so no test touches the
// real home directory; on Windows it names a fresh key below
// HKEY_CURRENT_USER\Software\DmxTests that is removed afterwards.

#include <string>

#include "platform/Platform.h"

namespace TestSupport {

class ScopedRegistry {
public:
    ScopedRegistry();
    ~ScopedRegistry();
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;

    // A key path below HKEY_CURRENT_USER that belongs to this test alone.
    const Platform::WString& KeyPath() const { return keyPath_; }
    // KeyPath() + "\" + name.
    Platform::WString SubKey(const WCHAR* name) const;
    // The store's directory (empty on Windows).
    const std::string& Directory() const { return directory_; }

private:
    std::string directory_;
    std::string previous_;
    bool hadPrevious_ = false;
    Platform::WString keyPath_;
};

}  // namespace TestSupport
