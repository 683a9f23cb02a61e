// Entry point of the Windows test programs, which run under Wine. A crash
// anywhere (a test body, a worker thread, a destructor after the last test)
// must fail the run at once and say so, and never wait on a dialog; the
// closing summary line lets the runner tell a finished run from one that
// died early with a misleading status.

#include <windows.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <exception>

namespace {

constexpr UINT kCrashExitCode = 86;

LONG WINAPI ReportUnhandledException(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    std::fprintf(stderr, "*** unhandled exception 0x%08lx at %p on thread %lu\n",
                 static_cast<unsigned long>(record->ExceptionCode), record->ExceptionAddress,
                 static_cast<unsigned long>(GetCurrentThreadId()));
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), kCrashExitCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

void ReportTerminate() {
    std::fprintf(stderr, "*** std::terminate called on thread %lu\n", static_cast<unsigned long>(GetCurrentThreadId()));
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), kCrashExitCode);
}

void ReportAbort(int) {
    std::fprintf(stderr, "*** abort called on thread %lu\n", static_cast<unsigned long>(GetCurrentThreadId()));
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), kCrashExitCode);
}

class SummaryPrinter : public testing::EmptyTestEventListener {
    void OnTestProgramEnd(const testing::UnitTest& unit) override {
        std::printf("dmx-tests: %d passed, %d failed\n", unit.successful_test_count(), unit.failed_test_count());
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(ReportUnhandledException);
    std::set_terminate(ReportTerminate);
    std::signal(SIGABRT, ReportAbort);

    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new SummaryPrinter);
    return RUN_ALL_TESTS();
}
