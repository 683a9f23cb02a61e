/*
 * Implements Win32 memory, module-path and file calls over Linux system calls. Failures go through
 * Fail or FailFromErrno, which store a per-thread error code and hand back the value the caller
 * returns. Memory calls share one locked table of regions: VirtualAlloc enters what it maps, and
 * later commits, decommits and releases are checked against it. File calls take a handle that
 * CreateFileW allocated, turn it back into a descriptor through AsFile, and end with CloseHandle,
 * which frees both. Not each success resets the last error, so callers test the return value first
 * and read the error only after that.
 */
#include "platform/linux/WinBase.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/WideString.h"

namespace {

// Per thread, as on Windows, so a failure in one thread cannot overwrite the code another is about
// to read.
thread_local DWORD gLastError = ERROR_SUCCESS;
// Platform::SetWriteBudget: bytes WriteFile may still write, -1 for no limit.
thread_local int64_t gWriteBudget = -1;
// Consulted only for a write that the budget cut short: true makes that write fail with
// ERROR_DISK_FULL, false lets it succeed with a short count.
thread_local bool gWriteBudgetFails = false;

// Sets the last error from errno and returns the value a failing call gives.
template <typename T>
T FailFromErrno(T result) {
    // errno must still be the one left by the failing call, so nothing that may change it can run
    // between that call and this one. Values without a case of their own, such as EXDEV from a
    // rename across file systems, end as ERROR_INVALID_PARAMETER.
    DWORD error;
    switch (errno) {
        case ENOENT:
            error = ERROR_FILE_NOT_FOUND;
            break;
        case ENOTDIR:
            error = ERROR_PATH_NOT_FOUND;
            break;
        case EACCES:
        case EPERM:
        case EROFS:
            error = ERROR_ACCESS_DENIED;
            break;
        case EEXIST:
            error = ERROR_FILE_EXISTS;
            break;
        case EISDIR:
            error = ERROR_DIRECTORY;
            break;
        case EBADF:
            error = ERROR_INVALID_HANDLE;
            break;
        case ENOMEM:
            error = ERROR_NOT_ENOUGH_MEMORY;
            break;
        case ENOSPC:
            error = ERROR_DISK_FULL;
            break;
        case EMFILE:
        case ENFILE:
            error = ERROR_TOO_MANY_OPEN_FILES;
            break;
        case ENAMETOOLONG:
            error = ERROR_FILENAME_EXCED_RANGE;
            break;
        default:
            error = ERROR_INVALID_PARAMETER;
            break;
    }
    gLastError = error;
    return result;
}

// Passing the result through lets a caller record the error and return in one statement, whatever
// its failure value is: FALSE, a null pointer, INVALID_HANDLE_VALUE or a zero count.
template <typename T>
T Fail(DWORD error, T result) {
    gLastError = error;
    return result;
}

// ---- Virtual memory regions --------------------------------------------

constexpr size_t kGranularity = 64 * 1024;

size_t PageSize() {
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// Works for any non-zero unit, not only powers of two: 5000 with unit 4096 gives 9095 / 4096 *
// 4096 = 8192, and an exact multiple stays as it is. The sum value + unit - 1 must not wrap, which
// VirtualAlloc checks for new regions before calling.
size_t RoundUp(size_t value, size_t unit) { return (value + unit - 1) / unit * unit; }

// Maps one PAGE_ value to mmap protection bits. The values are alternatives, so a combination
// falls to the default. Failure is -1 because PROT_NONE, a valid answer, is 0 on Linux.
int Protection(DWORD protect) {
    switch (protect) {
        case PAGE_NOACCESS:
            return PROT_NONE;
        case PAGE_READONLY:
            return PROT_READ;
        case PAGE_READWRITE:
            return PROT_READ | PROT_WRITE;
        default:
            return -1;
    }
}

// Regions handed out, by base address, with their reserved size: what
// MEM_RELEASE with size 0 and the commit checks need.
class Regions {
public:
    void Add(void* base, size_t size) {
        std::lock_guard<std::mutex> lock(mutex_);
        regions_[reinterpret_cast<uintptr_t>(base)] = size;
    }
    // Size of the region whose base is address; 0 when there is none.
    size_t TakeBase(void* address) {
        // Lookup and removal happen under one lock, so when two threads release the same base only
        // one gets the size and goes on to unmap. An address inside a region but not at its base
        // finds nothing.
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = regions_.find(reinterpret_cast<uintptr_t>(address));
        if (it == regions_.end()) return 0;
        const size_t size = it->second;
        regions_.erase(it);
        return size;
    }
    // Whether [address, address + size) lies inside one region.
    bool Contains(void* address, size_t size) {
        std::lock_guard<std::mutex> lock(mutex_);
        const uintptr_t start = reinterpret_cast<uintptr_t>(address);
        // upper_bound yields the first region that begins after start, so the entry before it is
        // the only one that can hold the range; at begin() there is none.
        auto it = regions_.upper_bound(start);
        if (it == regions_.begin()) return false;
        --it;
        // The first test rejects a range that wraps past the top of the address space. For a
        // region at 0x10000 of 0x2000 bytes, start 0x11000 with size 0x1000 ends at 0x12000 and
        // fits, while size 0x2000 does not. A range running across two neighbouring regions is
        // refused.
        return start + size >= start && start + size <= it->first + it->second;
    }

private:
    std::mutex mutex_;
    std::map<uintptr_t, size_t> regions_;
};

// A function-local static is built on first use, under the language's own locking, so allocations
// made while other globals are being constructed already find a working table.
Regions& AllRegions() {
    static Regions regions;
    return regions;
}

// Maps size bytes (a multiple of the page size) on a 64 KiB boundary.
void* MapAligned(size_t size, int protection) {
    // mmap promises only page alignment, so 64 KiB extra is mapped and the surplus at both ends is
    // given back. With size 0x1000 and raw ending in 0x3000, aligned ends in 0x10000: 0xD000 bytes
    // go from the front and, as the span ends at 0x14000 and the region at 0x11000, 0x3000 from
    // the back.
    const size_t span = size + kGranularity;
    void* raw = mmap(nullptr, span, protection, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // Returns with errno as mmap left it, which VirtualAlloc then translates.
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = RoundUp(start, kGranularity);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = aligned + size;
    if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
    return reinterpret_cast<void*>(aligned);
}

// ---- File handles --------------------------------------------------------

// What a file HANDLE points at: a heap object, so that a stray pointer is
// not mistaken for a descriptor number.
struct FileObject {
    static constexpr uint32_t kMagic = 0x46494C45;  // "FILE"
    uint32_t magic = kMagic;
    // Owned by the handle, but there is no destructor: deleting the object alone would leak the
    // descriptor, so CloseHandle closes it explicitly.
    int fd = -1;
};

FileObject* AsFile(HANDLE handle) {
    // Both failure values are sorted out before the magic is read, since neither can be
    // dereferenced. Any other handle is read through, so it must point at readable memory.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
    auto* file = static_cast<FileObject*>(handle);
    return file->magic == FileObject::kMagic ? file : nullptr;
}

// The name must be non-null and terminated, as its length is measured here; the callers reject
// null first.
std::string NarrowPath(LPCWSTR name) {
    return Platform::Utf8FromWide(Platform::WStringView(name, Platform::WStrLen(name)));
}

// ENOENT means a missing file or a missing folder on the way to it;
// Windows tells the two apart.
template <typename T>
T FailMissing(const std::string& path, T result) {
    // For "/data/a/b.txt" the folder "/data/a" is tested: if it is missing or not a folder the
    // answer is ERROR_PATH_NOT_FOUND, otherwise ERROR_FILE_NOT_FOUND. A name without a slash, or
    // directly under the root, has no folder that needs testing.
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        struct stat info {};
        if (stat(path.substr(0, slash).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return Fail(ERROR_PATH_NOT_FOUND, result);
        }
    }
    return Fail(ERROR_FILE_NOT_FOUND, result);
}

}  // namespace

DWORD GetLastError() { return gLastError; }

void SetLastError(DWORD error) { gLastError = error; }

void GetSystemInfo(LPSYSTEM_INFO info) {
    if (info == nullptr) return;
    // Fields not set below, such as the processor type and level, read as zero.
    std::memset(info, 0, sizeof *info);
    info->dwPageSize = static_cast<DWORD>(PageSize());
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(kGranularity);
    // With 64-bit pointers this is 0x7FFFFFFFFFFF, the top of a 47-bit address space.
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(UINTPTR_MAX >> 17);
    info->dwActiveProcessorMask = 1;
    const unsigned cpus = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; callers still get at least one
    // processor.
    info->dwNumberOfProcessors = cpus == 0 ? 1 : cpus;
    info->dwAllocationGranularity = static_cast<DWORD>(kGranularity);
}

// Has two paths. A null address maps a new region and records its rounded size; a non-null one
// changes the protection of pages inside a recorded region. Committing is therefore only an
// mprotect: pages committed before keep their contents and take the new protection.
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect) {
    const int protection = Protection(protect);
    const DWORD kinds = allocationType & (MEM_COMMIT | MEM_RESERVE);
    if (size == 0 || protection < 0 || kinds == 0 || (allocationType & ~(MEM_COMMIT | MEM_RESERVE)) != 0) {
        return Fail(ERROR_INVALID_PARAMETER, static_cast<LPVOID>(nullptr));
    }
    if (address == nullptr) {
        // Leaves room for rounding up to a page and for the extra 64 KiB that MapAligned adds, so
        // neither sum can wrap into a small mapping.
        if (size > SIZE_MAX - kGranularity - PageSize()) {
            return Fail(ERROR_NOT_ENOUGH_MEMORY, static_cast<LPVOID>(nullptr));
        }
        const size_t mapped = RoundUp(size, PageSize());
        // A reservation without a commit is inaccessible until committed.
        void* base = MapAligned(mapped, (kinds & MEM_COMMIT) ? protection : PROT_NONE);
        if (base == nullptr) return FailFromErrno(static_cast<LPVOID>(nullptr));
        AllRegions().Add(base, mapped);
        return base;
    }
    if ((kinds & MEM_COMMIT) == 0) {
        return Fail(ERROR_INVALID_ADDRESS, static_cast<LPVOID>(nullptr));  // no reserving at a chosen address
    }
    // Widens the request to whole pages. With 4096-byte pages, an address ending in 0x10800 and
    // size 0x1000 cover 0x10000 to 0x12000, two pages.
    const uintptr_t start = reinterpret_cast<uintptr_t>(address) / PageSize() * PageSize();
    const uintptr_t end = RoundUp(reinterpret_cast<uintptr_t>(address) + size, PageSize());
    void* first = reinterpret_cast<void*>(start);
    if (!AllRegions().Contains(first, end - start)) {
        return Fail(ERROR_INVALID_ADDRESS, static_cast<LPVOID>(nullptr));
    }
    if (mprotect(first, end - start, protection) != 0) return FailFromErrno(static_cast<LPVOID>(nullptr));
    return address;
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType) {
    if (address == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (freeType == MEM_RELEASE) {
        if (size != 0) return Fail(ERROR_INVALID_PARAMETER, FALSE);
        // The entry leaves the table before the memory is unmapped. In the reverse order another
        // thread could be given the same address and record it in between, and its entry would be
        // the one removed.
        const size_t mapped = AllRegions().TakeBase(address);
        if (mapped == 0) return Fail(ERROR_INVALID_ADDRESS, FALSE);
        munmap(address, mapped);
        return TRUE;
    }
    if (freeType == MEM_DECOMMIT) {
        // Rounds outwards as a commit does, so a page touched only in part loses its whole
        // contents.
        const uintptr_t start = reinterpret_cast<uintptr_t>(address) / PageSize() * PageSize();
        const uintptr_t end = RoundUp(reinterpret_cast<uintptr_t>(address) + size, PageSize());
        void* first = reinterpret_cast<void*>(start);
        // This check has to come before the mmap below: MAP_FIXED silently replaces whatever is
        // mapped in the range, including memory that does not belong to a region.
        if (size == 0 || !AllRegions().Contains(first, end - start)) return Fail(ERROR_INVALID_ADDRESS, FALSE);
        // Fresh anonymous pages replace the old ones: the contents are gone,
        // as Windows promises, and the range stays reserved.
        void* again = mmap(first, end - start, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED,
                           -1, 0);
        return again == MAP_FAILED ? FailFromErrno(FALSE) : TRUE;
    }
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    std::string path;
    if (module == nullptr) {
        char buffer[PATH_MAX];
        // readlink writes no terminator, so the path is built from the returned length.
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n <= 0) return FailFromErrno(DWORD{0});
        path.assign(buffer, static_cast<size_t>(n));
    } else {
        // dladdr finds the loaded object that contains the address. The name it reports can be
        // relative, so realpath makes it absolute; if that fails, the name is used as reported.
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(module), &info) == 0 || info.dli_fname == nullptr) {
            return Fail(ERROR_INVALID_HANDLE, DWORD{0});
        }
        char resolved[PATH_MAX];
        path = realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
    }
    if (fileName == nullptr || size == 0) return Fail(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
    const Platform::WString wide = Platform::WideFromUtf8(path);
    // The terminator needs a place too: a path of 10 characters fits in size 11 and returns 10,
    // while size 10 returns 10 with the error set. A result equal to size therefore means the path
    // was cut.
    if (wide.size() + 1 > size) {
        Platform::WStrCopy(fileName, size, wide.c_str());
        return Fail(ERROR_INSUFFICIENT_BUFFER, size);
    }
    Platform::WStrCopy(fileName, size, wide.c_str());
    gLastError = ERROR_SUCCESS;
    return static_cast<DWORD>(wide.size());
}

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD /*shareMode*/, LPSECURITY_ATTRIBUTES /*security*/,
                   DWORD creationDisposition, DWORD /*flagsAndAttributes*/, HANDLE /*templateFile*/) {
    if (fileName == nullptr || fileName[0] == 0) return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    const bool reading = (desiredAccess & GENERIC_READ) != 0;
    const bool writing = (desiredAccess & GENERIC_WRITE) != 0;
    // Access with neither read nor write still opens the file read-only, which is enough for a
    // size query.
    int flags = writing ? (reading ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (creationDisposition) {
        case CREATE_NEW:
            flags |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            flags |= O_CREAT | O_TRUNC;
            break;
        case OPEN_EXISTING:
            break;
        case OPEN_ALWAYS:
            flags |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            if (!writing) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
            flags |= O_TRUNC;
            break;
        default:
            return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    }
    const std::string path = NarrowPath(fileName);
    // Has to be asked before open, because O_CREAT makes the file exist and the answer would be
    // lost.
    const bool existed = access(path.c_str(), F_OK) == 0;
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    // errno is compared before FailMissing runs, as the stat in there may change it.
    if (fd < 0) return errno == ENOENT ? FailMissing(path, INVALID_HANDLE_VALUE) : FailFromErrno(INVALID_HANDLE_VALUE);
    struct stat info {};
    // Linux lets a folder be opened for reading, so success of open does not prove that this is a
    // file. The descriptor is closed here because no handle owns it yet.
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    }
    // From here the object and its descriptor belong to the caller, until CloseHandle.
    auto* file = new FileObject;
    file->fd = fd;
    // Windows reports an existing file for these two dispositions.
    const bool reportsExisting =
        existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
    gLastError = reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
    return file;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
    FileObject* file = AsFile(handle);
    // Cleared before the checks, so each failure below reports zero bytes, even one that comes
    // after part of the data was read.
    if (bytesRead != nullptr) *bytesRead = 0;
    if (file == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (overlapped != nullptr || (buffer == nullptr && bytesToRead != 0)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    DWORD done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    // read may deliver less than asked, so it is repeated until the request is filled or the file
    // ends. With 10 bytes left and 16 wanted, the first pass gives 10, the second 0, and the call
    // succeeds with 10. At the end of the file it succeeds with 0.
    while (done < bytesToRead) {
        const ssize_t n = read(file->fd, out + done, bytesToRead - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FailFromErrno(FALSE);
        }
        if (n == 0) break;  // end of file: a short read that succeeds
        done += static_cast<DWORD>(n);
    }
    if (bytesRead != nullptr) *bytesRead = done;
    gLastError = ERROR_SUCCESS;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped) {
    FileObject* file = AsFile(handle);
    if (bytesWritten != nullptr) *bytesWritten = 0;
    if (file == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (overlapped != nullptr || (buffer == nullptr && bytesToWrite != 0)) {
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    }
    bool cut = false;
    // With a budget of 10, a write of 16 is cut to 10 and leaves 0; a following write of 1 is cut
    // to 0. A write that fits exactly is not cut and succeeds in either mode.
    if (gWriteBudget >= 0 && bytesToWrite > gWriteBudget) {
        bytesToWrite = static_cast<DWORD>(gWriteBudget);
        cut = true;
    }
    DWORD done = 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    // write may accept only part of the buffer, so the rest is offered again; an interrupted call
    // is simply repeated.
    while (done < bytesToWrite) {
        const ssize_t n = write(file->fd, in + done, bytesToWrite - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (bytesWritten != nullptr) *bytesWritten = done;
            // A handle opened without write access.
            return errno == EBADF ? Fail(ERROR_ACCESS_DENIED, FALSE) : FailFromErrno(FALSE);
        }
        done += static_cast<DWORD>(n);
    }
    if (gWriteBudget >= 0) gWriteBudget -= done;
    // Stored before the disk-full result, so the caller learns how much was written although the
    // call fails.
    if (bytesWritten != nullptr) *bytesWritten = done;
    if (cut && gWriteBudgetFails) return Fail(ERROR_DISK_FULL, FALSE);
    gLastError = ERROR_SUCCESS;
    return TRUE;
}

namespace Platform {
void SetWriteBudget(int64_t budget, bool fail) {
    // Negative budgets are folded into -1, the state in which WriteFile skips the limit. The
    // setting affects the calling thread only.
    gWriteBudget = budget < 0 ? -1 : budget;
    gWriteBudgetFails = fail;
}
}  // namespace Platform

BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distanceToMove, PLARGE_INTEGER newFilePointer, DWORD moveMethod) {
    FileObject* file = AsFile(handle);
    if (file == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
    int whence;
    switch (moveMethod) {
        case FILE_BEGIN:
            whence = SEEK_SET;
            break;
        case FILE_CURRENT:
            whence = SEEK_CUR;
            break;
        case FILE_END:
            whence = SEEK_END;
            break;
        default:
            return Fail(ERROR_INVALID_PARAMETER, FALSE);
    }
    if (whence == SEEK_SET && distanceToMove.QuadPart < 0) return Fail(ERROR_NEGATIVE_SEEK, FALSE);
    // A position beyond the end is accepted and does not lengthen the file until something is
    // written there. A move that would end before the start gives EINVAL, reported as
    // ERROR_NEGATIVE_SEEK, and leaves the position as it was.
    const off_t result = lseek(file->fd, static_cast<off_t>(distanceToMove.QuadPart), whence);
    if (result < 0) return errno == EINVAL ? Fail(ERROR_NEGATIVE_SEEK, FALSE) : FailFromErrno(FALSE);
    if (newFilePointer != nullptr) newFilePointer->QuadPart = result;
    gLastError = ERROR_SUCCESS;
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distanceToMove, LONG* distanceToMoveHigh, DWORD moveMethod) {
    // Both halves go through uint32_t so that a negative low part does not spread into the high
    // one. High 1 and low 0 give 4294967296; high -1 and low -16 give -16; high 0 and low -16 give
    // 4294967280.
    LARGE_INTEGER distance;
    // Without the high part the distance is a signed 32-bit value.
    distance.QuadPart = distanceToMoveHigh != nullptr
                            ? static_cast<LONGLONG>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceToMoveHigh))
                                                     << 32) |
                                                    static_cast<uint32_t>(distanceToMove))
                            : static_cast<LONGLONG>(distanceToMove);
    LARGE_INTEGER position;
    if (!SetFilePointerEx(handle, distance, &position, moveMethod)) return INVALID_SET_FILE_POINTER;
    // The high part is both input and output. Without it only positions up to 0xFFFFFFFF can be
    // expressed in the result, so a larger one is reported as an error.
    if (distanceToMoveHigh != nullptr) {
        *distanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(position.QuadPart) >> 32);
    } else if (position.QuadPart > 0xFFFFFFFFLL) {
        return Fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
    }
    // A low part that looks like the failure value is told apart by the
    // last error, which stays ERROR_SUCCESS here.
    gLastError = ERROR_SUCCESS;
    return static_cast<DWORD>(static_cast<uint64_t>(position.QuadPart) & 0xFFFFFFFFu);
}

