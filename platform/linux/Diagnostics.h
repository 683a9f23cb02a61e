#pragma once
// What diagnostics read of the system: the debugger output, local time,
// the performance counter, the calling thread's identifier, the system's
// version, and text in the system code page (UTF-8 here).

#include <functional>

#include "platform/linux/WinTypes.h"

// Linux has no debugger output channel: the text goes to the hook when one
// is set, else to standard error when DMX_DEBUG_OUTPUT is set in the
// environment, else nowhere.
void OutputDebugStringW(LPCWSTR text);

namespace Platform {
// Receives every OutputDebugStringW text (null: none). For tests.
void SetDebugOutputHook(std::function<void(const WCHAR*)> hook);
}  // namespace Platform

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

void GetLocalTime(LPSYSTEMTIME time);

// A monotonic counter in nanoseconds: the frequency is 10^9.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

DWORD GetCurrentThreadId();

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
using LPOSVERSIONINFOW = OSVERSIONINFOW*;

// There is no Windows version to report: always FALSE
// (ERROR_CALL_NOT_IMPLEMENTED).
BOOL GetVersionExW(LPOSVERSIONINFOW info);

#define CP_ACP 0
#define CP_UTF8 65001

// CP_ACP and CP_UTF8 both read UTF-8. length -1 reads through the
// terminator (and counts it); capacity 0 returns the characters needed.
// 0 with ERROR_INSUFFICIENT_BUFFER when the result does not fit.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int capacity);
