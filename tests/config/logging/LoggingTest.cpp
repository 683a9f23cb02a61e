/*
 * Tests how Logging is configured, what it admits and what it writes. One fixture writes an ".ini"
 * beside a made-up library path, the other fills the registry key that is used when no such file
 * exists; both then construct a logger and read its log file back through LogTestSupport. Because
 * the logger takes its settings during construction, the files and values have to be in place
 * first. Separate table tests cover how the ".ini" path is derived from the module path.
 */
#include "config/logging/Logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/config/logging/LogTestSupport.h"
#include "tests/support/ScopedRegistry.h"

namespace {

using LogTest::ReadLogLines;
using LogTest::TempFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A category's bit number is also its index for Threshold and CategoryName: TRACE is bit 1 here
// and Threshold(1) below.
constexpr uint32_t kTiming = 1u << 0;
constexpr uint32_t kTrace = 1u << 1;

// The TRACE=9 under [Other] is a decoy: a logger that ignored section names would pick up 9
// instead of the value under [Debug].
std::string Ini(const std::string& debugSection) { return "[Other]\nTRACE=9\n[Debug]\n" + debugSection; }

// The lines of the log file that carry a message (the header's two lines dropped).
std::vector<std::string> MessageLines(const TempFolder& folder, const std::string& log) {
    std::vector<std::string> lines = ReadLogLines(folder.Path() / log);
    std::vector<std::string> messages;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The header is recognised by its text wherever it stands, so a file that several loggers
        // appended to loses each of its headers.
        if (lines[i].find("\tLog of ") != std::string::npos) {
            ++i;  // the header's second line
            continue;
        }
        messages.push_back(lines[i]);
    }
    return messages;
}

// Just the message of each line (what follows the second tab).
std::vector<std::string> Messages(const std::vector<std::string>& lines) {
    std::vector<std::string> messages;
    for (const std::string& line : lines) {
        const size_t first = line.find('\t');
        // A line with fewer than two tabs has no message part and is returned whole. Later tabs
        // stay in the message.
        const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        messages.push_back(second == std::string::npos ? line : line.substr(second + 1));
    }
    return messages;
}

// The logger is declared after the folder and so is destroyed before it, which closes the log file
// before the folder is deleted.
class LoggingIniTest : public ::testing::Test {
protected:
    // A logger configured from the ".ini" beside a library in the folder.
    Logging& Make(const std::string& debugSection, const std::string& library = "lib.dll") {
        // Cuts at the last dot, so "dir.v2/lib.dll" gives "dir.v2/lib.ini". The library itself is
        // not created; its path is enough.
        folder.Write(library.substr(0, library.rfind('.')) + ".ini", Ini(debugSection));
        logger = std::make_unique<Logging>(folder.Wide(library).c_str());
        return *logger;
    }
    std::string LogLine() const { return "LogToFile=" + Platform::Utf8FromWide(folder.Wide("out.log")) + "\n"; }

    TestSupport::ScopedRegistry registry;
    TempFolder folder;
    std::unique_ptr<Logging> logger;
};

