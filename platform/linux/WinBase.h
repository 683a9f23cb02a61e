#pragma once
// The Win32 kernel calls this project uses, over POSIX: the calling
// thread's last error, virtual memory with Windows' 64 KiB allocation
// granularity, the module file name, and handle-based file I/O. Only what
// callers here need is supported; everything else fails with
// ERROR_INVALID_PARAMETER (or ERROR_CALL_NOT_IMPLEMENTED where Windows
// would have done more).

#include "platform/linux/WinError.h"
#include "platform/linux/WinTypes.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
#define INFINITE 0xFFFFFFFFu

// Error codes beyond the COM core's set.
#ifndef ERROR_TOO_MANY_OPEN_FILES
#define ERROR_TOO_MANY_OPEN_FILES 4
#endif
#ifndef ERROR_SHARING_VIOLATION
#define ERROR_SHARING_VIOLATION 32
#endif
#ifndef ERROR_HANDLE_EOF
#define ERROR_HANDLE_EOF 38
#endif
#ifndef ERROR_FILE_EXISTS
#define ERROR_FILE_EXISTS 80
#endif
#ifndef ERROR_DISK_FULL
#define ERROR_DISK_FULL 112
#endif
#ifndef ERROR_CALL_NOT_IMPLEMENTED
#define ERROR_CALL_NOT_IMPLEMENTED 120
#endif
#ifndef ERROR_NEGATIVE_SEEK
#define ERROR_NEGATIVE_SEEK 131
#endif
#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267
#endif
#ifndef ERROR_INVALID_ADDRESS
#define ERROR_INVALID_ADDRESS 487
#endif

DWORD GetLastError();
void SetLastError(DWORD error);

// ---- Virtual memory ----------------------------------------------------

#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_DECOMMIT 0x00004000u
#define MEM_RELEASE 0x00008000u
#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u

struct SYSTEM_INFO {
    union {
        DWORD dwOemId;
        struct {
            WORD wProcessorArchitecture;
            WORD wReserved;
        } s;
    } u;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;

// dwPageSize is the system's page size; dwAllocationGranularity is 65536,
// as on Windows, and every VirtualAlloc region starts on such a boundary.
void GetSystemInfo(LPSYSTEM_INFO info);

// A null address reserves a new region (MEM_RESERVE, MEM_COMMIT or both;
// committed pages read as zero). A non-null address with MEM_COMMIT
// commits pages inside a region reserved earlier. Protection is
// PAGE_NOACCESS, PAGE_READONLY or PAGE_READWRITE.
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);
// MEM_RELEASE with size 0 and the region's base address frees the region;
// MEM_DECOMMIT discards pages of a region and makes them inaccessible.
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType);

// ---- Modules -----------------------------------------------------------

// A null module names the running executable; any other module handle is
// taken as an address inside a loaded shared object. The path is copied
// as on Windows: when it does not fit, size - 1 characters and a
// terminator are written, size is returned and the last error is
// ERROR_INSUFFICIENT_BUFFER. 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// ---- Files -------------------------------------------------------------

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    union {
        struct {
            DWORD Offset;
            DWORD OffsetHigh;
        } s;
        PVOID Pointer;
    } u;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

// The file name is UTF-16 and used as a path of this system. Sharing
// flags, attributes and security are accepted and ignored (POSIX has no
// share modes); overlapped I/O is not supported.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped);
DWORD SetFilePointer(HANDLE file, LONG distanceToMove, LONG* distanceToMoveHigh, DWORD moveMethod);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distanceToMove, PLARGE_INTEGER newFilePointer, DWORD moveMethod);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
BOOL FlushFileBuffers(HANDLE file);
BOOL DeleteFileW(LPCWSTR fileName);
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
// Renames a file (atomically over an existing one with
// MOVEFILE_REPLACE_EXISTING; without it an existing target fails with
// ERROR_ALREADY_EXISTS). Other flags are refused.
BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);
// Closes a handle that CreateFileW returned.
BOOL CloseHandle(HANDLE object);

namespace Platform {
// Test hook of the stand-in, per thread: WriteFile writes at most budget
// more bytes in all; then a write writes short and reports success (fail
// false), or fails with ERROR_DISK_FULL after what still fitted (fail
// true). A negative budget lifts the limit (the start state).
void SetWriteBudget(int64_t budget, bool fail);
}  // namespace Platform

// ---- Threads -----------------------------------------------------------

// Priorities are accepted for interface compatibility; Linux threads here
// all run at the normal priority.
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15

void Sleep(DWORD milliseconds);
