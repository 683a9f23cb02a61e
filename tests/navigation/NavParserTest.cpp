// The navigation parser's pump and notification chain on small fixtures: a
// scripted parse loop over an in-memory source shows how ParseNext reads,
// skips, ends and drops; hand-made events show the forwarding rules.

#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <vector>

#include "navigation/InputStreamReader.h"
#include "navigation/NavParser.h"
#include "parser/containers/ss/SSHdrPacket.h"
#include "parser/elementary/h264/H264HdrSlice.h"
#include "platform/host/MemoryAsyncReader.h"
#include "tests/navigation/support/LoggingReader.h"
#include "tests/navigation/support/NavRecorder.h"

namespace {

using DMX::NavParser;
using DMX::TimeLine;

// A parse loop that keeps back a set number of bytes of each input (or asks
// to skip some past it) and notes every call.
class ScriptedLoop : public SPL::ParserProcessorBase {
public:
    struct Call {
        uint64_t position;
        int32_t size;
        bool discontinuity;
        bool end;
    };
    int32_t keepBack = 0;       // bytes of each input left unprocessed
    bool keepAll = false;       // process nothing
    int64_t skipOnce = 0;       // bytes to skip after the next input
    std::vector<Call> calls;
    int resets = 0;
    int closes = 0;

    bool Process(uint64_t position, const uint8_t*, int32_t size, bool discontinuity, bool) override {
        return Note(position, size, discontinuity, false);
    }
    bool ProcessEndOfInput(uint64_t position, const uint8_t*, int32_t size, bool discontinuity, bool) override {
        return Note(position, size, discontinuity, true);
    }
    void Reset() override { ++resets; }
    void Close() override {
        ++closes;
        callsAtClose = calls.size();
    }
    size_t callsAtClose = 0;  // calls made before the last Close
    int64_t GetProcessedSize() const override { return processed_; }
    int64_t GetSkipSize() const override { return skip_; }
    int64_t GetConsumedEnd() const override { return 0; }

private:
    bool Note(uint64_t position, int32_t size, bool discontinuity, bool end) {
        calls.push_back({position, size, discontinuity, end});
        skip_ = skipOnce;
        skipOnce = 0;
        processed_ = keepAll ? 0 : std::max(0, size - keepBack);
        if (skip_ > 0) processed_ = size;
        return true;
    }
    int64_t processed_ = 0;
    int64_t skip_ = 0;
};

// An in-memory source whose reads can fail.
class FailingReader : public Host::MemoryAsyncReader {
public:
    using MemoryAsyncReader::MemoryAsyncReader;
    HRESULT failure = S_OK;
    int reads = 0;
    HRESULT STDMETHODCALLTYPE SyncRead(LONGLONG position, LONG length, BYTE* buffer) override {
        ++reads;
        if (FAILED(failure)) return failure;
        return MemoryAsyncReader::SyncRead(position, length, buffer);
    }
};

class NavParserPumpTest : public ::testing::Test {
protected:
    void Open(size_t size) {
        bytes_.resize(size);
        std::iota(bytes_.begin(), bytes_.end(), 0);
        reader_ = new FailingReader(bytes_.data(), bytes_.size());
        loop_ = new ScriptedLoop;
        ASSERT_EQ(parser_.Open(DMX::InputStreamReader(reader_), loop_), S_OK);
        parser_.SetBuffered(true);
        parser_.SetPosition(0);
    }
    void TearDown() override {
        parser_.Close();
        if (reader_ != nullptr) reader_->Release();
    }
    // ParseNext until it stops giving S_OK; the last result.
    HRESULT ToEnd() {
        HRESULT hr = S_OK;
        for (int i = 0; i < 1000 && hr == S_OK; ++i) hr = parser_.ParseNext();
        return hr;
    }

