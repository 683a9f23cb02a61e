#pragma once
// The input file of dmxdump: read at positions, and presented to a parse
// loop by the loop's caller rules, in reads of 64 KiB behind the bytes the
// loop has not finished with, as the demultiplexer's data parser does.
// A file that can be mapped is handed to the loop where it lies in the
// mapping (no copy); any other is read into a buffer, with the same calls.

#include "parser/framework/ParserProcessorBase.h"
#include "platform/MappedFile.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace DmxDump {

class SourceReader {
public:
    static constexpr size_t kReadSize = 0x10000;
    // The kept bytes never grow beyond this; the oldest 64 KiB are dropped
    // when a loop keeps on not finishing with them.
    static constexpr size_t kMaxKept = 0x400000 - 0x20000;

    enum class Access { MappedWhenPossible, Read };

    // False, with the reason in error, when the file cannot be read. Read
    // access never maps it.
    bool Open(const std::string& path, std::string* error, Access access = Access::MappedWhenPossible);
    bool IsMapped() const { return mapped_.IsOpen(); }

    uint64_t GetSize() const { return size_; }
    // Up to count bytes from position; fewer at the end of the file.
    std::vector<uint8_t> Read(uint64_t position, size_t count);
    // The whole file through the loop, its last bytes through
    // ProcessEndOfInput; or, when done is given and answers true after an
    // input, only up to there. False when a read fails.
    bool Feed(SPL::ParserProcessorBase& loop, std::string* error, const std::function<bool()>& done = {});

private:
    // Up to count bytes from position into out; the count read.
    size_t ReadInto(uint64_t position, uint8_t* out, size_t count);
    // The calls of Feed on bytes that lie in one span from position 0 on (the
    // mapping, or a buffer that holds the whole source).
    bool FeedSpan(SPL::ParserProcessorBase& loop, const uint8_t* bytes, const std::function<bool()>& done);
    bool FeedReads(SPL::ParserProcessorBase& loop, std::string* error, const std::function<bool()>& done);

    Platform::MappedFile mapped_;
    std::ifstream file_;
    uint64_t size_ = 0;
};

}  // namespace DmxDump
