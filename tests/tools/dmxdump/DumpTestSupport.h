#pragma once
// Helpers of the dmxdump tests: a folder that is removed afterwards, the
// files dmxdump writes, and ffprobe's packets of a test stream.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace DumpTest {

using Bytes = std::vector<uint8_t>;

// A fresh folder under the test temporary folder, removed with the object.
class TempFolder {
public:
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Writes bytes to a file in the folder and returns its path.
    std::string Write(const std::string& name, const Bytes& bytes) const;

private:
    std::filesystem::path path_;
};

Bytes ReadBytes(const std::filesystem::path& path);
std::string ReadText(const std::filesystem::path& path);

// One row of a <name>.csv.
struct PacketRow {
    uint64_t position = 0;
    uint64_t size = 0;
    std::optional<uint64_t> pts;
    std::optional<uint64_t> dts;
};
// The rows after the header; fails the test when the header is not
// "position,size,pts,dts".
std::vector<PacketRow> ReadPacketRows(const std::filesystem::path& path);

// ffprobe's packets of one stream of a test stream that have a position
// (the first access unit of each PES packet).
struct ProbePacket {
    uint64_t position = 0;
    std::optional<int64_t> pts;
    std::optional<int64_t> dts;
};
std::vector<ProbePacket> ReadProbePackets(const std::string& name, int streamIndex);
// The number of ffprobe's packets of one stream, with or without position.
size_t CountProbePackets(const std::string& name, int streamIndex);

}  // namespace DumpTest
