// The data road under concurrent state changes, seeks and a blocking sink.

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/filter/DeliveryGraphSupport.h"

namespace {

using namespace DeliveryGraph;

class DeliveryGraphThreadTest : public DeliveryGraphTest {
protected:
    // Every pin's last event is an end of stream that came after its last flush.
    bool WaitForEndAfterLastFlush(DWORD milliseconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < until) {
            bool all = true;
            for (int i = 0; i < kPins && all; ++i) {
                const Host::PinRecord record = sink_->Record(i);
                all = !record.events.empty() && record.events.back().kind == Host::PinEvent::Kind::EndOfStream;
            }
            if (all) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Restarts from a byte position to the file's end; Seek wants both multiplied by 10000000, so
    // 12345 becomes 123450000000.
    HRESULT Restart(int64_t position) {
        return impl_->InputPin()->Seek(position * 10000000, static_cast<int64_t>(file_.size()) * 10000000, true);
    }
    // Stop, then Run replays the current range (from start) to its end.
    void PlayAgain(int64_t start) {
        ASSERT_EQ(graph_->Stop(), S_OK);
        sink_->ClearRecords();
        ASSERT_EQ(graph_->Run(), S_OK);
        ASSERT_TRUE(WaitForEndAfterLastFlush(30000));
        ExpectPass(start, false, false);
        for (int i = 0; i < kPins; ++i) {
            EXPECT_EQ(sink_->Record(i).endOfStreams, 1);
        }
    }
};

TEST_F(DeliveryGraphThreadTest, StopDuringDelivery) {
    Build();
    for (int round = 0; round < 6; ++round) {
        ASSERT_EQ(graph_->Run(), S_OK);
        // Sleeps of 0, 3, 6, 9, 12 and 15 ms let Stop meet the delivery at different points.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * round));
        ASSERT_EQ(graph_->Stop(), S_OK);
        for (DMX::DemuxerPinOutput* pin : pins_) {
            EXPECT_FALSE(pin->HasQueue());
        }
    }
    PlayAgain(0);
}

TEST_F(DeliveryGraphThreadTest, FiftySeeksInARow) {
    Build();
    ASSERT_EQ(graph_->Run(), S_OK);
    int64_t last = 0;
    for (int i = 0; i < 50; ++i) {
        // The modulus leaves at least 1000 bytes to play after each position. The last seek, 49 *
        // 777767 = 38110583, comes to 370847.
        last = (static_cast<int64_t>(i) * 777767) % static_cast<int64_t>(file_.size() - 1000);
        ASSERT_EQ(Restart(last), S_OK);
    }
    ASSERT_TRUE(WaitForEndAfterLastFlush(30000));
    ExpectPass(last, false, true);
    for (int i = 0; i < kPins; ++i) {
        // Each seek must flush each pin exactly once, even when the next seek follows at once.
        EXPECT_EQ(sink_->Record(i).flushes, 50);
    }
}

TEST_F(DeliveryGraphThreadTest, SeeksRacingStopAndPause) {
    Build();
    ASSERT_EQ(graph_->Run(), S_OK);
    std::atomic<bool> done{false};
    std::thread seeker([&] {
        for (int i = 0; i < 40 && !done; ++i) {
            // The result is not checked, because the seek may meet the graph in any state.
            Restart((static_cast<int64_t>(i) * 524309) % static_cast<int64_t>(file_.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int round = 0; round < 8; ++round) {
        graph_->Pause();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        graph_->Stop();
        graph_->Run();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    done = true;
    // Joined before the next ASSERT: one that returned while the thread was still joinable would
    // end the program.
    seeker.join();
    ASSERT_EQ(graph_->Run(), S_OK);
    // The racing seeks leave an unknown range behind; this one sets a known range for the checks.
    ASSERT_EQ(Restart(0), S_OK);
    ASSERT_TRUE(WaitForEndAfterLastFlush(30000));
    ExpectPass(0, false, true);
    PlayAgain(0);
}

TEST_F(DeliveryGraphThreadTest, BlockingSinkIsReleasedByFlushAndStop) {
    Build();
    sink_->SetReceiveGate(false);
    ASSERT_EQ(graph_->Run(), S_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(sink_->Record(0).samples.empty());
    // The restart's flush opens the gate; the new pass plays to its end.
    ASSERT_EQ(Restart(12345), S_OK);
    ASSERT_TRUE(WaitForEndAfterLastFlush(30000));
    ExpectPass(12345, false, true);
    // Stop releases a blocked sink too.
    ASSERT_EQ(graph_->Stop(), S_OK);
    // The flush left the gate open, so it is closed again to block the sink for Stop.
    sink_->SetReceiveGate(false);
    ASSERT_EQ(graph_->Run(), S_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(graph_->Stop(), S_OK);
    // Nothing here opens the gate again, so this pass can finish only if Stop did.
    PlayAgain(12345);
}

}  // namespace
