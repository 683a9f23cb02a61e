/*
 * Starts a command line as a child process, waits for it and turns its exit code into the result;
 * regsvr32 is run through the same path.
 */
#include "tests/wine/WinePrograms.h"

#include <windows.h>

namespace WineTest {

namespace {

constexpr DWORD kProgramTimeoutMs = 60000;

}  // namespace

// Taken by value because CreateProcessW may write into the command line buffer.
long RunProgram(std::wstring commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return -1;
    // Stays -1 on a timeout, when the child is also terminated.
    long result = -1;
    DWORD exitCode = 0;
    if (WaitForSingleObject(process.hProcess, kProgramTimeoutMs) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process.hProcess, &exitCode))
        result = static_cast<long>(exitCode);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

long Regsvr32(const std::wstring& dll, bool unregister) {
    std::wstring command = L"regsvr32.exe /s ";
    if (unregister) command += L"/u ";
    // The quotes keep a path with spaces one argument.
    return RunProgram(command + L"\"" + dll + L"\"");
}

}  // namespace WineTest
