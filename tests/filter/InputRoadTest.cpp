// The input road in the host graph: the host's file source, the input pin's
// pull thread and the receive path bring every byte of a source to the
// parse stage once, in order, at its stream position, through faults,
// seeks, stops and a growing file.

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

#include "tests/filter/InputRoadSupport.h"
#include "tests/support/TestData.h"

namespace FilterTest {
namespace {

using Host::ReadFault;
using Mode = RecordingStage::Mode;

// Milliseconds. It is an upper bound for a hung run, not a time the tests normally spend.
constexpr int kWait = 30000;
// The largest time value, passed as the stop of a seek when the pass should run to the end of the
// file.
constexpr REFERENCE_TIME kNoStop = std::numeric_limits<REFERENCE_TIME>::max();

class InputRoadTest : public InputRoadFixture {};

// The count is the wanted number of bytes divided by the buffer size of 65,536, rounded down, and
// the larger of the two demands wins. 4,194,304 bytes give 64 buffers. 200,000,000 bits are
// 25,000,000 bytes a second, capped at 10,000,000; two seconds of that are 20,000,000 bytes, or
// 305 buffers.
TEST(InputBufferCount, FromInitDataLengthAndBitRate) {
    struct Case {
        uint32_t initDataLength;
        uint32_t bitRate;
        LONG count;
    };
    const Case cases[] = {
        {4194304, 0, 64},
        {4194304, 200000000, 305},  // two seconds, at most 10,000,000 bytes a second
        {0x100000, 0, 16},
        {0, 0, 16},                 // never fewer than 16
        {0xFFFFFFFF, 0, 1024},      // nor more than 1,024
        {0, 0xFFFFFFFF, 305},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DMX::DemuxerFilter::InputBufferCount(c.initDataLength, c.bitRate), c.count)
            << c.initDataLength << " " << c.bitRate;
    }
}

TEST_F(InputRoadTest, ConnectionSizesTheAllocatorItOffered) {
    // The last argument is the init data length: 4,194,304 / 65,536 gives the 64 buffers expected
    // below, instead of the 16 that Build's default would give.
    Build(TestFiles::PatternBytes(1000), Mode::All, 512, 4194304);
    ASSERT_EQ(Connect(), S_OK);
    DMX::CSequentialAllocator* allocator = impl_->InputPin()->SequentialAllocator();
    ASSERT_NE(allocator, nullptr);
    // The pull side must hold the very allocator object the pin offered, not merely one with equal
    // properties, since the receive path parses in its buffers.
    EXPECT_EQ(impl_->InputPin()->PullReader().GetAllocator(), static_cast<IMemAllocator*>(allocator));
    ALLOCATOR_PROPERTIES properties{};
    ASSERT_EQ(allocator->GetProperties(&properties), S_OK);
    EXPECT_EQ(properties.cBuffers, 64);
    EXPECT_EQ(properties.cbBuffer, 65536);
    EXPECT_EQ(properties.cbAlign, 512);  // the source's alignment
    EXPECT_EQ(properties.cbPrefix, 0);
    ASSERT_NE(impl_->SourceReader(), nullptr);
    EXPECT_EQ(impl_->SourceReader()->GetTotalLength(), 1000);
    EXPECT_EQ(impl_->InputPin()->GetTotalLength(), 1000);
    EXPECT_EQ(impl_->InputPin()->GetAvailableLength(), 1000);
}

TEST_F(InputRoadTest, DisconnectLetsGoOfReaderAndAllocator) {
    Build(TestFiles::PatternBytes(1000));
    ASSERT_EQ(Connect(), S_OK);
    // Goes through the graph rather than the pin itself. Afterwards the pointers are null and the
    // length reads 0, so nothing of the old source can still be asked for.
    ASSERT_EQ(graph_->Disconnect(impl_->InputPin()), S_OK);
    EXPECT_EQ(impl_->InputPin()->SequentialAllocator(), nullptr);
    EXPECT_EQ(impl_->InputPin()->Reader(), nullptr);
    EXPECT_EQ(impl_->SourceReader(), nullptr);
    EXPECT_EQ(impl_->InputPin()->GetTotalLength(), 0);
}

struct RoadCase {
    const char* name;
    const char* file;  // under tests/data; null: generated
    size_t generatedSize;
    Mode mode;
    LONG alignment;
};

class InputRoadStreamTest : public InputRoadTest, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(InputRoadStreamTest, EveryByteReachesTheStageOnceInOrder) {
    const RoadCase& c = GetParam();
    // Generated patterns cover sizes the sample files lack: 8 MiB spans many more bytes than the
    // 16 buffers hold, so buffers must be reused, and 100 bytes do not even fill one.
    Build(c.file != nullptr ? TestData::ReadFile(c.file) : TestFiles::PatternBytes(c.generatedSize), c.mode,
          c.alignment);
    // An empty source would let the comparison at the end succeed without testing anything.
    ASSERT_FALSE(bytes_.empty());
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(graph_->Run(), S_OK);
    ASSERT_TRUE(stage_->WaitForEnds(1, kWait));
    // Leaves time for a wrong second end of stream to arrive before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(graph_->Stop(), S_OK);
    EXPECT_EQ(stage_->Faults(), "");
    EXPECT_EQ(stage_->Ends(), 1);
    const auto passes = stage_->Passes();
    ASSERT_EQ(passes.size(), 1u);
    ExpectWholePass(passes[0]);
    // Starts at -1 so that a call that fills in nothing cannot pass. Build's default init data
    // length of 0x100000 gives 16 buffers, and each must be free again once the graph has stopped.
    LONG free = -1;
    impl_->InputPin()->SequentialAllocator()->GetFreeCount(&free);
    EXPECT_EQ(free, 16) << "every buffer back after the stop";
}

// Crosses six sources with three stage modes and three alignments, 54 cases in all. It takes two
// rounds of the same loops because the cases point into the strings of the names vector: growing
// that vector can move its strings, so the names are all made before the first pointer is taken.
std::vector<RoadCase> RoadCases() {
    struct Source {
        const char* label;
        const char* file;
        size_t size;
    };
    const Source sources[] = {
        {"Ts", "h264_aac.ts", 0},          {"M2ts", "h264_ac3.m2ts", 0},     {"Vob", "mpeg2_ac3_lpcm.vob", 0},
        {"M2v", "mpeg2.m2v", 0},           {"EightMiB", nullptr, 8u << 20}, {"HundredBytes", nullptr, 100},
    };
    const std::pair<const char*, Mode> modes[] = {
        {"All", Mode::All}, {"AllBut187", Mode::AllBut187}, {"Packets", Mode::Packets}};
    const LONG alignments[] = {1, 512, 4096};
    // Static because the cases keep only character pointers and are used long after this function
    // has returned.
    static std::vector<std::string> names;
    std::vector<RoadCase> cases;
    for (const Source& source : sources) {
        for (const auto& [modeName, mode] : modes) {
            for (LONG alignment : alignments) {
                names.push_back(std::string(source.label) + modeName + "Align" + std::to_string(alignment));
            }
        }
    }
    // Pairs each case with its name by position, so both sets of loops must run in the same order.
    size_t n = 0;
    for (const Source& source : sources) {
        for (const auto& [modeName, mode] : modes) {
            for (LONG alignment : alignments) {
                cases.push_back(RoadCase{names[n++].c_str(), source.file, source.size, mode, alignment});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Streams, InputRoadStreamTest, ::testing::ValuesIn(RoadCases()),
                         [](const ::testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

// The start is a byte position. Where it is not a multiple of the alignment, the read begins
// earlier and the bytes in between must be skipped: 12345 with alignment 512 is read from 12288,
// so 57 bytes are dropped.
struct SeekCase {
    const char* name;
    LONG alignment;
    int64_t start;
    bool shortFirstRead;  // the first read delivers only 100 bytes
};

class InputRoadSeekTest : public InputRoadTest, public ::testing::WithParamInterface<SeekCase> {};

// A pass from an unaligned start parses from exactly that byte: the bytes
// read before it (the read is aligned down) are skipped, however long the
// first buffer waits for more, and never parsed later.
TEST_P(InputRoadSeekTest, StartsAtExactlyItsByte) {
    const SeekCase& c = GetParam();
    Build(TestFiles::PatternBytes(300000), Mode::AllBut187, c.alignment);
    // The fault must sit where the first read begins, which is the start aligned down. For 10000
    // with alignment 4096 that is 8192; a read of 100 bytes stops at 8292, still short of the
    // start.
    if (c.shortFirstRead) source_->AddFault(ReadFault::Short(c.start - c.start % c.alignment, 100, 1));
    ASSERT_EQ(Connect(), S_OK);
    // Seek takes byte positions scaled by UNITS, as the pull reader's sample times are. Here the
    // graph is not running yet, so the position applies to the pass that Run begins.
    ASSERT_EQ(impl_->InputPin()->Seek(c.start * UNITS, kNoStop, false), S_OK);
    ASSERT_EQ(graph_->Run(), S_OK);
    ASSERT_TRUE(stage_->WaitForEnds(1, kWait));
    graph_->Stop();
    EXPECT_EQ(stage_->Faults(), "");
    const auto passes = stage_->Passes();
    ASSERT_EQ(passes.size(), 1u);
    // A pass is still recorded, with its end but without bytes, because the skipped ones must not
    // reach the stage.
    if (c.shortFirstRead) {
        EXPECT_TRUE(passes[0].bytes.empty()) << "the short read ends the pass before the start: nothing to parse";
    } else {
        ExpectWholePass(passes[0], c.start);
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, InputRoadSeekTest,
                         ::testing::Values(SeekCase{"Align512", 512, 12345, false},
                                           SeekCase{"Align4096", 4096, 12345, false},
                                           // 100 bytes after the skip: the first buffer waits.
                                           SeekCase{"SkipOwedWhileTheFirstBufferWaits", 65536, 65436, false},
                                           SeekCase{"ShortFirstBufferBeforeTheStart", 4096, 10000, true}),
                         [](const ::testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

TEST_F(InputRoadTest, RangeStopEndsThePass) {
    Build(TestFiles::PatternBytes(500000), Mode::All, 512);
    ASSERT_EQ(Connect(), S_OK);
    // Neither end is a multiple of 512. The stop of 200000 is rounded up to 391 * 512 = 200192,
    // while the start stays exact, hence 200192 - 1000 bytes in the pass.
    ASSERT_EQ(impl_->InputPin()->Seek(1000 * UNITS, 200000 * UNITS, false), S_OK);
    ASSERT_EQ(graph_->Run(), S_OK);
    ASSERT_TRUE(stage_->WaitForEnds(1, kWait));
    graph_->Stop();
    const auto passes = stage_->Passes();
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].start, 1000);
    EXPECT_EQ(passes[0].bytes.size(), 200192u - 1000u) << "read up to the stop rounded up to the alignment";
    EXPECT_TRUE(std::equal(passes[0].bytes.begin(), passes[0].bytes.end(), bytes_.begin() + 1000));
}

TEST_F(InputRoadTest, StopMidFileAndRunAgainReadsAFreshPass) {
    Build(TestFiles::PatternBytes(4u << 20), Mode::AllBut187);
    // Slows the reads so that the stop below lands while the file is still being read; at full
    // speed the 4 MiB could be finished first.
    source_->AddFault(ReadFault::Slow(10));
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(graph_->Run(), S_OK);
    ASSERT_TRUE(stage_->WaitForBytes(1 << 20, kWait));
    ASSERT_EQ(graph_->Stop(), S_OK);
    EXPECT_EQ(stage_->Ends(), 0) << "a stop sends no end of stream";
    source_->ClearFaults();
    ASSERT_EQ(graph_->Run(), S_OK);
    ASSERT_TRUE(stage_->WaitForEnds(1, kWait));
    graph_->Stop();
    EXPECT_EQ(stage_->Faults(), "");
    const auto passes = stage_->Passes();
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_FALSE(passes[0].ended);
    // How far the first pass came depends on timing, so only its contents are checked: they must
    // be a prefix of the file.
    EXPECT_TRUE(std::equal(passes[0].bytes.begin(), passes[0].bytes.end(), bytes_.begin()));
    // The second run starts over from byte 0 instead of going on where the stop cut the first.
    ExpectWholePass(passes[1]);
    EXPECT_EQ(stage_->Ends(), 1);
}

TEST_F(InputRoadTest, GrowingFileDeliversEveryByteAndEndsOnceComplete) {
    Build(TestFiles::PatternBytes(1u << 20), Mode::Packets);
    source_->SetGrowing(true);
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(graph_->Run(), S_OK);
    // Keeps the expected contents apart from bytes_ while the file grows; bytes_ takes them over
    // before the final comparison.
    std::vector<uint8_t> all = bytes_;
    for (int i = 0; i < 40; ++i) {
        // The second argument differs in each round, so the pieces are not copies of one another
        // and a lost or swapped piece shows up in the comparison.
        const std::vector<uint8_t> more = TestFiles::PatternBytes(77777, 100 + static_cast<uint32_t>(i));
        file_->Append(more);
        all.insert(all.end(), more.begin(), more.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Allows for one buffer of 65,536 bytes that has not reached the stage yet, since the tail may
    // be delivered only when the source is complete.
    ASSERT_TRUE(stage_->WaitForBytes(static_cast<int64_t>(all.size()) - 65536, kWait));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(stage_->Ends(), 0) << "no end while the file grows";
    bytes_ = all;
    // From here on the end of the file is final. The pass may now deliver its tail and send the
    // one end of stream.
    source_->SetGrowing(false);
    ASSERT_TRUE(stage_->WaitForEnds(1, kWait));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    graph_->Stop();
    EXPECT_EQ(stage_->Faults(), "");
    EXPECT_EQ(stage_->Ends(), 1);
    const auto passes = stage_->Passes();
    ASSERT_EQ(passes.size(), 1u);
    ExpectWholePass(passes[0]);
}

TEST_F(InputRoadTest, NoOutputPinWantingDataEndsWithoutReading) {
    Build(TestFiles::PatternBytes(100000));
    // Must be set before Run. The pull thread then has nobody to read for, yet still has to send
    // the end of stream so that playback can finish.
    impl_->OutputPins()->SetKeepReading(false);
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(graph_->Run(), S_OK);
    ASSERT_TRUE(stage_->WaitForEnds(1, kWait));
    graph_->Stop();
    EXPECT_EQ(source_->GetCounters().alignedReads, 0);
    EXPECT_EQ(stage_->Consumed(), 0);
}

// Delivered counts from byte 0. The failing read at 3 MiB adds nothing, so 3,145,728 bytes arrive;
// the short read there still yields its 1000 bytes, which makes 3,146,728.
struct FaultCase {
    const char* name;
    ReadFault fault;
    size_t delivered;  // bytes that reach the stage before the end
};

class InputRoadFaultTest : public InputRoadTest, public ::testing::WithParamInterface<FaultCase> {};

// A read that fails or comes short mid-file ends the pass with end of
// stream after the bytes read: no hang, no abort.
TEST_P(InputRoadFaultTest, EndsAfterTheBytesRead) {
    const FaultCase& c = GetParam();
    Build(TestFiles::PatternBytes(4u << 20), Mode::AllBut187);
    source_->AddFault(c.fault);
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(graph_->Run(), S_OK);
    ASSERT_TRUE(stage_->WaitForEnds(1, kWait));
    // Time for a wrong second end to show before the count is taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    graph_->Stop();
    EXPECT_EQ(stage_->Faults(), "");
    EXPECT_EQ(stage_->Ends(), 1);
    const auto passes = stage_->Passes();
    ASSERT_EQ(passes.size(), 1u);
    ASSERT_EQ(passes[0].bytes.size(), c.delivered);
    EXPECT_TRUE(std::equal(passes[0].bytes.begin(), passes[0].bytes.end(), bytes_.begin()));
    EXPECT_EQ(WaitForAbort(0), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Faults, InputRoadFaultTest,
                         ::testing::Values(FaultCase{"Error", ReadFault::Fail(3u << 20, E_FAIL, 1), 3u << 20},
                                           FaultCase{"ShortRead", ReadFault::Short(3u << 20, 1000, 1),
                                                     (3u << 20) + 1000}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(InputRoadTest, SeekDuringASlowReadRestartsCleanly) {
    Build(TestFiles::PatternBytes(4u << 20), Mode::All, 512);
    // One read, at 2 MiB, is held up for far longer than the 10 seconds the seek is allowed below.
    // The test can therefore pass only if the flush interrupts that read instead of waiting for
    // it.
    source_->AddFault(ReadFault::Slow(20000, 2u << 20, 1));
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(graph_->Run(), S_OK);
    // Everything before the slow read, less one buffer, has arrived once this returns, so the pull
    // thread is at or close to the slow read.
    ASSERT_TRUE(stage_->WaitForBytes((2 << 20) - 65536, kWait));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // into the slow read
    const auto before = std::chrono::steady_clock::now();
    // This seek comes while the graph runs, with the last argument true, unlike the seeks made
    // before Run. The target is not a multiple of 512, so the restart must also skip: 100001 is
    // read from 99840, and 161 bytes are dropped.
    ASSERT_EQ(impl_->InputPin()->Seek(100001 * UNITS, kNoStop, true), S_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10)) << "the flush cut the read";
    ASSERT_TRUE(stage_->WaitForEnds(1, kWait));
    graph_->Stop();
    EXPECT_EQ(stage_->Faults(), "");
    EXPECT_EQ(stage_->Ends(), 1);
    const auto passes = stage_->Passes();
    ASSERT_EQ(passes.size(), 2u);
    // The flush cuts the first pass without an end; the only end of stream belongs to the pass
    // after the seek.
    EXPECT_FALSE(passes[0].ended);
    ExpectWholePass(passes[1], 100001);
}

TEST_F(InputRoadTest, StopDuringASlowReadSendsNoEndOfStream) {
    Build(TestFiles::PatternBytes(1u << 20));
    // Position 500000 lies in the eighth buffer, which starts at 458752. The seven buffers before
    // it satisfy the wait for 400000 bytes, so the stop falls into the slow read.
    source_->AddFault(ReadFault::Slow(20000, 500000, 1));
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(graph_->Run(), S_OK);
    ASSERT_TRUE(stage_->WaitForBytes(400000, kWait));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(graph_->Stop(), S_OK);
    // Stop has to break off the pending read; waiting for it to finish would take longer than this
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(stage_->Ends(), 0);
    EXPECT_EQ(WaitForAbort(0), S_OK);
}

TEST_F(InputRoadTest, FailingStageAbortsPlayback) {
    Build(TestFiles::PatternBytes(2u << 20));
    // Fails halfway through the 2 MiB, so the error arises while data is still flowing and not at
    // the end of the file.
    stage_->FailAfter(1 << 20);
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(graph_->Run(), S_OK);
    EXPECT_EQ(WaitForAbort(kWait), E_FAIL);
    graph_->Stop();
    // The abort event replaces the end of stream: a pass broken off by a parse error must not look
    // like a completed one.
    EXPECT_EQ(stage_->Ends(), 0);
}

}  // namespace
}  // namespace FilterTest
