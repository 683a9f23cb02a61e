/*
 * Creates, extends and removes the temporary files that tests read from, and generates their
 * contents. The path is kept twice, as a filesystem path for the streams here and as a wide string
 * for the Win32-style calls.
 */
#include "tests/platform/host/TempFile.h"

#include <atomic>
#include <fstream>
#include <thread>

namespace TestFiles {

TempFile::TempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    // Unique per process and per file, so that a new file never takes the
    // name of one that is about to be removed.
    static std::atomic<unsigned> serial{0};
    const auto process = std::hash<std::thread::id>()(std::this_thread::get_id());
    path_ = std::filesystem::temp_directory_path() /
            ("dmx-" + std::to_string(process) + "-" + std::to_string(serial++) + "-" + name);
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // u8string yields char8_t in C++20, so the bytes are viewed as char for the conversion.
    const std::u8string utf8 = path_.u8string();
    wide_ = Platform::WideFromUtf8(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

TempFile::~TempFile() {
    // The overload with an error code does not throw on a failed removal, as a destructor must
    // not.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

void TempFile::Append(const uint8_t* bytes, size_t size) {
    std::ofstream out(path_, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    // Unsigned arithmetic wraps, so the same seed and size give the same bytes everywhere.
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<uint8_t>((state >> 24) ^ i);
    }
    return bytes;
}

}  // namespace TestFiles
