/*
 * Formats log lines and sends them to the debugger output and, when one is open, to a log file.
 * Construction derives the module's name from its path, reads thresholds from an .ini file beside
 * the module or, if there is none, from the registry, and writes a header when a threshold has
 * turned logging on. Later messages go through Log or LogEx to LogV, which takes the object's
 * lock, picks a category that admits the level, formats the text and has WriteLine write it. The
 * header goes to WriteLine directly, without lock or threshold test.
 */
#include "config/logging/Logging.h"

#include <cstring>

#include "config/ModuleVersion.h"

namespace {

using Platform::WString;

// A name's index is its bit number in a category mask and its place in the thresholds, and the
// name is also the key read from the .ini file and the registry. Reordering the table would change
// what existing masks select.
constexpr const WCHAR* kCategoryNames[Logging::kCategoryCount] = {
    WSTR("TIMING"),  WSTR("TRACE"),   WSTR("MEMORY"),  WSTR("LOCKING"), WSTR("ERROR"),
    WSTR("CUSTOM1"), WSTR("CUSTOM2"), WSTR("CUSTOM3"), WSTR("CUSTOM4"), WSTR("CUSTOM5"),
};

constexpr const WCHAR* kIniSection = WSTR("Debug");
constexpr const WCHAR* kEnableInRelease = WSTR("EnableInRelease");
constexpr const WCHAR* kLogToFile = WSTR("LogToFile");

// Source lines that the logger's own lines carry, as its log readers know them.
constexpr uint32_t kHeaderLine = 145;
constexpr uint32_t kClockGenerateLine = 684;
constexpr uint32_t kClockLine = 686;
constexpr uint32_t kFilterNameLine = 700;
// Bit 1 selects index 1 of the names above, so the two must stay in step.
constexpr uint32_t kTraceCategory = 1u << 1;

// Where a file name starts: after the last backslash or slash.
const WCHAR* FileNamePart(const WCHAR* path) {
    const WCHAR* name = path;
    for (const WCHAR* p = path; *p != 0; ++p) {
        if (*p == '\\' || *p == '/') name = p + 1;
    }
    return name;
}

const char* FileNamePart(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != 0; ++p) {
        if (*p == '\\' || *p == '/') name = p + 1;
    }
    return name;
}

// A narrow text of the system code page, cut to MAX_PATH - 1 characters.
WString FromCodePage(const char* text) {
    // The length of -1 makes the count include the terminator: "a.cpp" needs 6. It is trimmed off
    // again after the conversion.
    const int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (needed <= 0) return {};
    WString wide(static_cast<size_t>(needed), 0);
    const int written = MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), needed);
    wide.resize(written > 0 ? Platform::WStrLen(wide.c_str()) : 0);
    if (wide.size() > MAX_PATH - 1) wide.resize(MAX_PATH - 1);
    return wide;
}

