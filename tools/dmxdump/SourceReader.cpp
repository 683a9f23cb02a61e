/*
 * Gives random access to a source file and pushes it through a parse loop, over a memory map when
 * one can be had and a file stream otherwise. Open picks one of the two and sets the size that
 * Read, ReadInto and Feed rely on, so it must succeed first. Both feeders show the loop a sliding
 * window: what it left unprocessed last time plus the next read, until the source ends, done says
 * stop or a stream read fails.
 */
#include "tools/dmxdump/SourceReader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace DmxDump {

bool SourceReader::Open(const std::string& path, std::string* error, Access access) {
    std::error_code code;
    // Only something that exists and is not a regular file, such as a directory, is refused here;
    // a missing path goes on to fail at the open below.
    if (std::filesystem::exists(path, code) && !std::filesystem::is_regular_file(path, code)) {
        *error = path + " is not a file";
        return false;
    }
    if (access == Access::MappedWhenPossible && mapped_.Open(path)) {
        size_ = mapped_.Size();
        return true;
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
    // Cut to the end of the file before allocating, so a probe of 0x40000 bytes on a 1000-byte
    // file takes 1000. The second resize drops what a short read did not fill.
    bytes.resize(static_cast<size_t>(std::min<uint64_t>(count, size_ - position)));
    bytes.resize(ReadInto(position, bytes.data(), bytes.size()));
    return bytes;
}

size_t SourceReader::ReadInto(uint64_t position, uint8_t* out, size_t count) {
    if (mapped_.IsOpen()) {
        // The inner min keeps the subtraction from wrapping: position 1200 in a 1000-byte file
        // gives 0 bytes, not a huge count.
        const auto copied = static_cast<size_t>(std::min<uint64_t>(count, size_ - std::min(position, size_)));
        if (copied > 0) {
            std::memcpy(out, mapped_.Data() + position, copied);
        }
        return copied;
    }
    // A read that ran into the end leaves the fail bit set, and later seeks and reads would then
    // fail too.
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(position));
    file_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
    return static_cast<size_t>(std::max<std::streamsize>(file_.gcount(), 0));
}

bool SourceReader::Feed(SPL::ParserProcessorBase& loop, std::string* error, const std::function<bool()>& done) {
    if (mapped_.IsOpen()) {
        return FeedSpan(loop, mapped_.Data(), done);
    }
    return FeedReads(loop, error, done);
}

bool SourceReader::FeedSpan(SPL::ParserProcessorBase& loop, const uint8_t* bytes, const std::function<bool()>& done) {
    // As FeedReads: each read adds up to 64 KiB behind the kept bytes
    // [keptPosition, next), which here lie in place.
    uint64_t keptPosition = 0;
    uint64_t next = 0;
    while (next < size_) {
        next += std::min<uint64_t>(kReadSize, size_ - next);
        const auto keptSize = static_cast<size_t>(next - keptPosition);
        loop.Process(keptPosition, bytes + keptPosition, static_cast<int32_t>(keptSize), false, false);
        if (done && done()) {
            return true;
        }
        // The loop wants to jump ahead, so nothing is kept and the next window starts at the
        // target: with next at 65536 and a skip of 100000, at 165536.
        if (loop.GetSkipSize() > 0) {
            next = std::min(size_, next + static_cast<uint64_t>(loop.GetSkipSize()));
            keptPosition = next;
            continue;
        }
        auto processed = static_cast<size_t>(
            std::clamp<int64_t>(loop.GetProcessedSize(), 0, static_cast<int64_t>(keptSize)));
        // When the loop holds back too much, one more read's worth is dropped unprocessed, so the
        // kept bytes stay within kMaxKept and a stuck loop still moves on.
        if (keptSize - processed > kMaxKept) {
            processed += kReadSize;
        }
        keptPosition += processed;
    }
    loop.ProcessEndOfInput(keptPosition, bytes + keptPosition, static_cast<int32_t>(next - keptPosition), false,
                           false);
    return true;
}

bool SourceReader::FeedReads(SPL::ParserProcessorBase& loop, std::string* error,
                             const std::function<bool()>& done) {
    // The kept bytes [begin, end), each read going in behind them; moved to
    // the front when the next read would not fit.
    const size_t capacity = kMaxKept + 2 * kReadSize;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[capacity]);
    size_t begin = 0;
    size_t end = 0;
    uint64_t keptPosition = 0;
    uint64_t next = 0;
    while (next < size_) {
        if (end + kReadSize > capacity) {
            std::memmove(buffer.get(), buffer.get() + begin, end - begin);
            end -= begin;
            begin = 0;
        }
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(kReadSize, size_ - next));
        const size_t read = ReadInto(next, buffer.get() + end, wanted);
        // next is still below size_, so no bytes means a failure; going on would repeat the same
        // read forever.
        if (read == 0) {
            *error = "read error at byte " + std::to_string(next);
            return false;
        }
        next += read;
        end += read;
        const size_t keptSize = end - begin;
        loop.Process(keptPosition, buffer.get() + begin, static_cast<int32_t>(keptSize), false, false);
        if (done && done()) {
            return true;
        }
        if (loop.GetSkipSize() > 0) {
            next = std::min(size_, next + static_cast<uint64_t>(loop.GetSkipSize()));
            keptPosition = next;
            begin = end = 0;
            continue;
        }
        auto processed = static_cast<size_t>(
            std::clamp<int64_t>(loop.GetProcessedSize(), 0, static_cast<int64_t>(keptSize)));
        if (keptSize - processed > kMaxKept) {
            processed += kReadSize;
        }
        // Both move together, because the buffer byte at begin must be the source byte at
        // keptPosition.
        begin += processed;
        keptPosition += processed;
    }
    // The leftover, possibly empty, is handed over once more so the loop can finish what it was
    // still holding back. A stop through done skips this.
    loop.ProcessEndOfInput(keptPosition, buffer.get() + begin, static_cast<int32_t>(end - begin), false, false);
    return true;
}

}  // namespace DmxDump
