#include "tools/dmxdump/SourceReader.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace DmxDump {

bool SourceReader::Open(const std::string& path, std::string* error) {
    std::error_code code;
    if (std::filesystem::exists(path, code) && !std::filesystem::is_regular_file(path, code)) {
        *error = path + " is not a file";
        return false;
    }
    file_.open(path, std::ios::binary);
    if (!file_) {
        *error = "cannot open " + path;
        return false;
    }
    file_.seekg(0, std::ios::end);
    const std::streamoff end = file_.tellg();
    if (end < 0) {
        *error = "cannot read " + path;
        return false;
    }
    size_ = static_cast<uint64_t>(end);
    return true;
}

std::vector<uint8_t> SourceReader::Read(uint64_t position, size_t count) {
    std::vector<uint8_t> bytes;
    if (position >= size_) {
        return bytes;
    }
    bytes.resize(static_cast<size_t>(std::min<uint64_t>(count, size_ - position)));
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(position));
    file_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(file_.gcount(), 0)));
    return bytes;
}

bool SourceReader::Feed(SPL::ParserProcessorBase& loop, std::string* error) {
    std::vector<uint8_t> kept;
    uint64_t keptPosition = 0;
    uint64_t next = 0;
    while (next < size_) {
        const std::vector<uint8_t> fresh = Read(next, kReadSize);
        if (fresh.empty()) {
            *error = "read error at byte " + std::to_string(next);
            return false;
        }
        next += fresh.size();
        kept.insert(kept.end(), fresh.begin(), fresh.end());
        loop.Process(keptPosition, kept.data(), static_cast<int32_t>(kept.size()), false, false);
        if (loop.GetSkipSize() > 0) {
            next = std::min(size_, next + static_cast<uint64_t>(loop.GetSkipSize()));
            keptPosition = next;
            kept.clear();
            continue;
        }
        auto processed = static_cast<size_t>(
            std::clamp<int64_t>(loop.GetProcessedSize(), 0, static_cast<int64_t>(kept.size())));
        if (kept.size() - processed > kMaxKept) {
            processed += kReadSize;
        }
        kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(processed));
        keptPosition += processed;
    }
    loop.ProcessEndOfInput(keptPosition, kept.data(), static_cast<int32_t>(kept.size()), false, false);
    return true;
}

}  // namespace DmxDump
