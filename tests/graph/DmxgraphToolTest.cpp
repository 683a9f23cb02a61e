// The dmxgraph executable: its report, its files, its exit codes, and that
// a setting given for a run does not outlive it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/SettingsKeyPath.h"
#include "tests/graph/GraphSupport.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TestData.h"

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The filter's settings key of a host program name ("Default": every other
// host's); empty without a key path.
Platform::WString SettingsKey(const WCHAR* name) {
    const BSTR path = DMX::GetSettingsKeyPath();
    if (path == nullptr) return {};
    const Platform::WString key = Platform::WString(path, SysStringLen(path)) + name;
    SysFreeString(path);
    return key;
}

class DmxgraphTool : public ::testing::Test {
protected:
    DmxgraphTool() : folder_(std::filesystem::temp_directory_path() / ("dmxgraph-test-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(folder_);
    }
    ~DmxgraphTool() override { std::filesystem::remove_all(folder_); }

    ToolRun Run(const std::string& arguments) {
        const std::filesystem::path out = folder_ / "stdout.txt";
        const std::filesystem::path err = folder_ / "stderr.txt";
        const std::string command = std::string("\"") + DMX_DMXGRAPH_PATH + "\" " + arguments + " >\"" +
                                    out.string() + "\" 2>\"" + err.string() + "\"";
        ToolRun run;
        const int status = std::system(command.c_str());
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadText(out);
        run.err = ReadText(err);
        return run;
    }

    TestSupport::ScopedRegistry registry_;  // the child's settings, too
    std::filesystem::path folder_;
};

TEST_F(DmxgraphTool, ReportsEveryPinAndWritesItsFiles) {
    const std::filesystem::path dir = folder_ / "out";
    std::filesystem::create_directories(dir);
    const ToolRun run = Run("\"" + TestData::Path("mpeg2_ac3_lpcm.vob") + "\" --out \"" + dir.string() + "\"");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("format: PROGRAM\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("pin 1: AC3 (ID 189/128 @ Prog# 0)  Audio/DOLBY_AC3  48000 Hz 2 ch 0 bit  program 0 "
                           "stream_id 0xBD substream_id 0x80 pid - header_skip 4  samples 13 bytes 24576\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Video/MPEG2_VIDEO  176x144 400000"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("read: bytes "), std::string::npos);
    EXPECT_EQ(ReadText(dir / "pins.tsv"),
              "index\tname\tmajor\tsubtype\tprogram\tstream_id\tsubstream_id\tpid\theader_skip\tsamples\tbytes\n"
              "0\tLPCM (ID 189/160 @ Prog# 0)\tAudio\tDVD_LPCM_AUDIO\t0\t0xBD\t0xA0\t-\t7\t96\t192000\n"
              "1\tAC3 (ID 189/128 @ Prog# 0)\tAudio\tDOLBY_AC3\t0\t0xBD\t0x80\t-\t4\t13\t24576\n"
              "2\tVideo (ID 224 @ Prog# 0)\tVideo\tMPEG2_VIDEO\t0\t0xE0\t-\t-\t0\t21\t40895\n");
    // The AC-3 and video files are ffmpeg's extractions.
    for (const TestData::OracleStream& s : TestData::ReadStreamsOracle("mpeg2_ac3_lpcm.vob")) {
        if (s.codecName == "pcm_dvd") continue;
        const std::string file = s.codecName == "ac3" ? "pin-1.es" : "pin-2.es";
        const std::string bytes = ReadText(dir / file);
        EXPECT_EQ(TestData::Sha256Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), s.sha256) << file;
    }
    const std::string csv = ReadText(dir / "pin-1.csv");
    EXPECT_EQ(csv.rfind("index,position,size,start,stop,sync,discontinuity,preroll,media_time\n"
                        "0,2084,2012,0,1,1,1,0,2084\n",
                        0),
              0u)
        << csv;
    // Without --out the sink only counts: the same report.
    const ToolRun counted = Run("\"" + TestData::Path("mpeg2_ac3_lpcm.vob") + "\"");
    ASSERT_EQ(counted.status, 0) << counted.err;
    EXPECT_EQ(counted.out, run.out);
}

// "Indexing mode" 2 builds the index at connection: the report's duration is
// then the index's, that of the longest stream (its frames' durations summed),
// to 0.1 %.
TEST_F(DmxgraphTool, IndexingReportsTheIndexsDuration) {
    for (const char* name : {"mpeg2.m2v", "h264_aac.ts", "mpeg4_mp2.vob"}) {
        SCOPED_TRACE(name);
        const ToolRun run = Run("\"" + TestData::Path(name) + "\" --setting \"Indexing mode=2\"");
        ASSERT_EQ(run.status, 0) << run.err;
        const size_t at = run.out.find("\nduration: ");
        ASSERT_NE(at, std::string::npos) << run.out;
        const double seconds = std::stod(run.out.substr(at + 11));
        const double expected = GraphTest::LongestStreamSeconds(name);
        ASSERT_GT(expected, 0);
        EXPECT_NEAR(seconds, expected, expected * 0.001) << run.out;
    }
}

// --analyse opens the source and runs the analysis without a graph: the
// video's first time is its first picture's (129600 at 90 kHz), its last the
// last timed packet's in file order (2822400), its time codes span the 750
// pictures at 25 a second; a source that does not open fails with its code.
TEST_F(DmxgraphTool, AnalysePrintsEachStreamsTimesAndRates) {
    const ToolRun run = Run("\"" + TestData::Path("mpeg2_mp2_30s.ts") + "\" --analyse");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("stream pid 0x100: first 14400000, last 313600000, bit rate "), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("intra 1, gop 1, time codes 0 to 300000000"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("stream pid 0x101: "), std::string::npos) << run.out;
    const ToolRun refused = Run("\"" + TestData::Path("audio.ac3") + "\" --analyse");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("opening the source: 0x80040265"), std::string::npos) << refused.err;
}

