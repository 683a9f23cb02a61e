// The input road's threads: the pull thread against stops, seeks in a loop
// (flush storms) and samples that other threads hold and release while the
// pull thread and the wrap wait for them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <limits>
#include <random>
#include <thread>

#include "tests/filter/InputRoadSupport.h"

namespace FilterTest {
namespace {

using Mode = RecordingStage::Mode;

constexpr int kWait = 60000;
constexpr REFERENCE_TIME kNoStop = std::numeric_limits<REFERENCE_TIME>::max();

class InputRoadThreadTest : public InputRoadFixture {};

TEST_F(InputRoadThreadTest, StopWhilePulling) {
    Build(TestFiles::PatternBytes(6u << 20), Mode::AllBut187);
    source_->AddFault(Host::ReadFault::Slow(1));
    ASSERT_EQ(Connect(), S_OK);
    std::mt19937 random(5);
    for (int round = 0; round < 15; ++round) {
        ASSERT_EQ(graph_->Run(), S_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
        ASSERT_EQ(graph_->Stop(), S_OK);
        LONG free = -1;
        impl_->InputPin()->SequentialAllocator()->GetFreeCount(&free);
        EXPECT_EQ(free, 16);
    }
    source_->ClearFaults();
    ASSERT_EQ(graph_->Run(), S_OK);
    ASSERT_TRUE(stage_->WaitForEnds(1, kWait));
    graph_->Stop();
    EXPECT_EQ(stage_->Faults(), "");
    const auto passes = stage_->Passes();
    ASSERT_FALSE(passes.empty());
    ExpectWholePass(passes.back());
}

TEST_F(InputRoadThreadTest, FlushStormOfSeeks) {
    Build(TestFiles::PatternBytes(3u << 20), Mode::Packets, 512);
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(graph_->Run(), S_OK);
    std::mt19937 random(9);
    std::atomic<bool> done{false};
    // Another application thread asks for the lengths meanwhile.
    std::thread asker([&] {
        while (!done) {
            EXPECT_EQ(impl_->InputPin()->GetTotalLength(), static_cast<int64_t>(bytes_.size()));
            std::this_thread::yield();
        }
    });
    int64_t last = 0;
    for (int round = 0; round < 40; ++round) {
        last = static_cast<int64_t>(random() % bytes_.size());
        ASSERT_EQ(impl_->InputPin()->Seek(last * UNITS, kNoStop, true), S_OK);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    }
    done = true;
    asker.join();
    ASSERT_TRUE(stage_->WaitForEnds(1, kWait));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    graph_->Stop();
    EXPECT_EQ(stage_->Faults(), "");
    const auto passes = stage_->Passes();
    ASSERT_FALSE(passes.empty());
    ExpectWholePass(passes.back(), last);
}

// A flush someone else starts on the input pin (as a graph flushes a
// filter) drops the buffers refused meanwhile; the pass goes on after it,
// from a discontinuity, and still ends with an end of input.
TEST_F(InputRoadThreadTest, OutsideFlushesDoNotEndThePass) {
    Build(TestFiles::PatternBytes(3u << 20), Mode::Packets, 512);
    source_->AddFault(Host::ReadFault::Slow(1));
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(graph_->Run(), S_OK);
    DMX::DemuxerPinInput* input = impl_->InputPin();
    for (int round = 0; round < 8; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ASSERT_EQ(input->BeginFlush(), S_OK);
        // Long enough for the pull thread to offer buffers during the flush.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(input->EndFlush(), S_OK);
    }
    ASSERT_TRUE(stage_->WaitForEnds(1, kWait));
    graph_->Stop();
    EXPECT_EQ(stage_->Faults(), "");
    EXPECT_EQ(WaitForAbort(1), S_OK);
    const auto passes = stage_->Passes();
    ASSERT_GT(passes.size(), 1u);  // the flushes dropped buffers
    ExpectWholePass(passes.back(), passes.back().start);
}

// A stage that keeps a reference on the buffer of every byte it consumed
// and hands it to another thread, as delivered samples are held
// downstream: the pull thread waits for its buffer in turn, the wrap for
// the buffers in front of the tail.
class HoldingStage : public RecordingStage {
public:
    explicit HoldingStage(DMX::DemuxerFilter* filter) : RecordingStage(Mode::AllBut187), filter_(filter) {
        releaser_ = std::thread([this] { Release(); });
    }
    ~HoldingStage() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        releaser_.join();
    }
    HRESULT Parse(int64_t position, BYTE* data, int64_t* count, bool discontinuity) override {
        const HRESULT hr = RecordingStage::Parse(position, data, count, discontinuity);
        if (*count > 0) {
            CMediaSample* sample = filter_->InputPin()->SequentialAllocator()->SampleAt(data);
            sample->AddRef();
            std::lock_guard<std::mutex> lock(mutex_);
            held_.push_back(sample);
            changed_.notify_all();
        }
        return hr;
    }

private:
    void Release() {
        std::mt19937 random(3);
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopping_ || !held_.empty(); });
            if (held_.empty()) return;
            CMediaSample* sample = held_.front();
            held_.pop_front();
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
            sample->Release();
            lock.lock();
        }
    }

    DMX::DemuxerFilter* const filter_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<CMediaSample*> held_;
    bool stopping_ = false;
    std::thread releaser_;
};

TEST_F(InputRoadThreadTest, SamplesHeldAndReleasedOnAnotherThread) {
    Build(TestFiles::PatternBytes(5u << 20), Mode::AllBut187);
    auto holding = std::make_unique<HoldingStage>(impl_);
    impl_->SetParseStage(holding.get());
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(graph_->Run(), S_OK);
    ASSERT_TRUE(holding->WaitForEnds(1, kWait));
    graph_->Stop();
    impl_->SetParseStage(stage_.get());
    holding.reset();  // releases what it still holds
    LONG free = -1;
    impl_->InputPin()->SequentialAllocator()->GetFreeCount(&free);
    EXPECT_EQ(free, 16);
}

TEST_F(InputRoadThreadTest, SamplesHeldWhileStopping) {
    Build(TestFiles::PatternBytes(5u << 20), Mode::AllBut187);
    auto holding = std::make_unique<HoldingStage>(impl_);
    impl_->SetParseStage(holding.get());
    ASSERT_EQ(Connect(), S_OK);
    for (int round = 0; round < 8; ++round) {
        ASSERT_EQ(graph_->Run(), S_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * round));
        ASSERT_EQ(graph_->Stop(), S_OK);
    }
    impl_->SetParseStage(stage_.get());
    holding.reset();
    LONG free = -1;
    impl_->InputPin()->SequentialAllocator()->GetFreeCount(&free);
    EXPECT_EQ(free, 16);
}

}  // namespace
}  // namespace FilterTest
