/*
 * Gives tests throwaway folders, readers for files written during a run, and parsers that turn two
 * CSV forms into typed rows. The probe readers share one filter over a recorded .probe.csv: it
 * splits each line, keeps the packet lines of one stream, and passes the raw fields on to be
 * converted or merely counted. A file that cannot be opened records a test failure without
 * stopping the test, so the caller carries on with an empty result.
 */
#include "tests/tools/dmxdump/DumpTestSupport.h"

#include "tests/support/TestData.h"
#include "tests/support/UniqueName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace DumpTest {

namespace {

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) {
        fields.push_back(field);
    }
    // getline yields nothing after a final separator, so the last empty field is added here:
    // "7,188,," splits into "7", "188", "" and "". Without it, a row with no DTS would come out
    // one field short.
    if (!line.empty() && line.back() == separator) {
        fields.emplace_back();
    }
    return fields;
}

template <typename T>
std::optional<T> NumberOrNone(const std::string& text) {
    if (text.empty() || text == "N/A") {
        return std::nullopt;
    }
    // The parse is signed 64-bit even when T is unsigned, so text above 9223372036854775807 throws
    // rather than returning a value.
    return static_cast<T>(std::stoll(text));
}

std::vector<std::vector<std::string>> ProbePacketFields(const std::string& name, int streamIndex) {
    std::ifstream in(TestData::Path(name + ".probe.csv"));
    EXPECT_TRUE(in) << "no probe oracle for " << name;
    std::vector<std::vector<std::string>> packets;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f = Split(line, ',');
        // The order of the tests matters: the size check guards f[2] here and f[10] in
        // ReadProbePackets, and stoi runs only on packet lines, where it would throw on text that
        // is not a number.
        if (f.size() >= 11 && f[0] == "packet" && std::stoi(f[2]) == streamIndex) {
            packets.push_back(std::move(f));
        }
    }
    return packets;
}

}  // namespace

TempFolder::TempFolder(const std::string& name) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // Unique per call: clones running the same tests at once must not share it.
    std::string testName = info ? info->name() : "test";
    // Names of parameterised tests contain '/', which would split the folder name into nested
    // directories.
    std::replace(testName.begin(), testName.end(), '/', '_');
    path_ = std::filesystem::path(testing::TempDir()) /
            TestSupport::UniqueName("dmxdump-" + testName + "-" + name);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Write(const std::string& name, const Bytes& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file.string();
}

Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << path;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot open " << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<PacketRow> ReadPacketRows(const std::filesystem::path& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot open " << path;
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "position,size,pts,dts");
    std::vector<PacketRow> rows;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Split(line, ',');
        EXPECT_EQ(f.size(), 4u) << line;
        // EXPECT_EQ does not leave the function, so a malformed row is skipped before f[2] and
        // f[3] are read.
        if (f.size() != 4) {
            continue;
        }
        rows.push_back({std::stoull(f[0]), std::stoull(f[1]), NumberOrNone<uint64_t>(f[2]),
                        NumberOrNone<uint64_t>(f[3])});
    }
    return rows;
}

std::vector<ProbePacket> ReadProbePackets(const std::string& name, int streamIndex) {
    std::vector<ProbePacket> packets;
    for (const auto& f : ProbePacketFields(name, streamIndex)) {
        // Packets without a position are left out here but still counted by CountProbePackets.
        if (f[10] != "N/A") {
            packets.push_back({std::stoull(f[10]), NumberOrNone<int64_t>(f[3]), NumberOrNone<int64_t>(f[5])});
        }
    }
    return packets;
}

size_t CountProbePackets(const std::string& name, int streamIndex) {
    return ProbePacketFields(name, streamIndex).size();
}

}  // namespace DumpTest
