#pragma once
// Other programs of the Wine prefix, run from a test: regsvr32 above all.

#include <string>

namespace WineTest {

// Exit code of the command line, or -1 if it did not start or end within a minute.
long RunProgram(std::wstring commandLine);
// regsvr32 /s (with /u to unregister) on the DLL at the Windows path dll.
long Regsvr32(const std::wstring& dll, bool unregister);

}  // namespace WineTest
