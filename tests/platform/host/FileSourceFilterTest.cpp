/*
 * Exercises a file-backed source filter through its output pin: synchronous and aligned reads,
 * queued requests, flushing, planned read faults, a growing file and the read statistics. The
 * fixture gives each test a new filter and a 10000-byte pattern file, and results are compared
 * with that pattern at the position read. The file is loaded by the first call to Reader(),
 * directly or through Allocator(), so a test may use reader_ itself only after one of them. Where
 * samples are involved, their times carry byte positions multiplied by UNITS. The two thread tests
 * check that a call blocked on another thread is woken.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/DShow.h"
#include "platform/host/FileSourceFilter.h"
#include "tests/platform/dshow/LiveObjects.h"
#include "tests/platform/host/TempFile.h"

namespace {

using Host::FileSourceFilter;
using Host::ReadFault;

// Owns one reference on the filter and, once Reader() has run, one on its IAsyncReader. Both are
// raw pointers, so TearDown has to give them back by hand, and the base class teardown runs last,
// when the fixture holds nothing any more.
class FileSourceFilterTest : public LiveObjectsTest {
protected:
    void SetUp() override {
        bytes_ = TestFiles::PatternBytes(10000);
        file_ = std::make_unique<TestFiles::TempFile>("source.bin", bytes_);
        source_ = new FileSourceFilter;
        // This is the reference that TearDown releases; it keeps the filter alive between the
        // test's own calls.
        source_->AddRef();
    }
    void TearDown() override {
        // Tests that never call Reader(), such as the one for the missing file, leave this null.
        if (reader_ != nullptr) reader_->Release();
        source_->Release();
        // The file goes after the filter's references, since the filter reads from it.
        file_.reset();
        LiveObjectsTest::TearDown();
    }
    // Loads on first use rather than in SetUp, so that a test can first look at the empty filter
    // or set an alignment. A second Load would return E_UNEXPECTED, which is why the interface is
    // cached. The pointer is borrowed: callers must not release it, as TearDown does.
    IAsyncReader* Reader() {
        if (reader_ == nullptr) {
            EXPECT_EQ(source_->Load(file_->WidePath(), nullptr), S_OK);
            // The pin appears only with a successful Load, so this query cannot come before it.
            EXPECT_EQ(source_->GetPin(0)->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader_)), S_OK);
        }
        return reader_;
    }
    // A sample over [position, position + length) from a small allocator.
    IMediaSample* Sample(IMemAllocator* allocator, LONGLONG position, LONG length) {
        // The allocator must be committed already. With no flags GetBuffer may wait for a free
        // buffer, so a test must not hold more samples than it asked buffers for. The caller owns
        // the returned reference.
        IMediaSample* sample = nullptr;
        EXPECT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
        // IAsyncReader takes the byte range from the sample times: position 100 and length 100
        // become 100 * UNITS and 200 * UNITS.
        REFERENCE_TIME start = position * UNITS, stop = (position + length) * UNITS;
        sample->SetTime(&start, &stop);
        return sample;
    }
    // Returns a committed allocator whose reference the caller owns and gives back with Drop().
    // Going through Reader() also loads the file, so reader_ is valid afterwards.
    IMemAllocator* Allocator(LONG count, LONG size) {
        // The fields are buffer count, buffer size, alignment and prefix; alignment 1 asks for
        // none in particular.
        ALLOCATOR_PROPERTIES request{count, size, 1, 0};
        IMemAllocator* allocator = nullptr;
        EXPECT_EQ(Reader()->RequestAllocator(nullptr, &request, &allocator), S_OK);
        EXPECT_EQ(allocator->Commit(), S_OK);
        return allocator;
    }
    // Undoes Allocator(): decommit first, while the reference still keeps the object alive.
    // Callers release their samples before this.
    void Drop(IMemAllocator* allocator) {
        allocator->Decommit();
        allocator->Release();
    }

    std::vector<uint8_t> bytes_;
    std::unique_ptr<TestFiles::TempFile> file_;
    FileSourceFilter* source_ = nullptr;
    IAsyncReader* reader_ = nullptr;
};

using FileSourceFilterThreadTest = FileSourceFilterTest;

// Follows the filter from empty to loaded: no pin and no file name at first, then one pin that
// offers exactly the type handed to Load.
TEST_F(FileSourceFilterTest, LoadNamesTheFileAndOffersOnePin) {
    EXPECT_EQ(source_->GetPinCount(), 0);
    IFileSourceFilter* file = nullptr;
    ASSERT_EQ(source_->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file)), S_OK);
    LPOLESTR name = nullptr;
    EXPECT_EQ(file->GetCurFile(&name, nullptr), E_FAIL);
    CMediaType type(&MEDIATYPE_Stream);
    type.SetSubtype(&MEDIASUBTYPE_MPEG2_PROGRAM);
    ASSERT_EQ(file->Load(file_->WidePath(), &type), S_OK);
    // One filter takes one file; even the same path is refused the second time.
    EXPECT_EQ(file->Load(file_->WidePath(), &type), E_UNEXPECTED);
    AM_MEDIA_TYPE got{};
    ASSERT_EQ(file->GetCurFile(&name, &got), S_OK);
    EXPECT_EQ(Platform::WStrCmp(name, file_->WidePath()), 0);
    EXPECT_TRUE(IsEqualGUID(got.subtype, MEDIASUBTYPE_MPEG2_PROGRAM));
    // GetCurFile hands both results over to the caller: the name as COM task memory and the media
    // type with any format block it carries.
    CoTaskMemFree(name);
    FreeMediaType(got);
    file->Release();

    ASSERT_EQ(source_->GetPinCount(), 1);
    CMediaType offered;
    EXPECT_EQ(source_->GetPin(0)->GetMediaType(0, &offered), S_OK);
    EXPECT_TRUE(offered == type);
    // Index 0 was the given type, and there is no second one to enumerate.
    EXPECT_EQ(source_->GetPin(0)->GetMediaType(1, &offered), VFW_S_NO_MORE_ITEMS);
    EXPECT_EQ(Platform::WStrCmp(source_->GetPin(0)->Name(), WSTR("Output")), 0);
}

TEST_F(FileSourceFilterTest, MissingFileIsRefused) {
    // Built from the path of a file that exists, so the folder is there and the error has to be
    // about the file alone.
    const Platform::WString missing = Platform::WString(file_->WidePath()) + WSTR(".missing");
    EXPECT_EQ(source_->Load(missing.c_str(), nullptr), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // A failed load must not leave a pin behind.
    EXPECT_EQ(source_->GetPinCount(), 0);
}

TEST_F(FileSourceFilterTest, SyncReadDeliversTheFileBytes) {
    std::vector<BYTE> buffer(600);
    ASSERT_EQ(Reader()->SyncRead(1234, 600, buffer.data()), S_OK);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), bytes_.begin() + 1234));
    // At the end: what is there, and S_FALSE.
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    EXPECT_EQ(Reader()->SyncRead(9800, 600, buffer.data()), S_FALSE);
    // From 9800 to the end at 10000 there are 200 bytes, and only those can be compared.
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 200, bytes_.begin() + 9800));
    // Starting past the end is still an end-of-file result, S_FALSE, whereas a negative position
    // is an invalid argument.
    EXPECT_EQ(Reader()->SyncRead(20000, 10, buffer.data()), S_FALSE);
    EXPECT_EQ(Reader()->SyncRead(-1, 10, buffer.data()), E_INVALIDARG);
    LONGLONG total = 0, available = 0;
    EXPECT_EQ(Reader()->Length(&total, &available), S_OK);
    EXPECT_EQ(total, 10000);
    EXPECT_EQ(available, 10000);
    // Four calls to SyncRead were made above, yet the counter stands at three.
    EXPECT_EQ(source_->GetCounters().syncReads, 3);
}

// In order, back, forward over a gap, after a short and a failed read and
// after the end: every read gets the bytes at its own position.
TEST_F(FileSourceFilterTest, ReadsInAnyOrderGetTheirOwnBytes) {
    Reader();
    // The last argument limits how often a fault strikes. The short one serves the reads at 5990
    // and 6000, ten bytes each; the failure hits the first read at 6950, whose range covers 7000,
    // and the repeat succeeds.
    source_->AddFault(ReadFault::Short(6000, 10, 2));
    source_->AddFault(ReadFault::Fail(7000, E_ACCESSDENIED, 1));
    // One read and its outcome; got is how many bytes must arrive at the front of the buffer.
    struct Step {
        LONGLONG position;
        LONG length;
        HRESULT result;
        LONG got;
    };
    // The steps share one reader, so a file position left over from an earlier step would show as
    // wrong bytes. The read at 9900 asks for 500 and gets 10000 - 9900 = 100.
    const Step steps[] = {
        {0, 500, S_OK, 500},       {500, 500, S_OK, 500},         {1000, 500, S_OK, 500},
        {200, 100, S_OK, 100},     {3000, 100, S_OK, 100},        {3100, 100, S_OK, 100},
        {5990, 100, S_FALSE, 10},  {6000, 100, S_FALSE, 10},      {6950, 100, E_ACCESSDENIED, 0},
        {6950, 100, S_OK, 100},    {9900, 500, S_FALSE, 100},     {9950, 50, S_OK, 50},
        {100, 50, S_OK, 50},
    };
    for (const Step& step : steps) {
        // The filler makes it visible where the delivered bytes stop.
        std::vector<BYTE> buffer(static_cast<size_t>(step.length), 0xEE);
        EXPECT_EQ(reader_->SyncRead(step.position, step.length, buffer.data()), step.result) << step.position;
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + step.got, bytes_.begin() + step.position))
            << step.position;
        // The first byte after the delivered ones must still be filler. For the failed read got is
        // 0, so this checks the very first byte; a full read has no such byte.
        if (step.got < step.length) {
            EXPECT_EQ(buffer[static_cast<size_t>(step.got)], 0xEE) << step.position;
        }
    }
}

TEST_F(FileSourceFilterTest, ReadLogKeepsEachReadUntilTaken) {
    std::vector<BYTE> buffer(600);
    // Made before the log starts, so it must not appear in it.
    ASSERT_EQ(Reader()->SyncRead(0, 100, buffer.data()), S_OK);
    source_->StartReadLog();
    ASSERT_EQ(Reader()->SyncRead(1234, 600, buffer.data()), S_OK);
    ASSERT_EQ(Reader()->SyncRead(1234, 600, buffer.data()), S_OK);
    // At the end the log holds what came, not what was asked.
    ASSERT_EQ(Reader()->SyncRead(9800, 600, buffer.data()), S_FALSE);
    const std::vector<FileSourceFilter::Read> log = source_->TakeReadLog();
    // The two identical reads stay separate entries; the log does not merge repeats.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].position, 1234);
    EXPECT_EQ(log[0].length, 600);
    EXPECT_EQ(log[1].position, 1234);
    EXPECT_EQ(log[2].position, 9800);
    EXPECT_EQ(log[2].length, 200);
    // Taking it ends the log.
    ASSERT_EQ(Reader()->SyncRead(0, 10, buffer.data()), S_OK);
    EXPECT_TRUE(source_->TakeReadLog().empty());
}

// A span counts the reads from its mark on, windows distinct within it
// (one read before the mark counts again after it).
TEST_F(FileSourceFilterTest, ASpanCountsTheReadsSinceItsMark) {
    std::vector<BYTE> buffer(600);
    ASSERT_EQ(Reader()->SyncRead(0, 600, buffer.data()), S_OK);
    // Without a mark the span reaches back to the first read.
    EXPECT_EQ(source_->GetSpan().reads, 1);
    source_->MarkReads();
    EXPECT_EQ(source_->GetSpan().reads, 0);
    EXPECT_EQ(source_->GetSpan().bytes, 0);
    EXPECT_EQ(source_->GetSpan().distinctWindows, 0);
    ASSERT_EQ(Reader()->SyncRead(0, 600, buffer.data()), S_OK);
    ASSERT_EQ(Reader()->SyncRead(0, 600, buffer.data()), S_OK);
    EXPECT_EQ(Reader()->SyncRead(9800, 600, buffer.data()), S_FALSE);
    const FileSourceFilter::Span span = source_->GetSpan();
    EXPECT_EQ(span.reads, 3);
    // Bytes are counted as delivered: the last read asked for 600 but adds only the 200 left
    // before the end.
    EXPECT_EQ(span.bytes, 600 + 600 + 200);
    // Three reads but two windows, since the one at 0 was read twice.
    EXPECT_EQ(span.distinctWindows, 2);
    // The overall count also stays at two: the read before the mark used the same window at 0.
    EXPECT_EQ(source_->GetCounters().distinctWindows, 2);
}

TEST_F(FileSourceFilterTest, AGrowingFileReportsEstimatedLengths) {
    Reader();
    source_->SetGrowing(true);
    LONGLONG total = 0, available = 0;
    EXPECT_EQ(reader_->Length(&total, &available), VFW_S_ESTIMATED);
    // Another seed than the file's own, so the appended bytes differ from a repeat of its
    // beginning.
    const auto more = TestFiles::PatternBytes(500, 7);
    file_->Append(more);
    EXPECT_EQ(reader_->Length(&total, &available), VFW_S_ESTIMATED);
    // The 10000 original bytes plus the 500 appended while the filter had the file loaded.
    EXPECT_EQ(available, 10500);
    std::vector<BYTE> buffer(500);
    // Starts exactly at the old end, so it succeeds only if the filter reads beyond the length it
    // first found.
    ASSERT_EQ(reader_->SyncRead(10000, 500, buffer.data()), S_OK);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.end()), more);
    source_->SetGrowing(false);
    EXPECT_EQ(reader_->Length(&total, &available), S_OK);
}

TEST_F(FileSourceFilterTest, PlannedFaultsHitTheirRange) {
    Reader();
    source_->AddFault(ReadFault::Fail(5000, E_ACCESSDENIED, 1));
    // No count is given here, unlike the failure above, which is limited to one hit.
    source_->AddFault(ReadFault::Short(8000, 10));
    std::vector<BYTE> buffer(100);
    EXPECT_EQ(reader_->SyncRead(4950, 100, buffer.data()), E_ACCESSDENIED);  // touches 5000
    EXPECT_EQ(reader_->SyncRead(4950, 100, buffer.data()), S_OK);            // the fault was used up
    EXPECT_EQ(reader_->SyncRead(4000, 100, buffer.data()), S_OK);            // outside every range
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(reader_->SyncRead(8500, 100, buffer.data()), S_FALSE);  // a short read
    // The read starts 500 bytes after the fault's position and is still cut to ten bytes, counted
    // from the start of the read.
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 10, bytes_.begin() + 8500));
    EXPECT_EQ(buffer[10], 0);
    // Lifts the short fault, so the same read now comes back whole.
    source_->ClearFaults();
    EXPECT_EQ(reader_->SyncRead(8500, 100, buffer.data()), S_OK);
}

TEST_F(FileSourceFilterTest, AlignedReadsAndAllocatorsHonourTheAlignment) {
    // Set before the first Reader() call, so it is in force when the allocator is negotiated.
    source_->SetAlignment(512);
    ALLOCATOR_PROPERTIES request{2, 1024, 1, 0};
    IMemAllocator* allocator = nullptr;
    ASSERT_EQ(Reader()->RequestAllocator(nullptr, &request, &allocator), S_OK);
    ALLOCATOR_PROPERTIES agreed{};
    allocator->GetProperties(&agreed);
    // The request asked for alignment 1; the filter raises it to its own.
    EXPECT_EQ(agreed.cbAlign, 512);
    ASSERT_EQ(allocator->Commit(), S_OK);

    IMediaSample* sample = Sample(allocator, 1024, 1024);
    ASSERT_EQ(reader_->SyncReadAligned(sample), S_OK);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    EXPECT_TRUE(std::equal(data, data + 1024, bytes_.begin() + 1024));
    // Neither 100 nor 200 is a multiple of 512, so the range is refused.
    REFERENCE_TIME start = 100 * UNITS, stop = 200 * UNITS;
    sample->SetTime(&start, &stop);
    EXPECT_EQ(reader_->SyncReadAligned(sample), VFW_E_BADALIGN);
    sample->Release();

    // The last buffer is short: actual length and stop time say so.
    sample = Sample(allocator, 9728, 1024);
    EXPECT_EQ(reader_->SyncReadAligned(sample), S_FALSE);
    EXPECT_EQ(sample->GetActualDataLength(), 272);
    sample->GetTime(&start, &stop);
    // The stop time was set to 10752 * UNITS and is pulled back to the end of the file.
    EXPECT_EQ(stop, 10000 * UNITS);
    sample->Release();
    Drop(allocator);
}

TEST_F(FileSourceFilterTest, PreferredAllocatorIsTakenWhenItFits) {
    HRESULT hr = S_OK;
    auto* preferred = new CMemAllocator("preferred", nullptr, &hr);
    preferred->AddRef();
    ALLOCATOR_PROPERTIES request{3, 2048, 1, 0};
    IMemAllocator* actual = nullptr;
    ASSERT_EQ(Reader()->RequestAllocator(preferred, &request, &actual), S_OK);
    // The cast compares the interface address, which is what the filter returns, and equality
    // shows that no allocator of its own was put in place.
    EXPECT_EQ(actual, static_cast<IMemAllocator*>(preferred));
    // The filter returned a reference of its own besides the test's, so both are released.
    actual->Release();
    preferred->Release();
}

TEST_F(FileSourceFilterTest, RequestsAreReadWhenCollected) {
    IMemAllocator* allocator = Allocator(3, 100);
    IMediaSample* a = Sample(allocator, 0, 100);
    IMediaSample* b = Sample(allocator, 100, 100);
    ASSERT_EQ(reader_->Request(a, 1), S_OK);
    ASSERT_EQ(reader_->Request(b, 2), S_OK);
    IMediaSample* done = nullptr;
    DWORD_PTR user = 0;
    // A zero timeout is enough because the request is already queued. Requests come back in the
    // order they were made, each with its own user value.
    ASSERT_EQ(reader_->WaitForNext(0, &done, &user), S_OK);
    EXPECT_EQ(done, a);
    EXPECT_EQ(user, 1u);
    BYTE* data = nullptr;
    done->GetPointer(&data);
    EXPECT_EQ(data[0], bytes_[0]);
    ASSERT_EQ(reader_->WaitForNext(0, &done, &user), S_OK);
    EXPECT_EQ(done, b);
    // With the queue empty the wait times out and clears the pointer, which still held b.
    EXPECT_EQ(reader_->WaitForNext(10, &done, &user), VFW_E_TIMEOUT);
    EXPECT_EQ(done, nullptr);
    // One release per sample suffices: the pointers from WaitForNext carry no extra reference to
    // give back.
    a->Release();
    b->Release();
    Drop(allocator);
}

TEST_F(FileSourceFilterTest, FlushHandsBackPendingRequestsAndRefusesNewOnes) {
    IMemAllocator* allocator = Allocator(2, 100);
    IMediaSample* a = Sample(allocator, 0, 100);
    ASSERT_EQ(reader_->Request(a, 9), S_OK);
    ASSERT_EQ(reader_->BeginFlush(), S_OK);
    EXPECT_EQ(reader_->Request(a, 10), VFW_E_WRONG_STATE);
    IMediaSample* back = nullptr;
    DWORD_PTR user = 0;
    // Even an infinite wait returns during a flush. It reports the error and still hands over the
    // pending sample with its user value.
    EXPECT_EQ(reader_->WaitForNext(INFINITE, &back, &user), VFW_E_WRONG_STATE);
    EXPECT_EQ(back, a);  // unread, for the caller to release
    EXPECT_EQ(user, 9u);
    // Nothing is pending now, so the pointer comes back null, again without blocking.
    EXPECT_EQ(reader_->WaitForNext(INFINITE, &back, &user), VFW_E_WRONG_STATE);
    EXPECT_EQ(back, nullptr);
    ASSERT_EQ(reader_->EndFlush(), S_OK);
    // The flush has let go of the sample, so the same one can be queued again.
    EXPECT_EQ(reader_->Request(a, 11), S_OK);
    ASSERT_EQ(reader_->WaitForNext(0, &back, &user), S_OK);
    a->Release();
    Drop(allocator);
    EXPECT_EQ(source_->GetCounters().flushes, 1);
}

TEST_F(FileSourceFilterThreadTest, BeginFlushCutsASlowReadShort) {
    Reader();
    source_->AddFault(ReadFault::Slow(10000));
    std::vector<BYTE> buffer(100);
    HRESULT result = S_OK;
    const auto begin = std::chrono::steady_clock::now();
    // The result and the buffer are shared with this thread by reference, so they may be looked at
    // only after the join.
    std::thread reading([&] { result = reader_->SyncRead(0, 100, buffer.data()); });
    // Gives the other thread time to get into the slow read before the flush begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    reader_->BeginFlush();
    reading.join();
    // The flush ends only after the read has returned, so it stays in force for as long as the
    // read needs to notice it.
    reader_->EndFlush();
    EXPECT_EQ(result, VFW_E_WRONG_STATE);
    // Shows that the flush ended the read, and not the delay running out.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
}

TEST_F(FileSourceFilterThreadTest, WaitForNextWakesForARequest) {
    IMemAllocator* allocator = Allocator(1, 50);
    IMediaSample* a = Sample(allocator, 10, 50);
    IMediaSample* done = nullptr;
    DWORD_PTR user = 0;
    HRESULT result = E_FAIL;
    std::thread waiting([&] { result = reader_->WaitForNext(INFINITE, &done, &user); });
    // Lets the wait start on an empty queue. Should the thread be late, it finds the request
    // queued and the result is the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(reader_->Request(a, 3), S_OK);
    waiting.join();
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(done, a);
    a->Release();
    Drop(allocator);
}

}  // namespace
