/*
 * Answers the Windows diagnostic calls with Linux ones: clock_gettime for the clocks, gettid for
 * the thread and a UTF-8 conversion for text. OutputDebugStringW and SetDebugOutputHook share one
 * function object behind one mutex. Some failures also leave an error code through SetLastError.
 */
#include "platform/linux/Diagnostics.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/WideString.h"
#include "platform/linux/WinBase.h"

namespace {

std::mutex& HookLock() {
    static std::mutex* lock = new std::mutex;  // outlives every static destructor
    return *lock;
}

std::function<void(const WCHAR*)>& Hook() {
    // Never deleted, like the mutex, so debug output from a static destructor still finds it.
    static auto* hook = new std::function<void(const WCHAR*)>;
    return *hook;
}

}  // namespace

void OutputDebugStringW(LPCWSTR text) {
    if (text == nullptr) return;
    {
        // The lock stays held while the hook runs, so a hook must not call OutputDebugStringW or
        // SetDebugOutputHook: the mutex is not recursive.
        std::lock_guard<std::mutex> guard(HookLock());
        if (Hook()) {
            Hook()(text);
            return;
        }
    }
    if (std::getenv("DMX_DEBUG_OUTPUT") != nullptr) {
        std::fputs(Platform::Utf8FromWide(text).c_str(), stderr);
    }
}

namespace Platform {
void SetDebugOutputHook(std::function<void(const WCHAR*)> hook) {
    std::lock_guard<std::mutex> guard(HookLock());
    Hook() = std::move(hook);
}
}  // namespace Platform

void GetLocalTime(LPSYSTEMTIME time) {
    if (time == nullptr) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    time->wYear = static_cast<WORD>(local.tm_year + 1900);
    time->wMonth = static_cast<WORD>(local.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time->wDay = static_cast<WORD>(local.tm_mday);
    time->wHour = static_cast<WORD>(local.tm_hour);
    time->wMinute = static_cast<WORD>(local.tm_min);
    time->wSecond = static_cast<WORD>(local.tm_sec);
    time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr) return FALSE;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened first so that the product is 64-bit; 3 s and 5 ns become 3000000005.
    count->QuadPart = static_cast<LONGLONG>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) return FALSE;
    frequency->QuadPart = 1000000000;
    return TRUE;
}

DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

BOOL GetVersionExW(LPOSVERSIONINFOW /*info*/) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

int MultiByteToWideChar(UINT codePage, DWORD /*flags*/, LPCSTR text, int length, LPWSTR wide, int capacity) {
    if (text == nullptr || length < -1 || capacity < 0 || (codePage != CP_ACP && codePage != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1, "abc" is 4 bytes, terminator included; any other length is taken as it is, and no
    // terminator is added.
    const size_t bytes = length == -1 ? std::strlen(text) + 1 : static_cast<size_t>(length);
    const Platform::WString converted = Platform::WideFromUtf8(std::string_view(text, bytes));
    // Returns before wide is touched, so a size query may pass null for it.
    if (capacity == 0) return static_cast<int>(converted.size());
    if (converted.size() > static_cast<size_t>(capacity)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(wide, converted.data(), converted.size() * sizeof(WCHAR));
    return static_cast<int>(converted.size());
}
