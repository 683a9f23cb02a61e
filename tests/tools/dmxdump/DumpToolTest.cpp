// The dmxdump executable: its output, its exit codes and its messages.

#include "tests/support/TestData.h"
#include "tests/tools/dmxdump/DumpTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <string>

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the tool through the shell with both output streams redirected into the folder, then reads
// them back. Arguments are pasted into the command line unchanged, so callers must quote paths
// themselves. A second run in the same folder overwrites the first run's output, which is why the
// texts are copied into the result.
ToolRun Dmxdump(const DumpTest::TempFolder& folder, const std::string& arguments) {
    const std::filesystem::path out = folder.Path() / "stdout.txt";
    const std::filesystem::path err = folder.Path() / "stderr.txt";
    const std::string command =
        std::string("\"") + DMX_DMXDUMP_PATH + "\" " + arguments + " >\"" + out.string() + "\" 2>\"" + err.string() + "\"";
    ToolRun run;
    const int status = std::system(command.c_str());
    // An exit code exists only if the process ended normally; otherwise the status is -1, which
    // matches no expected code.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = DumpTest::ReadText(out);
    run.err = DumpTest::ReadText(err);
    return run;
}

TEST(DumpToolTest, ListsTheStreamsOfAFile) {
    DumpTest::TempFolder folder("list");
    const ToolRun run = Dmxdump(folder, "\"" + TestData::Path("mpeg1_2mp2.mpg") + "\"");
    EXPECT_EQ(run.status, 0) << run.err;
    // With a start position of 0, rfind can match only at the beginning, so this checks that the
    // output starts with the format line.
    EXPECT_EQ(run.out.rfind("format: MPEG-1 system stream\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("sid-0xC1  0        0xC1"), std::string::npos) << run.out;
    EXPECT_TRUE(run.err.empty());
}

TEST(DumpToolTest, WritesItsFilesWithOut) {
    DumpTest::TempFolder folder("out");
    const std::filesystem::path dir = folder.Path() / "streams";
    const ToolRun run = Dmxdump(folder, "\"" + TestData::Path("mpeg4_mp2.vob") + "\" --out \"" + dir.string() + "\"");
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* name : {"streams.tsv", "sid-0xE0.es", "sid-0xE0.csv", "sid-0xC0.es", "sid-0xC0.csv"}) {
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    }
}

TEST(DumpToolTest, BadInputAndUsage) {
    DumpTest::TempFolder folder("bad");
    const std::string garbage = folder.Write("garbage.bin", DumpTest::Bytes(5000, 0x55));
    struct Case {
        const char* name;
        std::string arguments;
        int status;
        const char* message;
    };
    // Status 2 goes with a wrong command line and status 1 with an input that cannot be dumped.
    // Each message needs to appear only somewhere in stderr, so "usage" also matches the full
    // usage line.
    const Case cases[] = {
        {"no arguments", "", 2, "usage: dmxdump FILE [--out DIR]"},
        {"two files", "a b", 2, "usage"},
        {"--out without a folder", "\"" + garbage + "\" --out", 2, "usage"},
        {"an unknown option", "\"" + garbage + "\" --verbose", 2, "usage"},
        {"garbage", "\"" + garbage + "\"", 1, "garbage.bin: not a stream this demultiplexer recognises"},
        {"a missing file", "\"" + (folder.Path() / "nothing").string() + "\"", 1, "cannot open"},
        {"a foreign container", "\"" + TestData::Path("foreign/clip.wav") + "\"", 1, "starts like RIFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = Dmxdump(folder, c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A failing run must leave stdout empty, so that its messages cannot be mistaken for a
        // listing.
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

}  // namespace
