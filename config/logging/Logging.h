#pragma once
// A process-wide diagnostic logger. Each message has a category mask (bit 0
// "TIMING", 1 "TRACE", 2 "MEMORY", 3 "LOCKING", 4 "ERROR", 5-9 "CUSTOM1" to
// "CUSTOM5") and a level; it is logged when some category of the mask has
// a threshold of at least the level. Lines go to the debugger output and,
// when a log file is configured, to that file in UTF-16.
//
// Thresholds come from the ".ini" file beside the library (section
// "Debug": one integer key per category name, "EnableInRelease",
// "LogToFile"), else from HKEY_LOCAL_MACHINE\SOFTWARE\Debug\<library file
// name>. Configuration is read once, at construction. LogOutput holds the
// one logger of the process.

#include <cstdarg>
#include <cstdint>

#include "platform/DShow.h"

class Logging : public CCritSec {
public:
    static constexpr uint32_t kCategoryCount = 10;
    // Characters of a formatted message, its terminator included: longer
    // messages are cut to kMessageCapacity - 1 characters.
    static constexpr size_t kMessageCapacity = 10240;

    // Configured for the library that holds this code.
    Logging();
    // Configured as if the library were the file at modulePath.
    explicit Logging(const WCHAR* modulePath);
    virtual ~Logging();
    Logging(const Logging&) = delete;
    Logging& operator=(const Logging&) = delete;

    // A message without a source position; logged only while enabled in
    // release and writing to a log file.
    void Log(uint32_t categoryMask, uint32_t level, const WCHAR* format, ...);
    // A message with its source position; logged while enabled in release
    // (the debugger output alone is enough).
    void LogEx(uint32_t categoryMask, uint32_t level, const char* sourceFile, uint32_t line, const WCHAR* format,
               ...);
    // The category test alone.
    bool IsLogged(uint32_t categoryMask, uint32_t level) const;
    // Logs every filter of the graph with its clock role: "\tCLOCK GENERATE"
    // for the graph's clock, "\tclock" for another clock, then its name.
    HRESULT DumpGraphClocks(IFilterGraph* graph);

    static const WCHAR* CategoryName(uint32_t index);
    // The ".ini" path beside a module: the extension of its file name
    // replaced by ".ini". False when the file name has no extension, the
    // path is shorter than 5 characters or the result would not fit in
    // MAX_PATH characters.
    static bool IniPathFor(const WCHAR* modulePath, WCHAR (&iniPath)[MAX_PATH]);

    uint32_t Threshold(uint32_t category) const { return category < kCategoryCount ? thresholds_[category] : 0; }
    bool IsEnabled() const { return enabled_; }
    bool IsEnabledInRelease() const { return enableInRelease_; }
    bool HasLogFile() const { return file_ != INVALID_HANDLE_VALUE; }
    const WCHAR* LogFileName() const { return logFileName_; }
    const WCHAR* ModuleName() const { return moduleName_; }

private:
    void Init(const WCHAR* modulePath);
    bool ReadIniConfig(const WCHAR* modulePath);
    bool ReadRegistryConfig();
    void OpenLogFile();
    void WriteHeader();
    // The first category of the mask whose threshold admits level; -1 for none.
    int FindCategory(uint32_t categoryMask, uint32_t level) const;
    void LogV(uint32_t categoryMask, uint32_t level, const char* sourceFile, uint32_t line, const WCHAR* format,
              va_list args);
    void WriteLine(uint32_t category, uint32_t level, const char* sourceFile, uint32_t line, const WCHAR* message);

    HANDLE file_ = INVALID_HANDLE_VALUE;
    WCHAR logFileName_[MAX_PATH] = {};
    WCHAR moduleName_[MAX_PATH] = {};
    uint32_t thresholds_[kCategoryCount] = {};
    bool enableInRelease_ = false;
    bool enabled_ = false;
    int64_t counterFrequency_ = 0;
};
