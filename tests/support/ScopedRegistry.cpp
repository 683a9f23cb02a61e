/*
 * Redirects the registry store for the lifetime of one object and undoes it in the destructor.
 * Outside Windows the redirection is an environment variable, shared by the whole process, so
 * overlapping objects must be destroyed in reverse order of construction. On Windows only the key
 * path is made here, and the destructor deletes whatever was created below it.
 */
#include "tests/support/ScopedRegistry.h"

#include "tests/support/UniqueName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace TestSupport {

namespace {

#ifdef _WIN32
void DeleteTree(HKEY root, const Platform::WString& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        WCHAR name[256];
        for (;;) {
            DWORD chars = 256;
            // Index 0 is asked for each time because deleting a subkey moves the next one to the
            // front. RegDeleteKeyW refuses a key that still has subkeys.
            if (RegEnumKeyExW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            DeleteTree(key, name);
        }
        RegCloseKey(key);
    }
    RegDeleteKeyW(root, path.c_str());
}
#endif

}  // namespace

ScopedRegistry::ScopedRegistry() {
    const std::string name = UniqueName("dmx-registry");
    keyPath_ = WSTR("Software\\DmxTests\\") + Platform::WideFromUtf8(name);
#ifndef _WIN32
    const std::filesystem::path directory = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(directory);
    directory_ = directory.string();
    // The value is copied before setenv, which may invalidate the pointer.
    if (const char* previous = std::getenv("DMX_REGISTRY_DIR")) {
        hadPrevious_ = true;
        previous_ = previous;
    }
    ::setenv("DMX_REGISTRY_DIR", directory_.c_str(), 1);
#endif
}

ScopedRegistry::~ScopedRegistry() {
#ifdef _WIN32
    DeleteTree(HKEY_CURRENT_USER, keyPath_);
#else
    if (hadPrevious_) {
        ::setenv("DMX_REGISTRY_DIR", previous_.c_str(), 1);
    } else {
        ::unsetenv("DMX_REGISTRY_DIR");
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
#endif
}

Platform::WString ScopedRegistry::SubKey(const WCHAR* name) const { return keyPath_ + WSTR("\\") + name; }

}  // namespace TestSupport
