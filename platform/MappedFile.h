#pragma once
// A whole file mapped into memory, read-only: its bytes without a copy into
// the process. A caller that cannot map a file (an empty one, a pipe, no
// address space) reads it instead.
//
// The file must not shrink while it is mapped: bytes beyond its new end can
// no longer be read.

#include <cstdint>
#include <string>

namespace Platform {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { Close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the regular file at path (UTF-8). False, with nothing mapped, when
    // it cannot be mapped or is empty.
    bool Open(const std::string& path);
    void Close();

    bool IsOpen() const { return data_ != nullptr; }
    const uint8_t* Data() const { return data_; }
    uint64_t Size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
};

}  // namespace Platform