// With TRACE=2, level 2 passes and level 3 does not. Level 0 is refused as well, although it lies
// below the threshold.
TEST_F(LoggingIniTest, ThresholdsDecideByLevelAndFirstAdmittingCategory) {
    Logging& log = Make("TRACE=2\nEnableInRelease=1\n" + LogLine());
    EXPECT_TRUE(log.IsEnabled());
    EXPECT_TRUE(log.IsEnabledInRelease());
    EXPECT_TRUE(log.HasLogFile());
    log.LogEx(kTrace, 2, "a.cpp", 1, WSTR("level two"));
    log.LogEx(kTrace, 3, "a.cpp", 2, WSTR("level three"));
    // 0x402 sets bits 1 and 10. Bit 10 belongs to no category, so TRACE decides and its name
    // appears in the line.
    log.LogEx(0x402, 1, "a.cpp", 3, WSTR("mask 0x402"));
    log.LogEx(kTrace, 0, "a.cpp", 4, WSTR("level zero"));
    // Bits 10 to 15 lie above the ten categories, so nothing can admit this message.
    log.LogEx(0xFC00, 1, "a.cpp", 5, WSTR("no category of ours"));
    const std::vector<std::string> lines = MessageLines(folder, "out.log");
    EXPECT_THAT(Messages(lines), ElementsAre("level two", "mask 0x402"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[1], HasSubstr(" TRACE:1\t"));
}

// Level 3 is over TIMING's threshold of 1 but within TRACE's 5, so it is logged as TRACE. Level 1
// fits both and goes to TIMING, the lower bit. Level 6 exceeds both and is refused.
TEST_F(LoggingIniTest, MaskWithTwoCategoriesLogsUnderTheLowerAdmittingOne) {
    Logging& log = Make("TIMING=1\nTRACE=5\nEnableInRelease=1\n" + LogLine());
    EXPECT_TRUE(log.IsLogged(kTiming | kTrace, 3));
    EXPECT_TRUE(log.IsLogged(kTiming | kTrace, 1));
    EXPECT_FALSE(log.IsLogged(kTiming | kTrace, 6));
    log.LogEx(kTiming | kTrace, 3, "a.cpp", 1, WSTR("three"));
    log.LogEx(kTiming | kTrace, 1, "a.cpp", 1, WSTR("one"));
    const std::vector<std::string> lines = MessageLines(folder, "out.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], HasSubstr(" TRACE:3\t"));
    EXPECT_THAT(lines[1], HasSubstr(" TIMING:1\t"));
}

TEST_F(LoggingIniTest, ReadsEveryCategoryByName) {
    // Each category gets its index plus one, so a swapped pair would show. The last entry is in
    // lower case with blanks around "=", and it has to be read all the same.
    Logging& log = Make(
        "TIMING=1\nTRACE=2\nMEMORY=3\nLOCKING=4\nERROR=5\nCUSTOM1=6\nCUSTOM2=7\nCUSTOM3=8\nCUSTOM4=9\ncustom5 = 10\n");
    for (uint32_t i = 0; i < Logging::kCategoryCount; ++i) EXPECT_EQ(log.Threshold(i), i + 1) << i;
    EXPECT_FALSE(log.IsEnabledInRelease());
    EXPECT_EQ(Platform::WStrLen(log.LogFileName()), 0u);
}

// A threshold alone makes IsEnabled true, yet without EnableInRelease the file is not even
// created.
TEST_F(LoggingIniTest, WithoutEnableInReleaseNothingIsLoggedAndNoFileIsOpened) {
    Logging& log = Make("TRACE=5\n" + LogLine());
    EXPECT_TRUE(log.IsEnabled());
    EXPECT_FALSE(log.HasLogFile());
    log.LogEx(kTrace, 1, "a.cpp", 1, WSTR("ex"));
    log.Log(kTrace, 1, WSTR("plain"));
    EXPECT_FALSE(folder.Exists("out.log"));
}

TEST_F(LoggingIniTest, PlainLogNeedsTheFileAndCarriesNoSourcePosition) {
    Logging& log = Make("ERROR=1\nEnableInRelease=1\n" + LogLine());
    log.Log(1u << 4, 1, WSTR("value %d of %s"), 42, WSTR("forty-two"));
    const std::vector<std::string> lines = MessageLines(folder, "out.log");
    ASSERT_EQ(lines.size(), 1u);
    const std::regex shape(R"(lib\.dll \d+:\d+:\d+ \d\.\d{6} ERROR:1\t :0 \(tid 0x[0-9A-F]+\)\tvalue 42 of forty-two)");
    EXPECT_TRUE(std::regex_match(lines[0], shape)) << lines[0];
}

TEST_F(LoggingIniTest, SourcePositionIsTheFileNameAfterItsLastSeparator) {
    Logging& log = Make("TRACE=1\nEnableInRelease=1\n" + LogLine());
    // Both kinds of separator are mixed here and the last one counts, so "C:\\src\\sub/Unit.cpp"
    // is shortened to "Unit.cpp". A null file name gives an empty one and keeps the line number.
    log.LogEx(kTrace, 1, "C:\\src\\sub/Unit.cpp", 42, WSTR("a"));
    log.LogEx(kTrace, 1, "plain.cpp", 7, WSTR("b"));
    log.LogEx(kTrace, 1, nullptr, 8, WSTR("c"));
    const std::vector<std::string> lines = MessageLines(folder, "out.log");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[0], HasSubstr("\t Unit.cpp:42 (tid 0x"));
    EXPECT_THAT(lines[1], HasSubstr("\t plain.cpp:7 (tid 0x"));
    EXPECT_THAT(lines[2], HasSubstr("\t :8 (tid 0x"));
}

TEST_F(LoggingIniTest, HeaderOpensTheFileAndNamesTheModule) {
    // Constructing the logger is enough to write the header; no message is logged here.
    Make("TIMING=1\nEnableInRelease=1\n" + LogLine());
    const std::vector<std::string> lines = ReadLogLines(folder.Path() / "out.log");
    ASSERT_GE(lines.size(), 2u);
    // The pattern fixes the header's source position as Logging.cpp:145, so a logger that reports
    // another line there fails this test.
    const std::regex shape(R"(lib\.dll \d+:\d+:\d+ \d\.\d{6} TIMING:0\t Logging\.cpp:145 \(tid 0x[0-9A-F]+\)\t)"
                           R"(Log of lib\.dll at time \d+/\d+/\d+ \d+:\d+:\d+ )");
    EXPECT_TRUE(std::regex_match(lines[0], shape)) << lines[0];
#ifdef _WIN32
    EXPECT_THAT(lines[1], HasSubstr("\t\tOS version: MajorVersion "));
#endif
}

TEST_F(LoggingIniTest, AppendsToAnExistingFile) {
    // "old" and a line feed as four UTF-16 units, low byte first. The explicit length of 8 is
    // needed because the text would otherwise end at the first zero byte.
    folder.Write("out.log", std::string("o\0l\0d\0\n\0", 8));
    Logging& log = Make("TRACE=1\nEnableInRelease=1\n" + LogLine());
    log.LogEx(kTrace, 1, "a.cpp", 1, WSTR("new"));
    const std::vector<std::string> lines = ReadLogLines(folder.Path() / "out.log");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "old");
    EXPECT_THAT(lines.back(), HasSubstr("\tnew"));
}

