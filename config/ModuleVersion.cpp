/*
 * Reads a module's file version and formats it as four dotted numbers. FileVersionText locates the
 * version resource and passes its bytes to FileVersionTextFromResource, which needs only a buffer
 * and its size. A missing module, a missing resource or too few bytes give an empty string.
 */
#include "config/ModuleVersion.h"

#include <cstring>

namespace ModuleVersion {

namespace {
// Where VS_FIXEDFILEINFO starts in a version resource: after the
// VS_VERSIONINFO header and its "VS_VERSION_INFO" key, aligned.
constexpr size_t kFixedInfoOffset = 40;
// RT_VERSION, in its wide form whatever the build's character set.
constexpr WORD kVersionResourceType = 16;
}  // namespace

HMODULE ThisModule() {
    HMODULE module = nullptr;
    // The function's own address selects the module that contains this code, whether DLL or EXE.
    // The reference count is unchanged, so callers must not free the handle.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(reinterpret_cast<const void*>(&ThisModule)), &module);
    return module;
}

Platform::WString FileVersionText(HMODULE module) {
    if (module == nullptr) return {};
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(kVersionResourceType));
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) return {};
    return FileVersionTextFromResource(data, SizeofResource(module, found));
}

Platform::WString FileVersionTextFromResource(const void* resource, size_t size) {
    if (resource == nullptr || size < kFixedInfoOffset + sizeof(VS_FIXEDFILEINFO)) return {};
    VS_FIXEDFILEINFO info;
    std::memcpy(&info, static_cast<const BYTE*>(resource) + kFixedInfoOffset, sizeof info);
    return Platform::WFormat(WSTR("%u.%u.%u.%u"), static_cast<unsigned>(info.dwFileVersionMS >> 16),
                             static_cast<unsigned>(info.dwFileVersionMS & 0xFFFF),
                             static_cast<unsigned>(info.dwFileVersionLS >> 16),
                             static_cast<unsigned>(info.dwFileVersionLS & 0xFFFF));
}

}  // namespace ModuleVersion
