#include "platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <limits>

namespace Platform {

bool MappedFile::Open(const std::string& path) {
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<uint64_t>(info.st_size) > std::numeric_limits<size_t>::max()) {
        ::close(fd);
        return false;
    }
    const auto size = static_cast<size_t>(info.st_size);
    // Populated at once: one pass over the page tables instead of a fault
    // every few pages while the file is read front to back.
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) {
        return false;
    }
    ::madvise(mapped, size, MADV_SEQUENTIAL);
    data_ = static_cast<const uint8_t*>(mapped);
    size_ = size;
    return true;
}

void MappedFile::Close() {
    if (data_ != nullptr) {
        ::munmap(const_cast<uint8_t*>(data_), static_cast<size_t>(size_));
    }
    data_ = nullptr;
    size_ = 0;
}

}  // namespace Platform
