// The Win32 kernel calls the filter uses: virtual memory, the module file
// name and the file calls of the index file.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/Platform.h"
#include "platform/WideString.h"

namespace {

// Goes through UTF-8 so that a temporary directory with non-ASCII characters converts the same way
// on every platform. The cast is needed because u8string yields char8_t in C++20, while the
// converter takes char.
Platform::WString WidePath(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return Platform::WideFromUtf8(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

class WinBaseFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the directory, so tests of this fixture running in parallel
        // processes do not touch each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("dmx-winbase-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted earlier run may have left; several tests rely on the file not
        // existing at the start.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = WidePath(dir_ / "file.bin");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
    Platform::WString path_;
};

TEST(WinBaseTest, VirtualAllocHandsOutZeroedRegionsOnTheAllocationGranularity) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwAllocationGranularity, 65536u);
    EXPECT_GT(info.dwPageSize, 0u);

    // The sizes cover a single byte, 4096 bytes, one byte more than the granularity and 196,613
    // bytes, which is three full units and a bit.
    for (SIZE_T size : {SIZE_T{1}, SIZE_T{4096}, SIZE_T{65537}, SIZE_T{3 * 65536 + 5}}) {
        auto* block = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % info.dwAllocationGranularity, 0u);
        // The step of 997 shares no factor with the page size, so the probes land at varying
        // offsets within the pages.
        for (SIZE_T i = 0; i < size; i += 997) {
            EXPECT_EQ(block[i], 0) << i;
        }
        // Proves the whole requested range is writable. It also leaves dirt behind, so if the next
        // round gets the same memory the zero check above means something.
        std::memset(block, 0xA5, size);
        EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
    }
}

