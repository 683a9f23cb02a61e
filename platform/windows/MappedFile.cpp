/*
 * Maps a whole disk file read-only and records the view in data_ and size_, which are set only
 * after each step has succeeded, so a failed Open leaves the object closed.
 */
#include "platform/MappedFile.h"

#include "platform/Platform.h"
#include "platform/WideString.h"

#include <limits>

namespace Platform {

bool MappedFile::Open(const std::string& path) {
    Close();
    const WString wide = WideFromUtf8(path);
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER size{};
    // Pipes and devices are refused, as are empty files, which Windows cannot map; in a 32-bit
    // build a 5 GiB file also stops here, being larger than SIZE_T can hold.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart <= 0 ||
        static_cast<uint64_t>(size.QuadPart) > std::numeric_limits<SIZE_T>::max()) {
        CloseHandle(file);
        return false;
    }
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    // The mapping keeps the file open by itself.
    CloseHandle(file);
    if (mapping == nullptr) {
        return false;
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping);  // the view keeps the mapping
    if (view == nullptr) {
        return false;
    }
    data_ = static_cast<const uint8_t*>(view);
    size_ = static_cast<uint64_t>(size.QuadPart);
    return true;
}

void MappedFile::Close() {
    if (data_ != nullptr) {
        UnmapViewOfFile(data_);
    }
    data_ = nullptr;
    size_ = 0;
}

}  // namespace Platform
