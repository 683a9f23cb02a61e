// dmxdump's source: a mapped file and a read one give a parse loop the same
// calls with the same bytes.

#include "tools/dmxdump/SourceReader.h"

#include "tests/support/TestData.h"
#include "tests/tools/dmxdump/DumpTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every call and answers with a fixed rule: leaves the last 1000
// bytes of each call unprocessed, and asks once for a skip.
class RecordingLoop : public SPL::ParserProcessorBase {
public:
    // The bytes are copied, since the data pointer belongs to the caller of the loop. The
    // defaulted comparison lets two whole runs be compared with a single ==.
    struct Call {
        uint64_t position;
        std::vector<uint8_t> bytes;
        bool end;
        bool operator==(const Call&) const = default;
    };

    bool Process(uint64_t position, const uint8_t* data, int32_t size, bool, bool) override {
        return Record(position, data, size, false);
    }
    bool ProcessEndOfInput(uint64_t position, const uint8_t* data, int32_t size, bool, bool) override {
        return Record(position, data, size, true);
    }
    void Reset() override {}
    void Close() override {}
    int64_t GetProcessedSize() const override { return processed_; }
    int64_t GetSkipSize() const override { return skip_; }
    int64_t GetConsumedEnd() const override { return 0; }

    std::vector<Call> calls;

private:
    // Both entry points end up here and differ only in the end flag. A call of 5000 bytes reports
    // 4000 as processed, and one of 600 reports 0 instead of a negative number. The call is stored
    // before the count is tested, so the skip is requested by the third call alone.
    bool Record(uint64_t position, const uint8_t* data, int32_t size, bool end) {
        calls.push_back({position, std::vector<uint8_t>(data, data + size), end});
        processed_ = std::max<int32_t>(size - 1000, 0);
        skip_ = calls.size() == 3 ? 5000 : 0;
        return true;
    }

    int64_t processed_ = 0;
    int64_t skip_ = 0;
};

TEST(SourceReaderTest, MappedAndReadFilesFeedTheSameCalls) {
    DumpTest::TempFolder folder("source");
    DumpTest::Bytes bytes(700001);
    // i * 7 alone would repeat every 256 bytes; the added i >> 9 changes the pattern every 512, so
    // bytes 0 and 512 are 0 and 1 and misplaced data is more likely to show.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    const std::string path = folder.Write("source.bin", bytes);
    std::vector<std::vector<RecordingLoop::Call>> runs;
    for (auto access : {DmxDump::SourceReader::Access::MappedWhenPossible, DmxDump::SourceReader::Access::Read}) {
        DmxDump::SourceReader source;
        std::string error;
        ASSERT_TRUE(source.Open(path, &error, access)) << error;
        // Makes sure the two runs really take different paths; otherwise the comparison below
        // would prove nothing.
        EXPECT_EQ(source.IsMapped(), access == DmxDump::SourceReader::Access::MappedWhenPossible);
        EXPECT_EQ(source.GetSize(), bytes.size());
        // Asks for 100 bytes with only 700001 - 699990 = 11 left, so the read must come back
        // shortened.
        EXPECT_EQ(source.Read(699990, 100), DumpTest::Bytes(bytes.end() - 11, bytes.end()));
        RecordingLoop loop;
        ASSERT_TRUE(source.Feed(loop, &error)) << error;
        runs.push_back(loop.calls);
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    EXPECT_TRUE(runs[0] == runs[1]);
    ASSERT_GT(runs[0].size(), 10u);
    EXPECT_TRUE(runs[0].back().end);
    // Index 3 is the first call after the skip. Its expected position is 5000 past three whole
    // reads, without subtracting the 1000 unprocessed bytes.
    EXPECT_EQ(runs[0][3].position, 3 * DmxDump::SourceReader::kReadSize + 5000);  // after the skip
}

}  // namespace
