// Entry point of the Windows test programs, which run under Wine. A crash
// anywhere (a test body, a worker thread, a destructor after the last test)
// must fail the run at once and say so, and never wait on a dialog; the
// closing summary line lets the runner tell a finished run from one that
// died early with a misleading status, and the opening line one that Wine
// never started from one that failed.

#include <windows.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>

namespace {

constexpr UINT kCrashExitCode = 86;

// A report line built without the C runtime (no locale, no locks).
class ReportLine {
public:
    ReportLine& Text(const char* text) {
        while (*text != '\0' && length_ < kCapacity) line_[length_++] = *text++;
        return *this;
    }
    ReportLine& Hex(uint64_t value, int digits) {
        char buffer[16];
        for (int i = digits - 1; i >= 0; --i, value >>= 4) buffer[i] = "0123456789abcdef"[value & 0xF];
        for (int i = 0; i < digits && length_ < kCapacity; ++i) line_[length_++] = buffer[i];
        return *this;
    }
    ReportLine& Decimal(uint64_t value) {
        char buffer[20];
        int n = 0;
        do {
            buffer[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0 && length_ < kCapacity) line_[length_++] = buffer[--n];
        return *this;
    }
    const char* Data() const { return line_; }
    DWORD Size() const { return length_; }

private:
    static constexpr DWORD kCapacity = 160;
    char line_[kCapacity];
    DWORD length_ = 0;
};

// Writes "*** <what> on thread N" straight to the standard error handle and
// ends the process. Not through the C runtime's stream: another thread may
// hold its lock (in the middle of printing, or stopped there), and a report
// waiting for it would turn a crash into a hang.
[[noreturn]] void ReportAndEnd(ReportLine& what) {
    what.Text(" on thread ").Decimal(GetCurrentThreadId()).Text("\r\n");
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(error, what.Data(), what.Size(), &written, nullptr);
        FlushFileBuffers(error);
    }
    TerminateProcess(GetCurrentProcess(), kCrashExitCode);
    for (;;) {
        Sleep(INFINITE);
    }
}

[[noreturn]] void ReportAndEnd(const char* what) {
    ReportLine line;
    ReportAndEnd(line.Text("*** ").Text(what));
}

LONG WINAPI ReportUnhandledException(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    ReportLine line;
    line.Text("*** unhandled exception 0x").Hex(record->ExceptionCode, 8);
    line.Text(" at 0x").Hex(reinterpret_cast<uintptr_t>(record->ExceptionAddress), 16);
    ReportAndEnd(line);
}

void ReportTerminate() { ReportAndEnd("std::terminate called"); }

void ReportAbort(int) { ReportAndEnd("abort called"); }

class SummaryPrinter : public testing::EmptyTestEventListener {
    void OnTestProgramEnd(const testing::UnitTest& unit) override {
        std::printf("dmx-tests: %d passed, %d failed\n", unit.successful_test_count(), unit.failed_test_count());
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Tells the runner that the program itself runs (see tools/wine-run.sh).
    std::printf("dmx-tests: started\n");
    std::fflush(stdout);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(ReportUnhandledException);
    std::set_terminate(ReportTerminate);
    std::signal(SIGABRT, ReportAbort);

    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new SummaryPrinter);
    return RUN_ALL_TESTS();
}
