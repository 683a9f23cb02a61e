#pragma once
// Temporary files for tests that read through the Win32 file calls.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/WideString.h"

namespace TestFiles {

// A file under the system's temporary folder, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& name, const std::vector<uint8_t>& bytes = {});
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    const WCHAR* WidePath() const { return wide_.c_str(); }
    void Append(const uint8_t* bytes, size_t size);
    void Append(const std::vector<uint8_t>& bytes) { Append(bytes.data(), bytes.size()); }

private:
    std::filesystem::path path_;
    Platform::WString wide_;
};

// Deterministic test bytes: byte i is a mix of i, so that misplaced
// ranges show.
std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed = 1);

}  // namespace TestFiles