    std::vector<uint8_t> bytes_;
    FailingReader* reader_ = nullptr;
    ScriptedLoop* loop_ = nullptr;  // owned by the parser
    NavParser parser_;
};

TEST(NavParserClosedTest, WithoutSourceParseNextFailsAndSetPositionStillResets) {
    NavParser parser;
    NavTest::Recorder recorder(SPL::StreamIdentifier{});
    parser.Subscribe(&recorder);
    EXPECT_EQ(parser.ParseNext(), E_FAIL);
    EXPECT_EQ(parser.GetPosition(), TimeLine::kNone);
    EXPECT_EQ(parser.SetPosition(100), S_OK);
    EXPECT_EQ(recorder.resets, 1);
}

TEST_F(NavParserPumpTest, ReadsAtMost64KiBAndPresentsCarriedBytesAgain) {
    Open(150000);
    loop_->keepBack = 10;
    EXPECT_EQ(parser_.ParseNext(), S_OK);
    EXPECT_EQ(parser_.ParseNext(), S_OK);
    ASSERT_EQ(loop_->calls.size(), 2u);
    EXPECT_EQ(loop_->calls[0].position, 0u);
    EXPECT_EQ(loop_->calls[0].size, 65536);
    // The 10 kept bytes come first in the next input, at their own position.
    EXPECT_EQ(loop_->calls[1].position, 65526u);
    EXPECT_EQ(loop_->calls[1].size, 65546);
    EXPECT_EQ(parser_.GetPosition(), 131072);
    EXPECT_EQ(parser_.GetCarriedBytes(), 10u);
}

// A smaller read size holds for the following reads, kept within 4 KiB
// and 64 KiB; a new open reads 64 KiB again.
TEST_F(NavParserPumpTest, ReadSizeLimitsTheNextReadsWithinItsBounds) {
    Open(150000);
    struct Case {
        uint32_t asked;
        int32_t read;
    };
    int64_t position = 0;
    for (const Case c : {Case{16384, 16384}, Case{100, 4096}, Case{1u << 20, 65536}, Case{5000, 5000}}) {
        parser_.SetReadSize(c.asked);
        EXPECT_EQ(parser_.GetReadSize(), static_cast<uint32_t>(c.read)) << c.asked;
        ASSERT_EQ(parser_.ParseNext(), S_OK);
        ASSERT_FALSE(loop_->calls.empty());
        EXPECT_EQ(loop_->calls.back().position, static_cast<uint64_t>(position)) << c.asked;
        EXPECT_EQ(loop_->calls.back().size, c.read) << c.asked;
        position += c.read;
        EXPECT_EQ(parser_.GetPosition(), position);
    }
    loop_ = new ScriptedLoop;
    ASSERT_EQ(parser_.Open(DMX::InputStreamReader(reader_), loop_), S_OK);
    parser_.SetBuffered(true);
    parser_.SetPosition(0);
    EXPECT_EQ(parser_.GetReadSize(), NavParser::kReadSize);
    ASSERT_EQ(parser_.ParseNext(), S_OK);
    EXPECT_EQ(loop_->calls.back().size, 65536);
}

// With the read cache on, the bytes recent reads hold come from memory and
// only the rest from the source; the loop sees the same bytes at the same
// positions either way, and a failed read moves nothing.
class CopyingLoop : public ScriptedLoop {
public:
    bool Process(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity, bool last) override {
        seen.assign(data, data + size);
        return ScriptedLoop::Process(position, data, size, discontinuity, last);
    }
    std::vector<uint8_t> seen;
};

TEST(NavParserCacheTest, KeptBytesComeFromMemoryAndTheRestFromTheSource) {
    struct Case {
        const char* name;
        bool cache;
        int64_t first;   // the first pass's position (one 16 KiB read)
        int64_t second;  // the second's
        std::vector<std::pair<LONGLONG, LONG>> sourceReads;  // of the second pass
    };
    const std::vector<Case> cases = {
        {"inside the last read", true, 0, 4096, {{16384, 4096}}},
        {"ending inside a kept read", true, 20000, 10000, {{10000, 10000}}},
        {"within a kept read", true, 0, 0, {}},
        {"cache off", false, 0, 4096, {{4096, 16384}}},
    };
    std::vector<uint8_t> bytes(100000);
    std::iota(bytes.begin(), bytes.end(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* reader = new NavTest::LoggingReader(bytes.data(), bytes.size());
        auto* loop = new CopyingLoop;
        NavParser parser;
        ASSERT_EQ(parser.Open(DMX::InputStreamReader(reader), loop), S_OK);
        parser.SetBuffered(true);
        parser.SetReadCache(c.cache);
        parser.SetReadSize(16384);
        for (const int64_t at : {c.first, c.second}) {
            reader->reads.clear();
            parser.SetPosition(at);
            ASSERT_EQ(parser.ParseNext(), S_OK);
            ASSERT_FALSE(loop->calls.empty());
            EXPECT_EQ(loop->calls.back().position, static_cast<uint64_t>(at));
            EXPECT_EQ(loop->calls.back().size, 16384);
            EXPECT_TRUE(std::equal(loop->seen.begin(), loop->seen.end(), bytes.begin() + at));
            EXPECT_EQ(parser.GetPosition(), at + 16384);
        }
        std::vector<std::pair<LONGLONG, LONG>> reads;
        for (const auto& r : reader->reads) reads.emplace_back(r.position, r.length);
        EXPECT_EQ(reads, c.sourceReads);
        parser.Close();
        reader->Release();
    }
}

TEST(NavParserCacheTest, ASourceFailureAfterKeptBytesMovesNothing) {
    std::vector<uint8_t> bytes(100000);
    auto* reader = new NavTest::LoggingReader(bytes.data(), bytes.size());
    auto* loop = new CopyingLoop;
    NavParser parser;
    ASSERT_EQ(parser.Open(DMX::InputStreamReader(reader), loop), S_OK);
    parser.SetBuffered(true);
    parser.SetReadCache(true);
    parser.SetReadSize(16384);
    parser.SetPosition(0);
    ASSERT_EQ(parser.ParseNext(), S_OK);
    parser.SetPosition(8192);
    reader->failFrom = 16384;
    EXPECT_EQ(parser.ParseNext(), E_FAIL);
    EXPECT_EQ(parser.GetPosition(), 8192);
    EXPECT_EQ(loop->calls.size(), 1u);
    // Once the source reads again, the same pass goes on from there.
    reader->failFrom = std::numeric_limits<LONGLONG>::max();
    ASSERT_EQ(parser.ParseNext(), S_OK);
    EXPECT_EQ(loop->calls.back().position, 8192u);
    EXPECT_EQ(loop->calls.back().size, 16384);
    parser.Close();
    reader->Release();
}

// A source whose length is not a multiple of the read size: the bytes kept
// back from the last read reach the end of input once, at their position.
TEST_F(NavParserPumpTest, TheLastKeptBytesEndThePass) {
    Open(70000);
    loop_->keepBack = 7;
    EXPECT_EQ(ToEnd(), S_FALSE);
    ASSERT_EQ(loop_->calls.size(), 3u);
    EXPECT_FALSE(loop_->calls[1].end);
    EXPECT_EQ(loop_->calls[1].size, 70000 - 65529);
    EXPECT_TRUE(loop_->calls[2].end);
    EXPECT_EQ(loop_->calls[2].position, 69993u);
    EXPECT_EQ(loop_->calls[2].size, 7);
    EXPECT_EQ(parser_.ParseNext(), S_FALSE);
    EXPECT_EQ(loop_->calls.size(), 3u);
}

// A source ending exactly at a read boundary: the bytes kept back reach the
// end of input once, then the end stays S_FALSE without another call.
TEST_F(NavParserPumpTest, CarriedBytesAtTheEndReachTheEndOfInputOnce) {
    Open(131072);
    loop_->keepBack = 5;
    EXPECT_EQ(parser_.ParseNext(), S_OK);
    EXPECT_EQ(parser_.ParseNext(), S_OK);
    EXPECT_EQ(parser_.ParseNext(), S_FALSE);
    ASSERT_EQ(loop_->calls.size(), 3u);
    EXPECT_TRUE(loop_->calls[2].end);
    EXPECT_EQ(loop_->calls[2].position, 131067u);
    EXPECT_EQ(loop_->calls[2].size, 5);
    EXPECT_EQ(parser_.ParseNext(), S_FALSE);
    EXPECT_EQ(loop_->calls.size(), 3u);
    // A new pass ends again.
    parser_.SetPosition(131072 - 100);
    EXPECT_EQ(ToEnd(), S_FALSE);
    EXPECT_TRUE(loop_->calls.back().end);
    EXPECT_EQ(loop_->calls.back().position, 131067u);
}

// However a pass ends (a short last read, carried bytes at a read boundary,
// nothing carried, a skip past the end), the loop is closed once, after its
// last input, so the loops its streams run over their payload parse what
// they kept back; another pass is closed again.
struct PassEnd {
    const char* name;
    size_t size;
    int32_t keepBack;
    int64_t skipOnce;
};

class NavParserPassEndTest : public NavParserPumpTest, public ::testing::WithParamInterface<PassEnd> {};

TEST_P(NavParserPassEndTest, TheLoopIsClosedOnceAfterItsLastInput) {
    const PassEnd& c = GetParam();
    Open(c.size);
    loop_->keepBack = c.keepBack;
    loop_->skipOnce = c.skipOnce;
    EXPECT_EQ(ToEnd(), S_FALSE);
    EXPECT_EQ(loop_->closes, 1);
    EXPECT_EQ(loop_->callsAtClose, loop_->calls.size());
    EXPECT_EQ(parser_.ParseNext(), S_FALSE);
    EXPECT_EQ(loop_->closes, 1) << "the end stays the end";
    parser_.SetPosition(0);
    EXPECT_EQ(ToEnd(), S_FALSE);
    EXPECT_EQ(loop_->closes, 2);
    EXPECT_EQ(loop_->callsAtClose, loop_->calls.size());
}

INSTANTIATE_TEST_SUITE_P(Ends, NavParserPassEndTest,
                         ::testing::Values(PassEnd{"ShortLastRead", 70000, 7, 0},
                                           PassEnd{"CarriedAtBoundary", 131072, 5, 0},
                                           PassEnd{"NothingCarried", 131072, 0, 0},
                                           PassEnd{"SkipPastTheEnd", 100000, 0, 500000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A skip that reaches past the end leaves the reader beyond the source:
// that is the end of the data, with nothing read.
TEST_F(NavParserPumpTest, ASkipPastTheEndIsTheEndOfData) {
    Open(100000);
    loop_->skipOnce = 500000;
    EXPECT_EQ(parser_.ParseNext(), S_OK);
    EXPECT_EQ(parser_.GetPosition(), 65536 + 500000);
    const int reads = reader_->reads;
    EXPECT_EQ(parser_.ParseNext(), S_FALSE);
    EXPECT_EQ(reader_->reads, reads);
    EXPECT_EQ(loop_->calls.size(), 1u);
}

// A loop that never lets go of its bytes: once the buffer cannot keep
// 128 KiB free, the oldest 64 KiB go and the next input is a discontinuity.
TEST_F(NavParserPumpTest, DroppingUnreadBytesIsADiscontinuity) {
    Open(2 * 1024 * 1024);
    loop_->keepAll = true;
    int drops = 0;
    for (int i = 0; i < 24; ++i) {
        ASSERT_EQ(parser_.ParseNext(), S_OK);
        const ScriptedLoop::Call& call = loop_->calls.back();
        // Every input ends at the reader's position.
        EXPECT_EQ(call.position + static_cast<uint64_t>(call.size), static_cast<uint64_t>(parser_.GetPosition()));
        if (call.discontinuity) {
            ++drops;
            // The oldest 64 KiB went: the input starts 64 KiB later than before.
            EXPECT_EQ(call.position, loop_->calls[loop_->calls.size() - 2].position + 65536);
        }
    }
    EXPECT_GT(drops, 0);
    EXPECT_FALSE(loop_->calls[0].discontinuity);
    EXPECT_LE(parser_.GetCarriedBytes(), NavParser::kBufferSize - NavParser::kMinimumFree);
}

TEST_F(NavParserPumpTest, AReadFailureIsReturnedAsItCame) {
    Open(100000);
    reader_->failure = E_ABORT;
    EXPECT_EQ(parser_.ParseNext(), E_ABORT);
    EXPECT_TRUE(loop_->calls.empty());
}

TEST_F(NavParserPumpTest, SetPositionResetsTheLoopAndForgetsTheCarriedBytes) {
    Open(200000);
    loop_->keepBack = 100;
    parser_.ParseNext();
    const int resets = loop_->resets;
    parser_.SetPosition(1000);
    EXPECT_EQ(loop_->resets, resets + 1);
    EXPECT_EQ(parser_.GetCarriedBytes(), 0u);
    parser_.ParseNext();
    EXPECT_EQ(loop_->calls.back().position, 1000u);
    EXPECT_EQ(loop_->calls.back().size, 65536);
    parser_.SetBuffered(false);
    EXPECT_EQ(loop_->closes, 1);
}

TEST(NavParserPacketStateTest, The201stPacketTrimsToTheNewest100) {
    DMX::NavParserPacketState state;
    for (int i = 0; i < 200; ++i) state.AddTSPacket(i * 188);
    EXPECT_EQ(state.GetTSPackets().size(), 200u);
    state.AddTSPacket(200 * 188);
    ASSERT_EQ(state.GetTSPackets().size(), 100u);
    EXPECT_EQ(state.GetTSPackets().front(), 101 * 188);
    int64_t start = 0;
    EXPECT_FALSE(state.FindTSPacket(50, &start));
    EXPECT_EQ(start, 50);
    EXPECT_TRUE(state.FindTSPacket(150 * 188 + 20, &start));
    EXPECT_EQ(start, 150 * 188);
}

TEST(NavParserPacketStateTest, APacketTimeIsHandedOutOnce) {
    DMX::NavParserPacketState state;
    state.AddPESPacket(1000, 5);
    int64_t time = 0;
    EXPECT_EQ(state.FindPESPacketWithTime(999, &time), 999);
    EXPECT_EQ(time, TimeLine::kNone);
    EXPECT_EQ(state.FindPESPacketWithTime(1200, &time), 1000);
    EXPECT_EQ(time, 5);
    EXPECT_EQ(state.FindPESPacketWithTime(1300, &time), 1000);
    EXPECT_EQ(time, TimeLine::kNone);
    EXPECT_EQ(state.FindPESPacket(1300), 1000);
}

TEST(NavParserSubscriberTest, SubscribingTwiceKeepsOneEntryAndUnknownUnsubscribeChangesNothing) {
    DMX::NavParserSubscriber subscriber;
    NavTest::Recorder a(SPL::StreamIdentifier{}), b(SPL::StreamIdentifier{});
    subscriber.Subscribe(&a);
    subscriber.Subscribe(&a);
    subscriber.Unsubscribe(&b);
    ASSERT_EQ(subscriber.GetSubscribers().size(), 1u);
    subscriber.Subscribe(&b);
    subscriber.Unsubscribe(&a);
    ASSERT_EQ(subscriber.GetSubscribers().size(), 1u);
    EXPECT_EQ(subscriber.GetSubscribers().front(), &b);
}

// System-stream packet times, and two slices of one packet: only the first
// gets the packet's time; a stream without packets gives each header its
// own position.
TEST(NavParserSubscriberTest, TimesGoToTheFirstTimedHeaderOfAPacket) {
    DMX::NavParserSubscriber subscriber;
    SPL::StreamIdentifier video;
    video.Set(0, 0xE0, 0, 0, 0);
    SPL::StreamIdentifier other;
    other.Set(0, 0xC0, 0, 0, 0);
    NavTest::Recorder recorder(video), audio(other);
    subscriber.Subscribe(&recorder);
    subscriber.Subscribe(&audio);

    SPL_H264::H264HdrSlice slice;
    subscriber.OnH264Slice(40, &slice, video);
    // MPEG-1 packets without and with a PTS of 90000.
    const uint64_t pts = 90000;
    const uint8_t untimed[] = {0, 0, 1, 0xE0, 0, 8, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t timed[] = {0, 0, 1, 0xE0, 0, 8, static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E)),
                             static_cast<uint8_t>(pts >> 22), static_cast<uint8_t>(((pts >> 14) & 0xFE) | 1),
                             static_cast<uint8_t>(pts >> 7), static_cast<uint8_t>(((pts << 1) & 0xFE) | 1),
                             0xFF, 0xFF, 0xFF};
    SPL_SS::SSHdrPacket packet;
    ASSERT_TRUE(packet.Parse(untimed, sizeof untimed));
    subscriber.OnSSPacket(100, &packet, video);
    ASSERT_TRUE(packet.Parse(timed, sizeof timed));
    ASSERT_TRUE(packet.HasPTS());
    subscriber.OnSSPacket(200, &packet, video);
    subscriber.OnH264Slice(220, &slice, video);
    subscriber.OnH264Slice(260, &slice, video);
    ASSERT_EQ(recorder.packets.size(), 2u);
    EXPECT_EQ(recorder.packets[0].time, TimeLine::kNone);
    EXPECT_EQ(recorder.packets[1].time, 10000000);
    ASSERT_EQ(recorder.units.size(), 3u);
    EXPECT_EQ(recorder.units[0], (NavTest::Recorder::Unit{40, 40, TimeLine::kNone}));
    EXPECT_EQ(recorder.units[1], (NavTest::Recorder::Unit{220, 200, 10000000}));
    EXPECT_EQ(recorder.units[2], (NavTest::Recorder::Unit{260, 200, TimeLine::kNone}));
    EXPECT_TRUE(audio.packets.empty());
    // A new pass forgets the packets.
    subscriber.Reset();
    subscriber.OnH264Slice(300, &slice, video);
    EXPECT_EQ(recorder.units.back(), (NavTest::Recorder::Unit{300, 300, TimeLine::kNone}));
    EXPECT_EQ(recorder.resets, 1);
}

}  // namespace
