#include "filter/HostProgramName.h"

#include <atomic>
#include <new>
#include <vector>

namespace DMX {

namespace {

// Long paths reach 32,767 characters; a name that still does not fit is refused.
constexpr DWORD kFirstSize = MAX_PATH;
constexpr DWORD kLargestSize = 65536;

DWORD SystemModuleFileName(HMODULE module, LPWSTR fileName, DWORD size) {
    return GetModuleFileNameW(module, fileName, size);
}

std::atomic<ModuleFileNameSource> g_source{&SystemModuleFileName};

// The executable's whole path, from the returned length alone (a truncated
// path need not be terminated); empty on failure.
Platform::WString ModulePath() {
    const ModuleFileNameSource source = g_source.load();
    std::vector<WCHAR> buffer;
    for (DWORD size = kFirstSize; size <= kLargestSize; size *= 2) {
        try {
            buffer.assign(size, 0);
        } catch (const std::bad_alloc&) {
            return {};
        }
        const DWORD length = source(nullptr, buffer.data(), size);
        if (length == 0) return {};
        if (length < size) return Platform::WString(buffer.data(), length);
    }
    return {};
}

}  // namespace

Platform::WString HostProgramName() {
    const Platform::WString path = ModulePath();
    const size_t separator = path.find_last_of(WSTR("\\/"));
    return separator == Platform::WString::npos ? path : path.substr(separator + 1);
}

ModuleFileNameSource SetModuleFileNameSource(ModuleFileNameSource source) {
    return g_source.exchange(source != nullptr ? source : &SystemModuleFileName);
}

}  // namespace DMX