// Closes the key on whichever path the caller returns. Out hands over the bare address, so it
// should be used once per object: a second key would overwrite the first without closing it.
class RegistryKey {
public:
    ~RegistryKey() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    HKEY* Out() { return &key_; }
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

void WriteDword(HKEY key, const WCHAR* name, DWORD value) {
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// A DWORD value, or false when it is missing or of another type.
bool ReadDword(HKEY key, const WCHAR* name, DWORD& value) {
    DWORD type = 0;
    // Read into a local first, so that the caller's value stays unchanged on failure.
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof data) {
        return false;
    }
    value = data;
    return true;
}

// Both functions give 0 when the counter is unavailable. WriteLine relies on a zero frequency to
// skip its division.
struct PerformanceCounter {
    static int64_t Frequency() {
        LARGE_INTEGER frequency;
        return QueryPerformanceFrequency(&frequency) ? frequency.QuadPart : 0;
    }
    static int64_t Now() {
        LARGE_INTEGER count;
        return QueryPerformanceCounter(&count) ? count.QuadPart : 0;
    }
};

template <typename T>
void ReleaseInterface(T*& object) {
    // Accepts a null pointer and leaves null behind, so the cleanup code can call it without
    // knowing which interfaces were obtained.
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

}  // namespace

Logging::Logging() {
    WCHAR path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(ModuleVersion::ThisModule(), path, MAX_PATH);
    // GetModuleFileNameW returns the buffer's size when it has cut the path. A cut path could name
    // the wrong .ini file, so it is dropped; the module name is then empty and the settings come
    // from the registry.
    if (length == 0 || length >= MAX_PATH) path[0] = 0;
    Init(path);
}

Logging::Logging(const WCHAR* modulePath) { Init(modulePath != nullptr ? modulePath : WSTR("")); }

Logging::~Logging() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

const WCHAR* Logging::CategoryName(uint32_t index) {
    return index < kCategoryCount ? kCategoryNames[index] : WSTR("");
}

bool Logging::IniPathFor(const WCHAR* modulePath, WCHAR (&iniPath)[MAX_PATH]) {
    iniPath[0] = 0;
    if (modulePath == nullptr) return false;
    const size_t length = Platform::WStrLen(modulePath);
    // Shorter than one character plus a dot and a three-letter extension, so "a.ax" is refused.
    if (length < 5) return false;
    // The extension of the file name only: a dot in a folder name is no extension.
    const WCHAR* name = FileNamePart(modulePath);
    const WCHAR* dot = nullptr;
    for (const WCHAR* p = name; *p != 0; ++p) {
        if (*p == '.') dot = p;
    }
    if (dot == nullptr) return false;
    static constexpr WCHAR kExtension[] = WSTR(".ini");
    // The part up to the last dot is kept: "C:\dir.x\mod.ax" has a stem of 12 characters and
    // becomes "C:\dir.x\mod.ini".
    const size_t stem = static_cast<size_t>(dot - modulePath);
    const size_t extension = sizeof kExtension / sizeof kExtension[0] - 1;
    // The 1 is for the terminator. With MAX_PATH at 260, the longest stem that fits is 255
    // characters.
    if (stem + extension + 1 > MAX_PATH) return false;
    std::memcpy(iniPath, modulePath, stem * sizeof(WCHAR));
    std::memcpy(iniPath + stem, kExtension, (extension + 1) * sizeof(WCHAR));
    return true;
}

// The order matters: the registry lookup builds its key from the module name, and the header needs
// the counter frequency and, to reach the file, the file already open.
void Logging::Init(const WCHAR* modulePath) {
    counterFrequency_ = PerformanceCounter::Frequency();
    Platform::WStrCopy(moduleName_, MAX_PATH, FileNamePart(modulePath));
    logFileName_[0] = 0;
    if (!ReadIniConfig(modulePath)) ReadRegistryConfig();
    if (!enabled_) return;
    // Without EnableInRelease no file is opened, but the header still goes to the debugger output.
    if (logFileName_[0] != 0 && enableInRelease_) OpenLogFile();
    WriteHeader();
}

bool Logging::ReadIniConfig(const WCHAR* modulePath) {
    WCHAR iniPath[MAX_PATH];
    if (!IniPathFor(modulePath, iniPath)) return false;
    // The profile functions return their defaults for a missing file, so a trial open is what
    // tells "no file" from "no entries". A file that exists rules out the registry, even when all
    // its thresholds are 0.
    HANDLE probe = CreateFileW(iniPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    CloseHandle(probe);
    for (uint32_t i = 0; i < kCategoryCount; ++i) {
        thresholds_[i] = GetPrivateProfileIntW(kIniSection, kCategoryNames[i], 0, iniPath);
        if (thresholds_[i] != 0) enabled_ = true;
    }
    enableInRelease_ = GetPrivateProfileIntW(kIniSection, kEnableInRelease, 0, iniPath) != 0;
    GetPrivateProfileStringW(kIniSection, kLogToFile, WSTR(""), logFileName_, MAX_PATH, iniPath);
    return true;
}

bool Logging::ReadRegistryConfig() {
    const WString path = Platform::WFormat(WSTR("%s\\%s"), WSTR("SOFTWARE\\Debug"), moduleName_);
    RegistryKey key;
    // Write access is requested because missing values are filled in below. If the key can't be
    // opened that way, its existing values go unread too.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, key.Out(), nullptr) != ERROR_SUCCESS) {
        return false;
    }
    for (uint32_t i = 0; i < kCategoryCount; ++i) {
        DWORD threshold = 0;
        if (ReadDword(key.Get(), kCategoryNames[i], threshold)) {
            thresholds_[i] = threshold;
            if (threshold != 0) enabled_ = true;
        } else {
            // A missing value, or one of another type, is stored as 0, which leaves the names in
            // the key ready to be edited.
            WriteDword(key.Get(), kCategoryNames[i], 0);
        }
    }
    DWORD enable = 0;
    // Unlike the thresholds, this value isn't written when it is missing.
    if (ReadDword(key.Get(), kEnableInRelease, enable) && enable > 0) enableInRelease_ = true;

    // A text that fits the name field is used; a longer one is left alone.
    DWORD type = 0;
    DWORD size = 0;
    // With no buffer, this call gives just the type and the size in bytes.
    const LONG queried = RegQueryValueExW(key.Get(), kLogToFile, nullptr, &type, nullptr, &size);
    const bool isText = queried == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ);
    if (isText && size > sizeof logFileName_) return true;
    WCHAR text[MAX_PATH] = {};
    DWORD read = sizeof text;
    // Registry text may lack its terminator, so the bytes count as text when they are whole
    // characters, unchanged in size since the first query, and end in zero. "a.log" takes 12
    // bytes, and text[5] must be 0.
    const bool terminated =
        isText && size >= sizeof(WCHAR) && size % sizeof(WCHAR) == 0 &&
        RegQueryValueExW(key.Get(), kLogToFile, nullptr, &type, reinterpret_cast<BYTE*>(text), &read) ==
            ERROR_SUCCESS &&
        read == size && text[read / sizeof(WCHAR) - 1] == 0;
    if (terminated) {
        // Used as stored: environment names in a REG_EXPAND_SZ value are not expanded.
        Platform::WStrCopy(logFileName_, MAX_PATH, text);
    } else {
        // A missing, unterminated or non-text value is replaced by an empty text.
        const WCHAR empty[1] = {0};
        RegSetValueExW(key.Get(), kLogToFile, 0, REG_SZ, reinterpret_cast<const BYTE*>(empty), sizeof empty);
    }
    return true;
}