TEST_F(LoggingIniTest, LongMessagesAreCutToTheBuffer) {
    Logging& log = Make("TRACE=1\nEnableInRelease=1\n" + LogLine());
    // Three times the capacity, so the text cannot fit; one place of the buffer goes to the
    // terminator, which leaves kMessageCapacity - 1 characters.
    const Platform::WString huge(3 * Logging::kMessageCapacity, u'x');
    log.LogEx(kTrace, 1, "a.cpp", 1, WSTR("%s"), huge.c_str());
    const std::vector<std::string> messages = Messages(MessageLines(folder, "out.log"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::string(Logging::kMessageCapacity - 1, 'x'));
}

TEST_F(LoggingIniTest, AFolderWithADotDoesNotNameTheIni) {
    // Beside "dir.v2\lib" (no extension) there is no ".ini" to find: the
    // registry answers instead, and "dir.ini" next to the folder is not read.
    folder.Write("dir.ini", Ini("TRACE=7\n"));
    // This logger falls back to the registry and may leave a key under its module name, so the
    // name is unique and the key is deleted below. Taking off 4 characters removes ".dll".
    const std::string module = LogTest::UniqueModuleName();
    Logging log((folder.Wide("dir.v2") + WSTR("/") + Platform::WideFromUtf8(module.substr(0, module.size() - 4)))
                    .c_str());
    // A cut at the last dot of the whole path would lead to "dir.ini" and give 7 here.
    EXPECT_EQ(log.Threshold(1), 0u);
    LogTest::DeleteDebugKey(module.substr(0, module.size() - 4));
}

// The counterpart of the test above: with an extension on the file name, the dot in the folder
// name must not get in the way.
TEST_F(LoggingIniTest, ALibraryInAFolderWithADotFindsItsOwnIni) {
    Logging& log = Make("TRACE=7\n", "dir.v2/lib.dll");
    EXPECT_EQ(log.Threshold(1), 7u);
}

TEST_F(LoggingIniTest, DebugOutputGetsEveryLineEvenWithoutAFile) {
#ifdef _WIN32
    GTEST_SKIP() << "the debugger output is not readable here";
#else
    std::vector<std::string> output;
    // Set before the logger is made, since the header goes out during construction. The hook
    // refers to the local vector, so it has to be cleared before the test returns.
    Platform::SetDebugOutputHook([&](const WCHAR* text) { output.push_back(Platform::Utf8FromWide(text)); });
    Logging& log = Make("TRACE=1\nEnableInRelease=1\n");
    log.LogEx(kTrace, 1, "a.cpp", 3, WSTR("to the debugger"));
    // Log is dropped without a log file while LogEx still reaches the debugger, so two lines are
    // expected: the header and the LogEx message.
    log.Log(kTrace, 1, WSTR("needs a file"));
    Platform::SetDebugOutputHook(nullptr);
    ASSERT_EQ(output.size(), 2u);
    EXPECT_THAT(output[0], HasSubstr("\tLog of lib.dll at time "));
    EXPECT_THAT(output[1], HasSubstr(" TRACE:1\t a.cpp:3 (tid 0x"));
    EXPECT_THAT(output[1], ::testing::EndsWith("\tto the debugger\n"));
#endif
}

TEST_F(LoggingIniTest, WithoutEnableInReleaseOnlyTheHeaderReachesTheDebugger) {
#ifdef _WIN32
    GTEST_SKIP() << "the debugger output is not readable here";
#else
    std::vector<std::string> output;
    Platform::SetDebugOutputHook([&](const WCHAR* text) { output.push_back(Platform::Utf8FromWide(text)); });
    Logging& log = Make("TRACE=1\n");
    log.LogEx(kTrace, 1, "a.cpp", 3, WSTR("dropped"));
    Platform::SetDebugOutputHook(nullptr);
    // The header is sent during construction even though release logging is off; the LogEx message
    // is not.
    ASSERT_EQ(output.size(), 1u);
    EXPECT_THAT(output[0], HasSubstr("\tLog of lib.dll"));
#endif
}

// EnableInRelease and a log file do not switch the logger on by themselves: some threshold has to
// be above zero.
TEST_F(LoggingIniTest, AllZeroThresholdsLeaveTheLoggerOff) {
    Logging& log = Make("TRACE=0\nEnableInRelease=1\n" + LogLine());
    EXPECT_FALSE(log.IsEnabled());
    log.LogEx(kTrace, 1, "a.cpp", 1, WSTR("x"));
    EXPECT_FALSE(folder.Exists("out.log"));
}

struct IniPathCase {
    const char* name;
    const char* module;
    const char* ini;  // null: none
};

class IniPathTest : public ::testing::TestWithParam<IniPathCase> {};

TEST_P(IniPathTest, ReplacesTheFileNameExtension) {
    WCHAR ini[MAX_PATH];
    const bool found = Logging::IniPathFor(Platform::WideFromUtf8(GetParam().module).c_str(), ini);
    if (GetParam().ini == nullptr) {
        EXPECT_FALSE(found);
        // A refusal must also leave the buffer as an empty string, so that a caller does not read
        // stale text.
        EXPECT_EQ(ini[0], 0);
    } else {
        ASSERT_TRUE(found);
        EXPECT_EQ(Platform::Utf8FromWide(ini), GetParam().ini);
    }
}

// Only a dot after the last separator, of either kind, starts an extension. "x.dll" with five
// characters is accepted, while "a.dl" with four is refused although it has a dot.
INSTANTIATE_TEST_SUITE_P(
    Table, IniPathTest,
    ::testing::Values(IniPathCase{"Plain", "C:\\Filters\\demux.ax", "C:\\Filters\\demux.ini"},
                      IniPathCase{"LastDotOfTheName", "C:\\a\\demux.1.dll", "C:\\a\\demux.1.ini"},
                      IniPathCase{"DotInAFolderOnly", "C:\\my.filters\\demux", nullptr},
                      IniPathCase{"SlashSeparators", "/opt/my.lib/demux", nullptr},
                      IniPathCase{"FiveCharacters", "x.dll", "x.ini"},
                      IniPathCase{"TooShort", "a.dl", nullptr}, IniPathCase{"NoDot", "C:\\demux", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniPathLengthTest, AnIniPathThatWouldNotFitIsRefused) {
    WCHAR ini[MAX_PATH];
    // 259 characters in all: the stem keeps 255, ".ini" brings it to 259 (fits).
    const std::string fits = "C:\\" + std::string(252, 'a') + ".dll";
    // 259 characters and a terminator fill MAX_PATH, which is 260, exactly.
    ASSERT_EQ(fits.size(), 259u);
    EXPECT_TRUE(Logging::IniPathFor(Platform::WideFromUtf8(fits).c_str(), ini));
    EXPECT_EQ(Platform::WStrLen(ini), 259u);
    // A short extension: the ".ini" path is longer than the module's.
    const std::string longer = "C:\\" + std::string(254, 'a') + ".x";
    ASSERT_EQ(longer.size(), 259u);
    // The module path fits, but its ".ini" path would need 3 + 254 + 4 = 261 characters.
    EXPECT_FALSE(Logging::IniPathFor(Platform::WideFromUtf8(longer).c_str(), ini));
}

// Tests loggers that find no ".ini" and turn to the registry key named after their module. The
// helpers open and close that key on each call, so no handle stays open while a logger is being
// made.
class LoggingRegistryTest : public ::testing::Test {
protected:
    // The body runs before the members are destroyed, so the key is deleted while the scoped
    // registry still exists.
    ~LoggingRegistryTest() override { LogTest::DeleteDebugKey(module); }

    Platform::WString KeyPath() const { return WSTR("SOFTWARE\\Debug\\") + Platform::WideFromUtf8(module); }
    // Creates the key when it is missing, so even Read leaves one behind. The caller must close
    // the handle.
    HKEY OpenKey() const {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, KeyPath().c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
    void SetDword(const WCHAR* name, DWORD value) const {
        HKEY key = OpenKey();
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
    void SetText(const WCHAR* name, const Platform::WString& text, DWORD type = REG_SZ) const {
        HKEY key = OpenKey();
        // The registry counts bytes, and the size of a string value includes its terminator.
        RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
        RegCloseKey(key);
    }
    bool Read(const WCHAR* name, DWORD& type, std::vector<BYTE>& data) const {
        HKEY key = OpenKey();
        DWORD size = 0;
        // The first query fetches type and size, the second the bytes. A value with no data counts
        // as found and leaves the vector empty.
        bool found = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
        data.assign(size, 0);
        if (found && size > 0) found = RegQueryValueExW(key, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS;
        RegCloseKey(key);
        return found;
    }
    // A logger for a library in a folder without an ".ini".
    std::unique_ptr<Logging> Make() const {
        // Joining the folder with an empty name leaves a separator at the end, so the module name
        // can be appended directly.
        return std::make_unique<Logging>((folder.Wide("") + Platform::WideFromUtf8(module)).c_str());
    }

    TestSupport::ScopedRegistry registry;
    TempFolder folder;
    std::string module = LogTest::UniqueModuleName();
};

// A first run fills the key with defaults that can be edited later: a DWORD of zero for each
// category and an empty LogToFile. EnableInRelease is the exception and is not written.
TEST_F(LoggingRegistryTest, AKeyWithoutValuesGetsEveryValueWritten) {
    const std::unique_ptr<Logging> log = Make();
    EXPECT_FALSE(log->IsEnabled());
    for (uint32_t i = 0; i < Logging::kCategoryCount; ++i) {
        DWORD type = 0;
        std::vector<BYTE> data;
        ASSERT_TRUE(Read(Logging::CategoryName(i), type, data)) << i;
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(data, std::vector<BYTE>(4, 0));
    }
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_TRUE(Read(WSTR("LogToFile"), type, data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Two zero bytes are the UTF-16 terminator of an empty string.
    EXPECT_EQ(data, std::vector<BYTE>(2, 0));
    EXPECT_FALSE(Read(WSTR("EnableInRelease"), type, data));
}

TEST_F(LoggingRegistryTest, ValuesConfigureTheLogger) {
    SetDword(WSTR("MEMORY"), 4);
    SetDword(WSTR("EnableInRelease"), 1);
    SetText(WSTR("LogToFile"), folder.Wide("reg.log"));
    const std::unique_ptr<Logging> log = Make();
    EXPECT_TRUE(log->IsEnabled());
    EXPECT_TRUE(log->IsEnabledInRelease());
    EXPECT_EQ(log->Threshold(2), 4u);
    EXPECT_TRUE(log->HasLogFile());
    // Level 4 equals the MEMORY threshold and is still admitted, so the limit is inclusive.
    log->Log(1u << 2, 4, WSTR("from the registry"));
    EXPECT_THAT(Messages(MessageLines(folder, "reg.log")), ElementsAre("from the registry"));
}

// The string "5" is not converted to a number: the threshold stays 0 and the value is rewritten as
// a DWORD. A numeric LogToFile likewise becomes a string, and no file name is taken from it.
TEST_F(LoggingRegistryTest, ValuesOfTheWrongTypeAreReplaced) {
    SetText(WSTR("TRACE"), WSTR("5"));
    HKEY key = OpenKey();
    const DWORD number = 7;
    RegSetValueExW(key, WSTR("LogToFile"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
    const std::unique_ptr<Logging> log = Make();
    EXPECT_EQ(log->Threshold(1), 0u);
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_TRUE(Read(WSTR("TRACE"), type, data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    ASSERT_TRUE(Read(WSTR("LogToFile"), type, data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(Platform::WStrLen(log->LogFileName()), 0u);
}

TEST_F(LoggingRegistryTest, ALogFileNameTooLongForTheFieldIsLeftAlone) {
    // 260 characters and a terminator make 261, one more than MAX_PATH.
    const Platform::WString tooLong(MAX_PATH, u'a');
    SetText(WSTR("LogToFile"), tooLong);
    const std::unique_ptr<Logging> log = Make();
    EXPECT_EQ(Platform::WStrLen(log->LogFileName()), 0u);
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_TRUE(Read(WSTR("LogToFile"), type, data));
    // The stored value keeps its full 522 bytes, which shows that the name was refused but not
    // overwritten with a default.
    EXPECT_EQ(data.size(), (tooLong.size() + 1) * sizeof(WCHAR));
}

TEST_F(LoggingRegistryTest, ALogFileNameLongerThan260BytesThatFitsIsUsed) {
    // The padding brings folder and name to 200 characters and ".log" makes 204. With the
    // terminator that is 410 bytes, so a size limit of 260 taken as bytes would refuse a name that
    // fits. The folder's path must be shorter than 200 characters for this to work.
    const Platform::WString name = folder.Wide(std::string(200 - folder.Wide("").size(), 'n') + ".log");
    ASSERT_GT((name.size() + 1) * sizeof(WCHAR), 260u);
    // An expandable string has to be accepted just like a plain one.
    SetText(WSTR("LogToFile"), name, REG_EXPAND_SZ);
    const std::unique_ptr<Logging> log = Make();
    EXPECT_EQ(Platform::WString(log->LogFileName()), name);
}

TEST_F(LoggingRegistryTest, AnIniBesideTheLibraryWinsOverTheRegistry) {
    SetDword(WSTR("TRACE"), 9);
    // The registry says 9 and the file says 2, so the result shows which source was used.
    folder.Write(module.substr(0, module.size() - 4) + ".ini", Ini("TRACE=2\n"));
    const std::unique_ptr<Logging> log = Make();
    EXPECT_EQ(log->Threshold(1), 2u);
}

TEST_F(LoggingRegistryTest, DestroyingTheLoggerClosesItsFile) {
    SetDword(WSTR("TRACE"), 1);
    SetDword(WSTR("EnableInRelease"), 1);
    SetText(WSTR("LogToFile"), folder.Wide("closed.log"));
    // Three loggers in turn append to one file; a message missing at the end would mean that a
    // destructor lost it or that a later logger truncated the file.
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<Logging> log = Make();
        ASSERT_TRUE(log->HasLogFile());
        log->Log(kTrace, 1, WSTR("round %d"), i);
    }
    EXPECT_THAT(Messages(MessageLines(folder, "closed.log")), ElementsAre("round 0", "round 1", "round 2"));
    std::error_code error;
    // Windows normally refuses to delete a file that is still open for writing, so this removal
    // would expose a handle left behind.
    EXPECT_TRUE(std::filesystem::remove(folder.Path() / "closed.log", error)) << error.message();
}

}  // namespace

namespace {

TEST(LoggingModuleTest, NamesTheModuleThatHoldsIt) {
    TestSupport::ScopedRegistry registry;
    // No path is given, so the logger has to find its own module, here the test program.
    Logging log;
    const std::string name = Platform::Utf8FromWide(log.ModuleName());
    // rfind with position 0 tests for a prefix, which leaves room for a platform's extension such
    // as ".exe".
    EXPECT_EQ(name.rfind("config_tests", 0), 0u) << name;
    LogTest::DeleteDebugKey(name);
}

}  // namespace
