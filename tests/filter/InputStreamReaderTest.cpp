/*
 * Checks the reader that copies bytes from an IAsyncReader into a sequential buffer and keeps its
 * own position. The fixture puts a file source over a temporary file and hands its reader
 * interface to the tests, which build their InputStreamReader on it. They pin down one contract:
 * the count holds only bytes really read, the position and the buffer advance by exactly that
 * count, and S_FALSE marks a read cut short by the end of the source or one that had nothing to
 * do. Failures, copies and a growing source are held to the same contract.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>

#include "navigation/InputStreamReader.h"
#include "platform/host/FileSourceFilter.h"
#include "tests/platform/dshow/LiveObjects.h"
#include "tests/platform/host/TempFile.h"
#include "tests/support/TestData.h"

namespace {

using DMX::InputStreamReader;

class InputStreamReaderTest : public LiveObjectsTest {
protected:
    // Call it once per test, before a reader is built, since it fills the raw pointers that
    // TearDown releases. Its assertions only leave this function, so a failed load does not by
    // itself stop the calling test.
    void Open(const std::vector<uint8_t>& bytes) {
        bytes_ = bytes;
        file_ = std::make_unique<TestFiles::TempFile>("reader.bin", bytes_);
        source_ = new Host::FileSourceFilter;
        source_->AddRef();
        ASSERT_EQ(source_->Load(file_->WidePath(), nullptr), S_OK);
        ASSERT_EQ(source_->GetPin(0)->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader_)), S_OK);
    }
    // The interface is released before the filter that provides it, and the file goes once nobody
    // reads it. The base class comes last, when the fixture holds no more references.
    void TearDown() override {
        if (reader_ != nullptr) reader_->Release();
        if (source_ != nullptr) source_->Release();
        file_.reset();
        LiveObjectsTest::TearDown();
    }

    std::vector<uint8_t> bytes_;
    std::unique_ptr<TestFiles::TempFile> file_;
    Host::FileSourceFilter* source_ = nullptr;
    IAsyncReader* reader_ = nullptr;
};

TEST_F(InputStreamReaderTest, RandomLengthReadsRebuildTheFile) {
    Open(TestData::ReadFile("mpeg2_ac3_lpcm.vob"));
    InputStreamReader reader(reader_);
    EXPECT_EQ(reader.GetTotalLength(), static_cast<int64_t>(bytes_.size()));
    EXPECT_EQ(reader.GetAvailableLength(), static_cast<int64_t>(bytes_.size()));
    std::mt19937 random(21);
    std::vector<uint8_t> rebuilt;
    // Holds 65,536 bytes while the loop asks for up to 69,999, so some requests are larger than
    // the buffer and have to be cut to its size.
    SPL::BufferSequential buffer(1 << 16);
    for (;;) {
        // Without this the buffer would fill up, later reads would be clamped to zero bytes, and
        // the loop would never reach the end of the file.
        buffer.Clear();
        uint32_t count = 0;
        const HRESULT hr = reader.Read(buffer, random() % 70000, &count);
        ASSERT_TRUE(hr == S_OK || hr == S_FALSE);
        ASSERT_EQ(static_cast<int32_t>(count), buffer.GetDataSize());
        rebuilt.insert(rebuilt.end(), buffer.GetReadPtr(), buffer.GetReadPtr() + count);
        // S_FALSE with no bytes is not enough to stop, because a random length of zero gives the
        // same answer in the middle of the file. The position tells the two apart.
        if (hr == S_FALSE && count == 0 && reader.GetPosition() >= reader.GetTotalLength()) break;
    }
    EXPECT_EQ(reader.GetPosition(), static_cast<int64_t>(bytes_.size()));
    EXPECT_TRUE(rebuilt == bytes_);
}

// The result and the count are separate expectations: a read cut by the free space still gives
// S_OK, while one cut by the end of the source gives S_FALSE with the bytes it got.
struct ReadCase {
    const char* name;
    int64_t position;
    uint32_t length;
    uint32_t capacity;  // of the buffer
    uint32_t filled;    // bytes already in it
    HRESULT result;
    uint32_t count;
};

class InputStreamReadTest : public InputStreamReaderTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(InputStreamReadTest, CountsOnlyRealBytes) {
    const ReadCase& c = GetParam();
    Open(TestFiles::PatternBytes(10000));
    InputStreamReader reader(reader_);
    ASSERT_TRUE(reader.SetPosition(c.position));
    SPL::BufferSequential buffer(c.capacity);
    // Only moves the write position, as if these bytes had been stored earlier. Their contents do
    // not matter; the read has to append after them.
    buffer.MoveWrite(static_cast<int32_t>(c.filled));
    // A value no case expects, so a Read that leaves the count untouched is noticed.
    uint32_t count = 12345;
    EXPECT_EQ(reader.Read(buffer, c.length, &count), c.result);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(reader.GetPosition(), c.position + c.count);
    EXPECT_EQ(buffer.GetDataSize(), static_cast<int32_t>(c.filled + c.count));
    for (uint32_t i = 0; i < c.count; ++i) {
        ASSERT_EQ(buffer.GetReadPtr()[c.filled + i], bytes_[static_cast<size_t>(c.position) + i]) << i;
    }
}

// With 100 of 300 bytes filled, a request for 1000 is clamped to the 200 that are free and
// succeeds. From 9990 in a file of 10000, a request for 100 yields 10 and S_FALSE. A position
// beyond the end is accepted and simply reads nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputStreamReadTest,
    ::testing::Values(ReadCase{"Whole", 0, 10000, 10000, 0, S_OK, 10000},
                      ReadCase{"Middle", 1234, 100, 1000, 0, S_OK, 100},
                      ReadCase{"LengthZero", 0, 0, 100, 0, S_FALSE, 0},
                      ReadCase{"ClampedToTheFreeSize", 500, 1000, 300, 100, S_OK, 200},
                      ReadCase{"BufferFullClampsToZero", 500, 1000, 300, 300, S_FALSE, 0},
                      ReadCase{"PastTheEnd", 9990, 100, 1000, 0, S_FALSE, 10},
                      ReadCase{"AtTheEnd", 10000, 100, 1000, 0, S_FALSE, 0},
                      ReadCase{"BeyondTheEnd", 20000, 100, 1000, 0, S_FALSE, 0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(InputStreamReaderTest, UnknownPositionIsRefused) {
    Open(TestFiles::PatternBytes(100));
    InputStreamReader reader(reader_);
    ASSERT_TRUE(reader.SetPosition(42));
    // The largest 64-bit value is refused as a position, and the refusal must leave the earlier 42
    // in place.
    EXPECT_FALSE(reader.SetPosition(std::numeric_limits<int64_t>::max()));
    EXPECT_EQ(reader.GetPosition(), 42);
    EXPECT_TRUE(reader.SetPosition(-1));  // no range check: the read answers
}

TEST_F(InputStreamReaderTest, ReaderFailureMovesNothing) {
    Open(TestFiles::PatternBytes(10000));
    // Position 4000 lies inside the read from 3900 to 4400, so the whole read fails, including the
    // 100 bytes before the fault. The last argument limits the fault to one read.
    source_->AddFault(Host::ReadFault::Fail(4000, E_ACCESSDENIED, 1));
    InputStreamReader reader(reader_);
    ASSERT_TRUE(reader.SetPosition(3900));
    SPL::BufferSequential buffer(1000);
    uint32_t count = 7;
    EXPECT_EQ(reader.Read(buffer, 500, &count), E_ACCESSDENIED);
    // Reset from 7: a failed read reports zero bytes rather than leaving the caller's old value.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(reader.GetPosition(), 3900);
    EXPECT_EQ(buffer.GetDataSize(), 0);
    // The fault is used up, so the same request succeeds from the unchanged position. It also
    // shows that the count pointer may be null.
    EXPECT_EQ(reader.Read(buffer, 500, nullptr), S_OK);
    EXPECT_EQ(reader.GetPosition(), 4400);
}

TEST_F(InputStreamReaderTest, CopySharesTheReaderAndStartsAtThePosition) {
    Open(TestFiles::PatternBytes(1000));
    InputStreamReader reader(reader_);
    reader.SetPosition(600);
    // The copy shares the underlying reader but has a position of its own, so reading 100 bytes
    // through it moves it to 700 and leaves the original at 600.
    InputStreamReader copy(reader);
    EXPECT_EQ(copy.Reader(), reader_);
    EXPECT_EQ(copy.GetPosition(), 600);
    SPL::BufferSequential buffer(100);
    EXPECT_EQ(copy.Read(buffer, 100, nullptr), S_OK);
    EXPECT_EQ(copy.GetPosition(), 700);
    EXPECT_EQ(reader.GetPosition(), 600);
    EXPECT_EQ(buffer.GetReadPtr()[0], bytes_[600]);
}

TEST_F(InputStreamReaderTest, GrowingSourceReadsWhatIsThere) {
    Open(TestFiles::PatternBytes(1000));
    source_->SetGrowing(true);
    InputStreamReader reader(reader_);
    SPL::BufferSequential buffer(4000);
    uint32_t count = 0;
    // A source that is still growing does not make the read wait: it returns the 1000 bytes
    // present, and S_FALSE because 2000 were asked for.
    EXPECT_EQ(reader.Read(buffer, 2000, &count), S_FALSE);
    EXPECT_EQ(count, 1000u);
    const std::vector<uint8_t> more = TestFiles::PatternBytes(500, 7);
    file_->Append(more);
    EXPECT_EQ(reader.GetAvailableLength(), 1500);
    // The buffer was not cleared, so the 500 new bytes land behind the first 1000, which is why
    // the check below looks at index 1000. The 3000 bytes still free do not limit the request; the
    // source does.
    EXPECT_EQ(reader.Read(buffer, 2000, &count), S_FALSE);
    EXPECT_EQ(count, 500u);
    EXPECT_EQ(buffer.GetReadPtr()[1000], more[0]);
}

}  // namespace