TEST(WinBaseTest, ReservedMemoryIsCommittedOnDemand) {
    constexpr SIZE_T kSize = 4 * 65536;
    // Reserving claims address space only; the block cannot be read or written until part of it is
    // committed.
    auto* block = static_cast<uint8_t*>(VirtualAlloc(nullptr, kSize, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(block, nullptr);
    // Commits the second 64 KB unit alone. The address is already aligned, so the call returns
    // exactly what was asked for.
    ASSERT_EQ(VirtualAlloc(block + 65536, 65536, MEM_COMMIT, PAGE_READWRITE), block + 65536);
    block[65536] = 7;
    EXPECT_EQ(block[65536], 7);
    // Decommitting drops the content but keeps the reservation, which is why the same address can
    // be committed again right after.
    EXPECT_TRUE(VirtualFree(block + 65536, 65536, MEM_DECOMMIT));
    ASSERT_EQ(VirtualAlloc(block + 65536, 65536, MEM_COMMIT, PAGE_READWRITE), block + 65536);
    EXPECT_EQ(block[65536], 0);  // decommitted pages come back zeroed
    // Releasing the base address gives back the whole reservation, including the part that is
    // still committed.
    EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
}

TEST(WinBaseTest, VirtualFreeRefusesWhatItDidNotHandOut) {
    int local = 0;
    // An address that never came from VirtualAlloc is refused rather than freed, and so is null.
    EXPECT_FALSE(VirtualFree(&local, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(nullptr, 0, MEM_RELEASE));
    void* block = VirtualAlloc(nullptr, 100, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(VirtualFree(block, 100, MEM_RELEASE));  // release takes size 0
    // Succeeds because the refused call above left the block as it was.
    EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT, PAGE_READWRITE), nullptr);
}

TEST(WinBaseTest, ModuleFileNameNamesTheRunningProgram) {
    WCHAR name[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, name, MAX_PATH);
    ASSERT_GT(length, 0u);
    // A truncated name returns the buffer size itself, so a length strictly below MAX_PATH shows
    // the whole name fitted. The length does not include the terminator.
    ASSERT_LT(length, DWORD{MAX_PATH});
    EXPECT_EQ(Platform::WStrLen(name), length);
    const std::string path = Platform::Utf8FromWide(name);
    EXPECT_NE(path.find("platform_tests"), std::string::npos) << path;

    // Too small a buffer: truncated, terminated, the size returned.
    WCHAR small[4] = {1, 1, 1, 1};
    // The buffer is prefilled with ones, so the terminator checked below must have been written by
    // the call. Room for four leaves three characters of the name.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 4), 4u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
#ifndef _WIN32
    // Windows XP and Wine leave a truncated name unterminated; later Windows and ours terminate it.
    EXPECT_EQ(small[3], 0);
#endif
    EXPECT_EQ(Platform::WStringView(small, 3), Platform::WStringView(name, 3));
}

TEST_F(WinBaseFileTest, WritesReadsAndSeeks) {
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const char text[] = "0123456789";
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, text, 10, &written, nullptr));
    EXPECT_EQ(written, 10u);

    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 10);

    // Writing left the position at 10, so it has to be moved back before reading. From 4, the 16
    // bytes asked for become the 6 that remain.
    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    char buffer[16] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(file, buffer, 16, &read, nullptr));
    EXPECT_EQ(read, 6u);  // a short read at the end still succeeds
    EXPECT_EQ(std::string(buffer, read), "456789");
    // At the end of the file a read succeeds with 0 bytes; the count, not the result, signals the
    // end.
    ASSERT_TRUE(ReadFile(file, buffer, 16, &read, nullptr));
    EXPECT_EQ(read, 0u);

    // Three back from the end of 10 bytes is 7.
    EXPECT_EQ(SetFilePointer(file, -3, nullptr, FILE_END), 7u);
    LONG high = 0;
    // With a high part the distance is 64 bits wide, high * 2^32 + low, here just 2. On return
    // high holds the upper half of the new position.
    EXPECT_EQ(SetFilePointer(file, 2, &high, FILE_BEGIN), 2u);
    EXPECT_EQ(high, 0);
    EXPECT_EQ(SetFilePointer(file, -5, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    // The last error has to be checked too, because the failure value 0xFFFFFFFF is also a
    // possible low half of a large position.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_TRUE(CloseHandle(file));
}

// Walks one path through missing, created, existing and deleted; each step depends on the state
// the one before left.
TEST_F(WinBaseFileTest, DispositionsBehaveAsOnWindows) {
    EXPECT_EQ(CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    HANDLE created = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    // Opened with share mode 0, so the handle must be closed before the same file can be opened
    // again below.
    EXPECT_TRUE(CloseHandle(created));
    EXPECT_EQ(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));

    HANDLE again = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    // The open succeeded and still sets an error code: that is how CREATE_ALWAYS reports that it
    // replaced an existing file.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(CloseHandle(again));

    EXPECT_TRUE(DeleteFileW(path_.c_str()));
    EXPECT_FALSE(DeleteFileW(path_.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    const Platform::WString missingDir = WidePath(dir_ / "no" / "such.bin");
    EXPECT_EQ(CreateFileW(missingDir.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // A missing parent directory is told apart from a missing file, and CREATE_ALWAYS does not
    // create the directory.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(WinBaseFileTest, ReadOnlyHandleCannotWrite) {
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(file));
    file = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Starts at 1 to show that the failed write sets the count to 0.
    DWORD written = 1;
    EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(CloseHandle(file));
#ifndef _WIN32
    // On Windows INVALID_HANDLE_VALUE is also the current process's pseudo-handle, which closes "successfully".
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
#endif
}

// Writes text as the whole content of path.
void WriteWhole(const Platform::WString& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // ASSERT macros return only from this helper, so on failure the calling test is marked failed
    // but carries on.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    ASSERT_TRUE(CloseHandle(file));
}

// Gives the first 64 bytes at most, enough for the short texts here. A file that cannot be opened
// yields "missing", so no test should store that word; a failed read yields an empty string.
std::string ReadWhole(const Platform::WString& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "missing";
    char buffer[64] = {};
    DWORD read = 0;
    ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
}

TEST_F(WinBaseFileTest, MoveFileExReplacesOnlyWhenAsked) {
    const Platform::WString other = WidePath(dir_ / "other.bin");
    WriteWhole(path_, "new");
    WriteWhole(other, "old");
    EXPECT_FALSE(MoveFileExW(path_.c_str(), other.c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(ReadWhole(other), "old");

    EXPECT_TRUE(MoveFileExW(path_.c_str(), other.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadWhole(other), "new");
    EXPECT_EQ(ReadWhole(path_), "missing");

    // The first move took the source away, so this one fails whatever the flag says.
    EXPECT_FALSE(MoveFileExW(path_.c_str(), other.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(MoveFileExW(other.c_str(), path_.c_str(), 0));  // to a free name without the flag
    EXPECT_EQ(ReadWhole(path_), "new");
}

#ifndef _WIN32
TEST_F(WinBaseFileTest, InjectedWriteBudgetWritesShortOrFails) {
    // The two modes differ only in what an over-budget write reports; the number of bytes that
    // reach the file is the same.
    struct Case {
        bool fail;
        BOOL result;
        DWORD error;
    };
    for (const Case& c : {Case{false, TRUE, ERROR_SUCCESS}, Case{true, FALSE, ERROR_DISK_FULL}}) {
        SCOPED_TRACE(c.fail ? "failing" : "short");
        HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // Six bytes are allowed across all following writes: the first takes 4, the second gets 2
        // of its 6 and the third gets none.
        Platform::SetWriteBudget(6, c.fail);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, "0123", 4, &written, nullptr));
        EXPECT_EQ(written, 4u);
        EXPECT_EQ(WriteFile(file, "456789", 6, &written, nullptr), c.result);
        EXPECT_EQ(written, 2u);
        // The short mode reports success, so there is no error code to compare.
        if (!c.result) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        // With the budget used up, the short mode returns TRUE with 0 bytes written, so a caller
        // has to look at the count.
        EXPECT_EQ(WriteFile(file, "x", 1, &written, nullptr), c.result);
        EXPECT_EQ(written, 0u);
        // A negative budget lifts the limit. It is not tied to the handle, so leaving it set would
        // also hit later writes.
        Platform::SetWriteBudget(-1, false);
        EXPECT_TRUE(WriteFile(file, "ab", 2, &written, nullptr));
        EXPECT_EQ(written, 2u);
        EXPECT_TRUE(CloseHandle(file));
        // 4 + 2 + 2 bytes: the part of the cut write that fitted stays in the file, and the next
        // write continues right behind it.
        EXPECT_EQ(ReadWhole(path_), "012345ab");
    }
}
#endif

}  // namespace