TEST_F(DmxgraphTool, ExitCodesSayWhatHappened) {
    struct Case {
        std::string arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"", 2, "no file given"},
        {"a.vob b.vob", 2, "one file only"},
        {"--frobnicate a.vob", 2, "unknown option --frobnicate"},
        {"a.vob --seek three", 2, "--seek takes a number"},
        {"a.vob --rate nan", 2, "--rate takes a number"},
        {"a.vob --stop 1e300", 2, "--stop is out of range"},
        {"\"" + TestData::Path("mpeg2_mp2_30s.ts") + "\" --setting \"Disable navigation=On\" --seek 3", 1,
         "seeking: 0x80004002"},
        {"a.vob --build-index", 2, "--build-index takes a file"},
        {"a.vob --index", 2, "--index takes a file"},
        {"\"" + TestData::Path("mpeg2_mp2_30s.ts") + "\" --index \"" + (folder_ / "missing.inx").string() + "\"", 1,
         "setting \"Index to load\""},
        {"a.vob --setting novalue", 2, "--setting takes NAME=VALUE"},
        {"\"" + (folder_ / "missing.vob").string() + "\"", 1, "loading the file: 0x80070002 (the file was not found)"},
        {"\"" + TestData::Path("audio.ac3") + "\"", 1,
         "connecting the source: 0x80040265 (the source format is not supported)"},
        {"\"" + TestData::Path("mpeg1_mp2.mpg") + "\" --setting \"No such=1\"", 1, "no setting named \"No such\""},
    };
    for (const Case& c : cases) {
        const ToolRun run = Run(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << ": " << run.err;
    }
}