BOOL GetFileSizeEx(HANDLE handle, PLARGE_INTEGER size) {
    FileObject* file = AsFile(handle);
    if (file == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (size == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    struct stat info {};
    // Asks the system for the size instead of seeking to the end, so the file position is not
    // disturbed.
    if (fstat(file->fd, &info) != 0) return FailFromErrno(FALSE);
    size->QuadPart = info.st_size;
    gLastError = ERROR_SUCCESS;
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
    FileObject* file = AsFile(handle);
    if (file == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
    // WriteFile keeps no buffer of its own, so what remains is the system's cache, which fsync
    // writes out to the device.
    return fsync(file->fd) == 0 ? TRUE : FailFromErrno(FALSE);
}

BOOL DeleteFileW(LPCWSTR fileName) {
    if (fileName == nullptr) return Fail(ERROR_PATH_NOT_FOUND, FALSE);
    const std::string path = NarrowPath(fileName);
    struct stat info {};
    // unlink on a folder fails with EISDIR on Linux, which would be reported as ERROR_DIRECTORY;
    // this test turns it into ERROR_ACCESS_DENIED. stat follows links, so a link to a folder is
    // refused as well.
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    if (unlink(path.c_str()) == 0) return TRUE;
    return errno == ENOENT ? FailMissing(path, FALSE) : FailFromErrno(FALSE);
}

BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
    if (existingFileName == nullptr || newFileName == nullptr) return Fail(ERROR_PATH_NOT_FOUND, FALSE);
    if ((flags & ~MOVEFILE_REPLACE_EXISTING) != 0) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    const std::string from = NarrowPath(existingFileName);
    const std::string to = NarrowPath(newFileName);
    struct stat info {};
    // The source is examined first, so a missing source is reported even when the target exists
    // too.
    if (stat(from.c_str(), &info) != 0) return errno == ENOENT ? FailMissing(from, FALSE) : FailFromErrno(FALSE);
    // rename replaces an existing target without asking, so refusing to do so without the flag
    // depends on this test.
    if (stat(to.c_str(), &info) == 0) {
        if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) return Fail(ERROR_ALREADY_EXISTS, FALSE);
        if (S_ISDIR(info.st_mode)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    }
    if (rename(from.c_str(), to.c_str()) != 0) return FailFromErrno(FALSE);
    gLastError = ERROR_SUCCESS;
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    FileObject* file = AsFile(handle);
    if (file == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
    // The descriptor is copied out because the object is gone by the time close runs. The object
    // is deleted even if close then reports an error, so the handle must not be used or closed
    // again in either case.
    const int fd = file->fd;
    file->magic = 0;
    delete file;
    return close(fd) == 0 ? TRUE : FailFromErrno(FALSE);
}

// sleep_for waits at least the given time; scheduling can make it longer.
void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
