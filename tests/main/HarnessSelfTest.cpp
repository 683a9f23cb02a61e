// Failures the Windows test runner must catch. Every test here is disabled:
// ctest runs each one on its own (see CMakeLists.txt) and expects the run to
// fail with the matching report.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

// A start that Wine fails, as the runner sees it: with
// DMX_HARNESS_FAIL_FIRST_START naming a file that does not exist, the
// program makes it and ends before main; the next start removes it and runs.
// A file that cannot be made fails every start.
const bool kFailedStart = [] {
    char path[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("DMX_HARNESS_FAIL_FIRST_START", path, sizeof path);
    if (n == 0 || n >= sizeof path || DeleteFileA(path)) {
        return false;
    }
    const HANDLE mark = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (mark != INVALID_HANDLE_VALUE) {
        CloseHandle(mark);
    }
    ExitProcess(1);
}();

void WriteThroughNull() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

DWORD WINAPI CrashingThread(void*) {
    WriteThroughNull();
    return 0;
}

TEST(WineHarnessSelfTest, DISABLED_CrashOnWorkerThread) {
    HANDLE thread = CreateThread(nullptr, 0, CrashingThread, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

TEST(WineHarnessSelfTest, DISABLED_CrashInTestBody) { WriteThroughNull(); }

TEST(WineHarnessSelfTest, DISABLED_ThrowOnWorkerThread) {
    std::thread worker([] { throw std::runtime_error("escaped the worker"); });
    worker.join();
}

TEST(WineHarnessSelfTest, DISABLED_Abort) { std::abort(); }

// The report must not wait for the C runtime's stderr stream, which another
// thread may be holding when the program fails.
TEST(WineHarnessSelfTest, DISABLED_AbortWhileStderrIsLocked) {
    HANDLE locked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(locked, nullptr);
    std::thread holder([locked] {
        _lock_file(stderr);
        SetEvent(locked);
        Sleep(INFINITE);
    });
    holder.detach();
    WaitForSingleObject(locked, INFINITE);
    std::abort();
}

TEST(WineHarnessSelfTest, DISABLED_Hang) { Sleep(INFINITE); }

TEST(WineHarnessSelfTest, DISABLED_ExitEarlyWithSuccess) { ExitProcess(0); }

}  // namespace
