// The index file in the host graph: "Indexing mode" 3 builds the index on
// connection and saves SOURCE.inx beside the source; mode 1 loads it on the
// next connection and plays the same; mode 1 without a file connects
// without an index.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/WideString.h"
#include "tests/graph/GraphSupport.h"
#include "tests/support/TestData.h"
#include "tests/support/UniqueName.h"
#include "tools/dmxgraph/GraphRun.h"

namespace {

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Get(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
    return v;
}

DmxGraph::Result PlayWith(const std::filesystem::path& file, const char* mode) {
    DmxGraph::Options options;
    options.file = file.string();
    if (mode != nullptr) options.settings.push_back({"Indexing mode", mode});
    return DmxGraph::Run(options);
}

TEST(IndexFileGraphTest, SavedOnConnectionAndLoadedOnTheNext) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / TestSupport::UniqueName("dmx-inx-graph");
    std::filesystem::create_directories(dir);
    const std::filesystem::path source = dir / "clip.ts";
    std::filesystem::copy_file(TestData::Path("mpeg2_mp2.ts"), source);
    const std::filesystem::path index = dir / "clip.ts.inx";

    const DmxGraph::Result plain = PlayWith(source, nullptr);
    ASSERT_EQ(plain.hr, S_OK) << plain.failed;
    EXPECT_FALSE(std::filesystem::exists(index));

    const DmxGraph::Result built = PlayWith(source, "3");
    ASSERT_EQ(built.hr, S_OK) << built.failed;
    ASSERT_TRUE(std::filesystem::exists(index));
    const std::vector<uint8_t> saved = ReadAll(index);
    ASSERT_GE(saved.size(), 524u + 2 * 40);
    EXPECT_EQ(Get(saved, 0, 2), 0x0101u);
    EXPECT_EQ(Get(saved, 2, 2), 2u);  // the video and the audio stream
    // The source's name as the graph's file source reports it, UTF-16LE.
    std::string name;
    for (size_t i = 4; i < 516 && (saved[i] != 0 || saved[i + 1] != 0); i += 2) {
        name += static_cast<char>(saved[i]);
    }
    EXPECT_NE(name.find("clip.ts"), std::string::npos) << name;
    // The container code of the registry's stream type (the navigation
    // manager's open sets it before the index is built).
    const std::string code(saved.begin() + 516, saved.begin() + 524);
    EXPECT_EQ(code, std::string("M\0""2\0""T\0""R\0", 8));
    // The video stream (PID 0x100) comes first with one entry per picture.
    size_t videoPictures = 0;
    for (const GraphTest::ProbePacket& p : GraphTest::ReadProbe("mpeg2_mp2.ts")) {
        videoPictures += p.type == "video" ? 1 : 0;
    }
    EXPECT_EQ(Get(saved, 524 + 24, 2), 0x0007u);  // flags: identified by PID
    EXPECT_EQ(Get(saved, 524 + 28, 2), 0x100u);
    EXPECT_EQ(Get(saved, 524 + 36, 4), videoPictures);
    ASSERT_EQ(built.pins.size(), plain.pins.size());
    for (const DmxGraph::PinResult& pin : built.pins) {
        SCOPED_TRACE(pin.name);
        EXPECT_EQ(pin.record.data, plain.pins[static_cast<size_t>(&pin - built.pins.data())].record.data);
    }

    // Loaded, not written again: the same playback, the same file.
    const auto written = std::filesystem::last_write_time(index);
    const DmxGraph::Result loaded = PlayWith(source, "1");
    ASSERT_EQ(loaded.hr, S_OK) << loaded.failed;
    EXPECT_EQ(ReadAll(index), saved);
    EXPECT_EQ(std::filesystem::last_write_time(index), written);
    ASSERT_EQ(loaded.pins.size(), plain.pins.size());
    for (size_t i = 0; i < plain.pins.size(); ++i) {
        EXPECT_EQ(loaded.pins[i].record.data, plain.pins[i].record.data) << plain.pins[i].name;
    }

    // Without a file, mode 1 connects without an index.
    std::filesystem::remove(index);
    const DmxGraph::Result without = PlayWith(source, "1");
    EXPECT_EQ(without.hr, S_OK) << without.failed;
    EXPECT_FALSE(std::filesystem::exists(index));
    std::filesystem::remove_all(dir);
}

}  // namespace
