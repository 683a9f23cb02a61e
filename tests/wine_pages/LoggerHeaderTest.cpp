/*
 * Writes a settings file that turns logging on, lets a logger open and close, and checks the two
 * header lines it left in the log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/logging/Logging.h"
#include "tests/config/logging/LogTestSupport.h"

namespace {

// This program carries the library's version resource: the logger's
// header names that version and the system's.
TEST(LoggerHeaderTest, NamesTheLibraryVersionAndTheSystem) {
    LogTest::TempFolder folder;
    folder.Write("lib.ini", "[Debug]\nTIMING=1\nEnableInRelease=1\nLogToFile=" +
                                Platform::Utf8FromWide(folder.Wide("out.log")) + "\n");
    { Logging log(folder.Wide("lib.dll").c_str()); }
    // The logger lived in a block of its own, so its destructor has run before the file is read.
    const std::vector<std::string> lines = LogTest::ReadLogLines(folder.Path() / "out.log");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\tLog of lib.dll at time "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" version 1.0.0.1 "), std::string::npos) << lines[0];
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(lines[1].rfind("\t\tOS version: MajorVersion ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(", PlatformId 2, CSDVersion "), std::string::npos) << lines[1];
}

}  // namespace