// --build-index saves the index built on connection; --index loads it for
// a seek on the next run.
TEST_F(DmxgraphTool, BuildsAnIndexAndSeeksWithIt) {
    const std::string source = "\"" + TestData::Path("mpeg2_mp2_30s.ts") + "\"";
    const std::filesystem::path index = folder_ / "clip.inx";
    const ToolRun built = Run(source + " --build-index \"" + index.string() + "\"");
    ASSERT_EQ(built.status, 0) << built.err;
    ASSERT_TRUE(std::filesystem::exists(index));
    EXPECT_GT(std::filesystem::file_size(index), 524u);
    const ToolRun sought = Run(source + " --index \"" + index.string() + "\" --seek 15");
    EXPECT_EQ(sought.status, 0) << sought.err;
    const ToolRun scanned = Run(source + " --seek 15");
    ASSERT_EQ(scanned.status, 0) << scanned.err;
    // The same pins and counts as the scanning seek; the scan's windows are
    // not read.
    const auto split = [](const std::string& out) {
        const size_t read = out.find("read: bytes ");
        const size_t windows = out.find(" windows ", read);
        EXPECT_NE(read, std::string::npos) << out;
        EXPECT_NE(windows, std::string::npos) << out;
        return std::make_pair(out.substr(0, read), std::stoll(out.substr(windows + 9)));
    };
    const auto [soughtPins, soughtWindows] = split(sought.out);
    const auto [scannedPins, scannedWindows] = split(scanned.out);
    EXPECT_EQ(soughtPins, scannedPins);
    EXPECT_LT(soughtWindows, scannedWindows);
    // The seek over the index reads nothing; the scan reads its windows.
    EXPECT_NE(sought.out.find("seek reads: bytes 0 requests 0 windows 0\n"), std::string::npos) << sought.out;
    EXPECT_NE(scanned.out.find("seek reads: bytes "), std::string::npos) << scanned.out;
    EXPECT_EQ(scanned.out.find("seek reads: bytes 0 "), std::string::npos) << scanned.out;
}

// A setting holds for its run only: the filter's key of this host program
// is gone afterwards, and the next run has the default again.
TEST_F(DmxgraphTool, ASettingHoldsForItsRunOnly) {
    const std::string file = "\"" + TestData::Path("vob_subpicture.vob") + "\"";
    const ToolRun with = Run(file + " --setting \"Subpicture support=On\"");
    ASSERT_EQ(with.status, 0) << with.err;
    EXPECT_NE(with.out.find("Subpicture (ID 189/32 @ Prog# 0)"), std::string::npos) << with.out;
    const Platform::WString key = SettingsKey(WSTR("dmxgraph"));
    ASSERT_FALSE(key.empty());
    HKEY opened = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened), ERROR_SUCCESS);
    const ToolRun without = Run(file);
    ASSERT_EQ(without.status, 0) << without.err;
    EXPECT_EQ(without.out.find("Subpicture"), std::string::npos) << without.out;
}

// A run without settings leaves the defaults it saved under its host key:
// the next run loads and saves the same values, and rewrites nothing. A
// default changed meanwhile drops that key, so the run gets the new one.
TEST_F(DmxgraphTool, ARunWithoutSettingsStartsFromTheDefaults) {
    const std::string file = "\"" + TestData::Path("vob_subpicture.vob") + "\"";
    const ToolRun first = Run(file);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out.find("Subpicture"), std::string::npos) << first.out;
    const std::string store = registry_.Directory() + "/HKEY_CURRENT_USER.reg";
    struct stat before {};
    ASSERT_EQ(stat(store.c_str(), &before), 0);
    const ToolRun second = Run(file);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, first.out);
    struct stat after {};
    ASSERT_EQ(stat(store.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the store was rewritten";

    const Platform::WString standard = SettingsKey(WSTR("Default"));
    ASSERT_FALSE(standard.empty());
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, standard.c_str(), 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    const DWORD on = 1;
    EXPECT_EQ(RegSetValueExW(key, WSTR("Subpicture support"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on),
                             sizeof on),
              ERROR_SUCCESS);
    RegCloseKey(key);
    const ToolRun changed = Run(file);
    ASSERT_EQ(changed.status, 0) << changed.err;
    EXPECT_NE(changed.out.find("Subpicture (ID 189/32 @ Prog# 0)"), std::string::npos) << changed.out;
}

}  // namespace