void Logging::OpenLogFile() {
    // OPEN_ALWAYS keeps an existing log, and the seek below puts new lines after it. If opening
    // fails, the handle stays invalid and WriteLine skips the file.
    file_ = CreateFileW(logFileName_, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ != INVALID_HANDLE_VALUE) SetFilePointer(file_, 0, nullptr, FILE_END);
}

void Logging::WriteHeader() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    WString message = Platform::WFormat(WSTR("Log of %s at time %d/%d/%d %d:%d:%d"), moduleName_, now.wYear,
                                        now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    const WString version = ModuleVersion::FileVersionText(ModuleVersion::ThisModule());
    if (!version.empty()) message += WSTR(" version ") + version;
    message += WSTR(" ");
    message += WSTR("\n\t\t");
    OSVERSIONINFOW os;
    std::memset(&os, 0, sizeof os);
    // GetVersionExW fails unless the structure's size is set beforehand.
    os.dwOSVersionInfoSize = sizeof os;
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
    const BOOL haveOs = GetVersionExW(&os);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    if (haveOs) {
        message += Platform::WFormat(
            WSTR("OS version: MajorVersion %u, MinorVersion %u, BuildNumber %u, PlatformId %u, CSDVersion %s"),
            static_cast<unsigned>(os.dwMajorVersion), static_cast<unsigned>(os.dwMinorVersion),
            static_cast<unsigned>(os.dwBuildNumber), static_cast<unsigned>(os.dwPlatformId), os.szCSDVersion);
    }
    // Passing category 0 and level 0 straight to WriteLine makes the header appear as "TIMING:0"
    // whatever the thresholds are.
    WriteLine(0, 0, __FILE__, kHeaderLine, message.c_str());
}

int Logging::FindCategory(uint32_t categoryMask, uint32_t level) const {
    // Level 0 would pass every threshold, since they are unsigned, so it is refused outright.
    if (level == 0) return -1;
    for (uint32_t i = 0; i < kCategoryCount; ++i) {
        // The lowest matching bit wins. With mask 6, level 2 and thresholds of 1 for TRACE and 3
        // for MEMORY, TRACE is passed over and the result is 2.
        if ((categoryMask & (1u << i)) != 0 && thresholds_[i] >= level) return static_cast<int>(i);
    }
    return -1;
}

// Looks at the thresholds alone, so Log or LogEx may still drop a message for which this is true.
bool Logging::IsLogged(uint32_t categoryMask, uint32_t level) const { return FindCategory(categoryMask, level) >= 0; }

void Logging::Log(uint32_t categoryMask, uint32_t level, const WCHAR* format, ...) {
    // Needs an open file, whereas LogEx works without one and then reaches just the debugger
    // output.
    if (!enabled_ || !enableInRelease_ || file_ == INVALID_HANDLE_VALUE) return;
    va_list args;
    va_start(args, format);
    LogV(categoryMask, level, "", 0, format, args);
    va_end(args);
}

void Logging::LogEx(uint32_t categoryMask, uint32_t level, const char* sourceFile, uint32_t line,
                    const WCHAR* format, ...) {
    if (!enabled_ || !enableInRelease_) return;
    va_list args;
    va_start(args, format);
    LogV(categoryMask, level, sourceFile != nullptr ? sourceFile : "", line, format, args);
    va_end(args);
}

