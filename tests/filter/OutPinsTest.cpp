/*
 * Drives a filter's collection of output pins through a small graph with a sink on the other side,
 * checking that group calls reach the right pins. Each test builds its graph with the number of
 * pins it needs, connects some or all of them, then calls the collection and looks at the state of
 * single pins or of the sink. The fixture owns the graph and compares the count of live COM
 * objects before and after, so a leaked reference fails the test that caused it.
 */
#include "filter/OutPins.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/filter/PinTestFilter.h"

namespace {

using DMX::DeliveryRecord;
using DMX::test::PinGraph;

class OutPinsTest : public testing::Test {
protected:
    void SetUp() override { liveBefore_ = CUnknown::LiveObjectCount(); }
    void TearDown() override {
        // The graph has to be destroyed before the count is compared, since its own objects would
        // otherwise still be included.
        graph_.reset();
        EXPECT_EQ(CUnknown::LiveObjectCount(), liveBefore_);
    }
    DMX::OutPins& Pins() { return graph_->filter_->Pins(); }

    LONG liveBefore_ = 0;
    std::unique_ptr<PinGraph> graph_;
};

TEST_F(OutPinsTest, PinsAreNumberedInOrderOfCreation) {
    graph_ = std::make_unique<PinGraph>(3);
    EXPECT_EQ(Pins().GetCount(), 3u);
    EXPECT_EQ(Pins().GetPin(-1), nullptr);
    EXPECT_EQ(Pins().GetPin(3), nullptr);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(Pins().GetPin(i), nullptr);
        EXPECT_EQ(Pins().GetPin(i)->GetStreamIdentifier().streamId, 0xE0 + i);
    }
    // A null pin is ignored: the count stays at 3 and no empty slot appears.
    Pins().Add(nullptr);
    EXPECT_EQ(Pins().GetCount(), 3u);
}

TEST_F(OutPinsTest, AnyPinRunningNeedsAConnectedPinBeforeItsEnd) {
    graph_ = std::make_unique<PinGraph>(2);
    EXPECT_FALSE(Pins().AnyPinRunning());  // unconnected only
    ASSERT_EQ(graph_->Connect(1), S_OK);
    // One connected pin is enough, and the graph need not have been started: the answer is already
    // true before Run.
    EXPECT_TRUE(Pins().AnyPinRunning());
    ASSERT_EQ(graph_->graph_->Run(), S_OK);
    Pins().DeliverEndOfStreamAll();
    EXPECT_FALSE(Pins().AnyPinRunning());
    EXPECT_TRUE(graph_->sink_->WaitForEndOfStream(1, 1, 5000));
    // A flush opens the run again.
    Pins().DeliverBeginFlushAll();
    Pins().DeliverEndFlushAll();
    EXPECT_TRUE(Pins().AnyPinRunning());
}

TEST_F(OutPinsTest, StateChangesReachEveryPin) {
    graph_ = std::make_unique<PinGraph>(3);
    ASSERT_EQ(graph_->Connect(0), S_OK);
    ASSERT_EQ(graph_->Connect(2), S_OK);
    Pins().ActivateAll();
    EXPECT_TRUE(Pins().GetPin(0)->HasQueue());
    // The unconnected pin gets no queue, and the group calls that follow must cope with such a pin
    // in the middle.
    EXPECT_FALSE(Pins().GetPin(1)->HasQueue());
    EXPECT_TRUE(Pins().GetPin(2)->HasQueue());
    Pins().SendAnywayAll();
    EXPECT_EQ(Pins().ApplyRateAll(2.0), S_OK);
    Pins().InactivateAll();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Pins().GetPin(i)->HasQueue());
    }
}

TEST_F(OutPinsTest, EndOfStreamWhereAPredicateSays) {
    graph_ = std::make_unique<PinGraph>(2);
    ASSERT_EQ(graph_->ConnectAll(), S_OK);
    ASSERT_EQ(graph_->graph_->Run(), S_OK);
    Pins().DeliverEndOfStreamWhere(
        [](DMX::DemuxerPinOutput* pin) { return pin->GetStreamIdentifier().streamId == 0xE1; });
    EXPECT_FALSE(Pins().GetPin(0)->IsEndOfStreamDelivered());
    EXPECT_TRUE(Pins().GetPin(1)->IsEndOfStreamDelivered());
}

TEST_F(OutPinsTest, RemoveAllDisconnectsBothSidesAndKeepsThePinsAlive) {
    graph_ = std::make_unique<PinGraph>(2);
    ASSERT_EQ(graph_->ConnectAll(), S_OK);
    DMX::DemuxerPinOutput* first = Pins().GetPin(0);
    // A host may still hold a pin: its references are the filter's.
    IPin* held = first;
    held->AddRef();
    {
        // The removal is done under the filter lock, in its own scope so that the lock is released
        // before the checks.
        CAutoLock lock(graph_->filter_->FilterLock());
        Pins().RemoveAll();
    }
    EXPECT_EQ(Pins().GetCount(), 0u);
    EXPECT_FALSE(first->IsConnected());
    IPin* peer = nullptr;
    EXPECT_EQ(graph_->sink_->GetPin(0)->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(graph_->sink_->GetPin(1)->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
    PIN_DIRECTION direction{};
    // A call through the held reference shows that the pin object outlives its removal from the
    // collection.
    EXPECT_EQ(held->QueryDirection(&direction), S_OK);
    EXPECT_EQ(direction, PINDIR_OUTPUT);
    // Pairs with the AddRef above; without it the live object count in TearDown would not come
    // back to its starting value.
    held->Release();
}

}  // namespace
