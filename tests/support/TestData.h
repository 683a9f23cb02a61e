#pragma once
// Access to the committed test streams in tests/data and their ffmpeg oracles.

#include <cstdint>
#include <string>
#include <vector>

namespace TestData {

// Absolute path of a file under tests/data.
std::string Path(const std::string& name);

// Whole file contents; fails the current test (and returns empty) when unreadable.
std::vector<uint8_t> ReadFile(const std::string& name);

// One line of NAME.streams.txt: what ffmpeg's own extraction gives per stream.
struct OracleStream {
    int index = 0;
    std::string codecType;
    std::string codecName;
    uint64_t bytes = 0;
    std::string sha256;
};
std::vector<OracleStream> ReadStreamsOracle(const std::string& name);

// Lowercase hex SHA-256 of a byte range, to compare with the oracle.
std::string Sha256Hex(const uint8_t* data, size_t size);
inline std::string Sha256Hex(const std::vector<uint8_t>& bytes) { return Sha256Hex(bytes.data(), bytes.size()); }

}  // namespace TestData
