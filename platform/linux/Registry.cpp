/*
 * Provides the registry calls on top of one file per predefined root. An opened handle holds no
 * pointer into a tree, only a root number, a path and access rights. An operation resolves the
 * handle, opens a RootSession that loads the root's whole tree, walks the path again and saves the
 * tree if it changed something. No tree outlives its call, so the next call sees what others have
 * saved. A session holds gMutex for its whole life, and the mutex is not recursive, so handles
 * must be resolved and the mutex released before a session is built.
 */
#include "platform/linux/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "platform/WideString.h"
#include "platform/linux/RegistryStore.h"

// What an HKEY points to, unless it is a predefined one. root indexes kRootFiles, and path lists
// the key names from that root down. Deleting the key does not touch its handles: calls through
// them get ERROR_KEY_DELETED until a key with that path exists again.
struct HKEY__ {
    int root;
    std::vector<std::u16string> path;
    REGSAM access;
};

namespace {

using Platform::RegistryKey;
using Platform::RegistryValue;
using Path = std::vector<std::u16string>;

// Indexed by root number, so the order has to follow the predefined handle values: 0x80000002
// gives 2, the local machine file.
constexpr const char* kRootFiles[] = {"HKEY_CLASSES_ROOT.reg", "HKEY_CURRENT_USER.reg", "HKEY_LOCAL_MACHINE.reg",
                                      "HKEY_USERS.reg"};

std::mutex gMutex;
std::set<HKEY> gHandles;  // handles opened and not yet closed

// Returns 0 to 3 for the four predefined handles and -1 for the rest. Those four are plain
// numbers, not pointers, so this test has to come before a handle is dereferenced.
int PredefinedRoot(HKEY key) {
    const auto value = reinterpret_cast<ULONG_PTR>(key);
    return value >= 0x80000000u && value <= 0x80000003u ? static_cast<int>(value - 0x80000000u) : -1;
}

// The root, path and access of a handle; false for a handle that is not open.
bool Resolve(HKEY key, int& root, Path& path, REGSAM& access) {
    const int predefined = PredefinedRoot(key);
    if (predefined >= 0) {
        root = predefined;
        path.clear();
        access = KEY_ALL_ACCESS;
        return true;
    }
    // Searched by pointer value, so an unknown handle is refused without being read. The caller
    // holds gMutex; the copies made below stay usable after its release, even if another thread
    // closes the handle.
    if (gHandles.count(key) == 0) return false;
    root = key->root;
    path = key->path;
    access = key->access;
    return true;
}

// Cuts a path at its backslashes: "A\B" and "A\B\" both give A and B, while "\A" and "A\\B" are
// bad paths. Null or empty text succeeds with no components, which stands for the key itself.
LSTATUS SplitSubKey(LPCWSTR subKey, Path& components) {
    components.clear();
    if (subKey == nullptr || subKey[0] == 0) return ERROR_SUCCESS;
    if (subKey[0] == u'\\') return ERROR_BAD_PATHNAME;
    std::u16string current;
    for (const WCHAR* c = subKey;; ++c) {
        if (*c == u'\\' || *c == 0) {
            if (current.empty()) {
                if (*c == 0) break;  // one trailing backslash is allowed
                return ERROR_BAD_PATHNAME;
            }
            if (current.size() > PLATFORM_REG_MAX_KEY_NAME) return ERROR_INVALID_PARAMETER;
            components.push_back(current);
            current.clear();
            if (*c == 0) break;
        } else {
            current.push_back(*c);
        }
    }
    return ERROR_SUCCESS;
}

// An empty path returns root itself. The pointer leads into the session's tree, so it must not be
// kept after the session ends.
RegistryKey* Navigate(RegistryKey& root, const Path& path) {
    RegistryKey* key = &root;
    for (const std::u16string& name : path) {
        key = key->FindSubkey(name);
        if (key == nullptr) return nullptr;
    }
    return key;
}

// One call's view of a root: holds the process lock and the root file's
// lock, loads the tree, and writes it back when asked.
class RootSession {
public:
    // Takes the locks before loading, so that a load and the save after it form one step for other
    // users of the same locks. Without a directory, lockFd_ stays -1, which the destructor checks.
    explicit RootSession(int root) : guard_(gMutex) {
        const std::string directory = Platform::RegistryDirectory();
        if (directory.empty()) {
            status_ = ERROR_PATH_NOT_FOUND;
            return;
        }
        file_ = directory + "/" + kRootFiles[root];
        const std::string lockFile = file_ + ".lock";
        lockFd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lockFd_ >= 0) {
            while (::flock(lockFd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
        // When loading fails, the callers return on this status before any Save, so the file they
        // could not read is not overwritten.
        status_ = Platform::LoadRegistryFile(file_, tree_) ? ERROR_SUCCESS : ERROR_REGISTRY_CORRUPT;
    }
    ~RootSession() {
        if (lockFd_ >= 0) {
            ::flock(lockFd_, LOCK_UN);
            ::close(lockFd_);
        }
    }
    RootSession(const RootSession&) = delete;
    RootSession& operator=(const RootSession&) = delete;

    LSTATUS Status() const { return status_; }
    RegistryKey& Tree() { return tree_; }
    LSTATUS Save() { return Platform::SaveRegistryFile(file_, tree_) ? ERROR_SUCCESS : ERROR_CANTWRITE; }

private:
    // Declared first so that it is locked before the other members are set up and unlocked last,
    // after the destructor body has given up the file lock.
    std::lock_guard<std::mutex> guard_;
    std::string file_;
    int lockFd_ = -1;
    RegistryKey tree_;
    LSTATUS status_ = ERROR_SUCCESS;
};

// Without the entry in gHandles, Resolve would refuse the new handle. The caller must hold gMutex,
// which OpenOrCreate does through its live session.
LSTATUS NewHandle(int root, Path path, REGSAM access, PHKEY result) {
    HKEY handle = new (std::nothrow) HKEY__{root, std::move(path), access};
    if (handle == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    gHandles.insert(handle);
    *result = handle;
    return ERROR_SUCCESS;
}

std::u16string NameOf(LPCWSTR name) { return name != nullptr ? std::u16string(name) : std::u16string(); }

// Copies data to a caller's buffer as the query calls do: size only when
// data is null, ERROR_MORE_DATA (with the size needed) when it is short.
LSTATUS CopyData(const RegistryValue& value, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
    if (type != nullptr) *type = value.type;
    const auto needed = static_cast<DWORD>(value.data.size());
    if (size == nullptr) return ERROR_SUCCESS;
    if (data == nullptr) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (needed != 0) std::memcpy(data, value.data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LSTATUS CopyName(const std::u16string& text, LPWSTR name, LPDWORD nameChars) {
    if (name == nullptr || nameChars == nullptr) return ERROR_INVALID_PARAMETER;
    // On entry *nameChars counts the terminator, on return it does not: "Rate" needs 5 and comes
    // back as 4. When the buffer is too short, neither the name nor the count is written.
    if (text.size() >= *nameChars) return ERROR_MORE_DATA;
    std::memcpy(name, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    *nameChars = static_cast<DWORD>(text.size());
    return ERROR_SUCCESS;
}

// Opens (create false) or creates the key subKey below key.
LSTATUS OpenOrCreate(HKEY key, LPCWSTR subKey, REGSAM access, bool create, PHKEY result, LPDWORD disposition) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Path components;
    const LSTATUS split = SplitSubKey(subKey, components);
    if (split != ERROR_SUCCESS) return split;
    int root = 0;
    Path path;
    REGSAM baseAccess = 0;
    {
        std::lock_guard<std::mutex> guard(gMutex);
        if (!Resolve(key, root, path, baseAccess)) return ERROR_INVALID_HANDLE;
    }
    RootSession session(root);
    if (session.Status() != ERROR_SUCCESS) return session.Status();
    RegistryKey* base = Navigate(session.Tree(), path);
    if (base == nullptr) return ERROR_KEY_DELETED;
    RegistryKey* target = Navigate(*base, components);
    bool created = false;
    if (target == nullptr) {
        if (!create) return ERROR_FILE_NOT_FOUND;
        if ((baseAccess & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
        target = base;
        // Starts again from base, so AddSubkey is also called for leading names that already
        // exist: for A\B\C below an existing A, it gets A, then B, then C.
        for (const std::u16string& name : components) target = target->AddSubkey(name);
        created = true;
        // If saving fails, the new keys vanish with the session's tree and *result stays null.
        const LSTATUS saved = session.Save();
        if (saved != ERROR_SUCCESS) return saved;
    }
    // Keep the names as stored, so the handle's path matches whatever case was asked.
    path.insert(path.end(), components.begin(), components.end());
    if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return NewHandle(root, std::move(path), access, result);
}

// Runs an operation on the key behind a handle with the access it needs.
template <typename Operation>
LSTATUS WithKey(HKEY key, REGSAM needed, Operation operation) {
    int root = 0;
    Path path;
    REGSAM access = 0;
    {
        std::lock_guard<std::mutex> guard(gMutex);
        if (!Resolve(key, root, path, access)) return ERROR_INVALID_HANDLE;
    }
    // All the bits in needed must be present; a needed of 0, as RegDeleteKeyW passes, accepts any
    // open handle.
    if ((access & needed) != needed) return ERROR_ACCESS_DENIED;
    RootSession session(root);
    if (session.Status() != ERROR_SUCCESS) return session.Status();
    RegistryKey* target = Navigate(session.Tree(), path);
    if (target == nullptr) return ERROR_KEY_DELETED;
    return operation(*target, session);
}

}  // namespace

namespace Platform {

// Picks the folder for the root files: the explicit override first, then the XDG config folder,
// then the one under HOME. A relative XDG_CONFIG_HOME is skipped. An empty result makes sessions
// fail with ERROR_PATH_NOT_FOUND.
std::string RegistryDirectory() {
    const char* explicitDirectory = std::getenv("DMX_REGISTRY_DIR");
    if (explicitDirectory != nullptr && explicitDirectory[0] != 0) return explicitDirectory;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::string(config) + "/mpeg-demux/registry";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != 0) return std::string(home) + "/.config/mpeg-demux/registry";
    return {};
}

}  // namespace Platform

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, void*, PHKEY result,
                        LPDWORD disposition) {
    if (subKey == nullptr) return ERROR_INVALID_PARAMETER;
    return OpenOrCreate(key, subKey, access, true, result, disposition);
}

LSTATUS RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
    return OpenOrCreate(key, subKey, KEY_ALL_ACCESS, true, result, nullptr);
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
    return OpenOrCreate(key, subKey, access, false, result, nullptr);
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    const std::u16string valueName = NameOf(name);
    return WithKey(key, KEY_QUERY_VALUE, [&](RegistryKey& target, RootSession&) -> LSTATUS {
        const RegistryValue* value = target.FindValue(valueName);
        if (value == nullptr) return ERROR_FILE_NOT_FOUND;
        return CopyData(*value, type, data, size);
    });
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
    const std::u16string valueName = NameOf(name);
    if (valueName.size() > PLATFORM_REG_MAX_VALUE_NAME) return ERROR_INVALID_PARAMETER;
    return WithKey(key, KEY_SET_VALUE, [&](RegistryKey& target, RootSession& session) -> LSTATUS {
        try {
            RegistryValue* value = target.FindValue(valueName);
            // Writing what is stored changes nothing: no rewrite of the file.
            if (value != nullptr && value->type == type && value->data.size() == size &&
                (size == 0 || std::memcmp(value->data.data(), data, size) == 0)) {
                return ERROR_SUCCESS;
            }
            if (value == nullptr) {
                target.values.push_back({valueName, 0, {}});
                value = &target.values.back();
            }
            value->type = type;
            value->data.assign(data, data + size);
        } catch (const std::bad_alloc&) {
            // Save has not run yet, so the file keeps its old content and the half-changed tree
            // goes away with the session.
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        return session.Save();
    });
}

// Callers count index up from 0 until ERROR_NO_MORE_ITEMS. The name is copied before the data, so
// when the data buffer is too short, *nameChars has already changed: for "Rate" it went from 5 to
// 4, and a repeat with 4 would fail in CopyName. It has to be set again before each call.
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD size) {
    return WithKey(key, KEY_QUERY_VALUE, [&](RegistryKey& target, RootSession&) -> LSTATUS {
        if (index >= target.values.size()) return ERROR_NO_MORE_ITEMS;
        const RegistryValue& value = target.values[index];
        const LSTATUS named = CopyName(value.name, name, nameChars);
        if (named != ERROR_SUCCESS) return named;
        return CopyData(value, type, data, size);
    });
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD, LPWSTR keyClass,
                      LPDWORD classChars, FILETIME* lastWrite) {
    return WithKey(key, KEY_ENUMERATE_SUB_KEYS, [&](RegistryKey& target, RootSession&) -> LSTATUS {
        if (index >= target.subkeys.size()) return ERROR_NO_MORE_ITEMS;
        const LSTATUS named = CopyName(target.subkeys[index]->name, name, nameChars);
        if (named != ERROR_SUCCESS) return named;
        // The class comes back empty and the write time zero. The class buffer is touched only
        // when *classChars says there is room for the terminator.
        if (keyClass != nullptr && classChars != nullptr && *classChars > 0) keyClass[0] = 0;
        if (classChars != nullptr) *classChars = 0;
        if (lastWrite != nullptr) *lastWrite = {};
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name) {
    const std::u16string valueName = NameOf(name);
    return WithKey(key, KEY_SET_VALUE, [&](RegistryKey& target, RootSession& session) -> LSTATUS {
        if (!target.RemoveValue(valueName)) return ERROR_FILE_NOT_FOUND;
        return session.Save();
    });
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    if (subKey == nullptr) return ERROR_INVALID_PARAMETER;
    Path components;
    const LSTATUS split = SplitSubKey(subKey, components);
    if (split != ERROR_SUCCESS) return split;
    return WithKey(key, 0, [&](RegistryKey& base, RootSession& session) -> LSTATUS {
        RegistryKey* parent = &base;
        if (components.empty()) {
            return ERROR_ACCESS_DENIED;  // a key does not delete itself through its own handle here
        }
        // Stops one short of the end because removal goes through the parent: for A\B\C it walks
        // A, then B, and C is looked up after the loop.
        for (size_t i = 0; i + 1 < components.size(); ++i) {
            parent = parent->FindSubkey(components[i]);
            if (parent == nullptr) return ERROR_FILE_NOT_FOUND;
        }
        RegistryKey* target = parent->FindSubkey(components.back());
        if (target == nullptr) return ERROR_FILE_NOT_FOUND;
        // Deletion is not recursive: callers have to remove subkeys first, from the bottom up.
        if (!target->subkeys.empty()) return ERROR_ACCESS_DENIED;
        parent->RemoveSubkey(components.back());
        return session.Save();
    });
}

LSTATUS RegCloseKey(HKEY key) {
    if (PredefinedRoot(key) >= 0) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> guard(gMutex);
    // Erasing doubles as the validity check: a handle that is not in the set returns here and does
    // not reach the delete.
    if (gHandles.erase(key) == 0) return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}
