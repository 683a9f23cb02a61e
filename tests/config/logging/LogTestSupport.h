#pragma once
// Helpers for the logger tests: a temporary folder, ".ini" files in it, a
// log file read back as UTF-8 lines, and a module name of the test's own
// (so the registry key HKEY_LOCAL_MACHINE\SOFTWARE\Debug\<name> is fresh).

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace LogTest {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The folder's path joined with name, as wide text for the system calls.
    Platform::WString Wide(const std::string& name) const;
    void Write(const std::string& name, const std::string& content) const;
    bool Exists(const std::string& name) const;

private:
    std::filesystem::path path_;
};

Platform::WString WidePath(const std::filesystem::path& path);

// The UTF-16 file as UTF-8 lines without their "\n" (an empty vector when
// the file is missing).
std::vector<std::string> ReadLogLines(const std::filesystem::path& file);

// A module file name no other test uses ("dmxlog-<n>.dll").
std::string UniqueModuleName();

// Deletes HKEY_LOCAL_MACHINE\SOFTWARE\Debug\<module> (its values only; it has no subkeys).
void DeleteDebugKey(const std::string& module);

}  // namespace LogTest