void Logging::LogV(uint32_t categoryMask, uint32_t level, const char* sourceFile, uint32_t line,
                   const WCHAR* format, va_list args) {
    // Held until the line is written, so that lines from several threads don't mix and no other
    // message moves the file position between the seek and the write.
    CAutoLock guard(this);
    const int category = FindCategory(categoryMask, level);
    if (category < 0 || format == nullptr) return;
    WString message = Platform::WFormatV(format, args);
    // The limit covers the message alone; the prefix and the line end are added afterwards.
    if (message.size() > kMessageCapacity - 1) message.resize(kMessageCapacity - 1);
    WriteLine(static_cast<uint32_t>(category), level, sourceFile, line, message.c_str());
}

// Takes no lock itself: LogV holds it, and the header is written while the object is still being
// constructed.
void Logging::WriteLine(uint32_t category, uint32_t level, const char* sourceFile, uint32_t line,
                        const WCHAR* message) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    WString text = moduleName_;
    text += Platform::WFormat(WSTR(" %d:%d:%d "), now.wHour, now.wMinute, now.wSecond);
    if (counterFrequency_ != 0) {
        // The remainder is the ticks since the counter's last whole second: at 10000000 ticks a
        // second, a count of 25000000 leaves 5000000 and prints 0.500000. It follows the counter,
        // so it doesn't line up with the clock's seconds printed before it.
        const float fraction = static_cast<float>(PerformanceCounter::Now() % counterFrequency_) /
                               static_cast<float>(counterFrequency_);
        text += Platform::WFormat(WSTR("%f "), static_cast<double>(fraction));
    }
    text += Platform::WFormat(WSTR("%s:%d"), CategoryName(category), static_cast<int>(level));
    text += WSTR("\t");
    text += WSTR(" ");
    text += FromCodePage(FileNamePart(sourceFile));
    text += Platform::WFormat(WSTR(":%d"), static_cast<int>(line));
    text += WSTR(" ");
    text += Platform::WFormat(WSTR("(tid 0x%X)"), static_cast<unsigned>(GetCurrentThreadId()));
    text += WSTR("\t");
    text += message;
    text += WSTR("\n");

    OutputDebugStringW(text.c_str());
    if (file_ != INVALID_HANDLE_VALUE) {
        // The file is shared for writing, so another handle may have extended it since the last
        // line.
        SetFilePointer(file_, 0, nullptr, FILE_END);
        DWORD written = 0;
        // The characters go out as raw UTF-16, two bytes apiece, without the terminator. The
        // result isn't checked, so a failed write loses the line silently.
        WriteFile(file_, text.data(), static_cast<DWORD>(text.size() * sizeof(WCHAR)), &written, nullptr);
    }
}

HRESULT Logging::DumpGraphClocks(IFilterGraph* graph) {
    if (graph == nullptr) return E_POINTER;
    IEnumFilters* filters = nullptr;
    HRESULT hr = graph->EnumFilters(&filters);
    if (FAILED(hr)) return hr;
    if (filters == nullptr) return E_FAIL;
    hr = filters->Reset();
    while (SUCCEEDED(hr)) {
        IBaseFilter* filter = nullptr;
        hr = filters->Next(1, &filter, nullptr);
        // S_FALSE marks the end of the list and becomes S_OK below; a failure code also leaves the
        // loop here and is returned.
        if (hr != S_OK) break;
        if (filter == nullptr) {
            hr = E_FAIL;
            break;
        }
        IReferenceClock* syncSource = nullptr;
        IReferenceClock* ownClock = nullptr;
        // The result can be ignored because the pointer starts as null, and a null source simply
        // differs from the filter's own clock.
        filter->GetSyncSource(&syncSource);
        if (SUCCEEDED(filter->QueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&ownClock))) &&
            ownClock != nullptr) {
            // A filter whose own clock is also its sync source is the one supplying the time.
            if (syncSource == ownClock) {
                LogEx(kTraceCategory, 1, __FILE__, kClockGenerateLine, WSTR("\tCLOCK GENERATE"));
            } else {
                LogEx(kTraceCategory, 1, __FILE__, kClockLine, WSTR("\tclock"));
            }
        }
        FILTER_INFO info;
        std::memset(&info, 0, sizeof info);
        hr = filter->QueryFilterInfo(&info);
        if (SUCCEEDED(hr)) {
            LogEx(kTraceCategory, 1, __FILE__, kFilterNameLine, WSTR("%s"), info.achName);
            // QueryFilterInfo adds a reference to the graph it returns, which has to be given
            // back.
            ReleaseInterface(info.pGraph);
        }
        // Released before the loop tests hr again, so a failed QueryFilterInfo leaks nothing.
        ReleaseInterface(ownClock);
        ReleaseInterface(syncSource);
        ReleaseInterface(filter);
    }
    filters->Release();
    if (hr == S_FALSE) return S_OK;
    return FAILED(hr) ? hr : S_OK;
}
