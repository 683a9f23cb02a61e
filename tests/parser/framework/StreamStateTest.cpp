/*
 * Checks how a stream keeps and notifies its listeners, and how a BaseStream owns its descriptor.
 * Listeners are registered as raw pointers, and a notification hands them the source stream, from
 * which they read state and event or even unregister themselves. Ownership is observed from
 * outside, through a counter that the descriptor's destructor raises.
 */
#include "parser/framework/StreamState.h"

#include "parser/framework/BaseStreamDetector.h"
#include "tests/parser/framework/FrameworkTestDoubles.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using FrameworkTest::RecordingListener;
using FrameworkTest::RecordingStream;

TEST(StreamStateTest, NotifyWithoutListenersDoesNothing) {
    RecordingStream stream;
    stream.NotifyListeners();
    EXPECT_TRUE(stream.GetListeners().empty());
}

TEST(StreamStateTest, ListenersAreCalledOnceEachInOrderOfAddition) {
    RecordingStream stream;
    RecordingListener first;
    RecordingListener second;
    stream.AddListener(&first);
    stream.AddListener(&second);
    // Neither a repeated listener nor a null one may enter the list, so its size stays at two and
    // first is notified once.
    stream.AddListener(&first);
    stream.AddListener(nullptr);
    ASSERT_EQ(stream.GetListeners().size(), 2u);

    SPL::BaseEvent event;
    stream.NotifyState(FrameworkTest::RecordingState_Data, &event);
    ASSERT_EQ(first.notifications.size(), 1u);
    ASSERT_EQ(second.notifications.size(), 1u);
    // Listeners receive the stream as its StreamStateHelper base, so the expected pointer is cast
    // to that same base before comparing.
    EXPECT_EQ(first.notifications[0].source, static_cast<SPL::StreamStateHelper*>(&stream));
    EXPECT_EQ(first.notifications[0].state, FrameworkTest::RecordingState_Data);
    EXPECT_EQ(first.notifications[0].event, &event);
}

TEST(StreamStateTest, RemovedListenerIsNotCalled) {
    RecordingStream stream;
    RecordingListener listener;
    stream.AddListener(&listener);
    stream.RemoveListener(&listener);
    // Removing a listener that is no longer registered must be harmless.
    stream.RemoveListener(&listener);
    stream.NotifyListeners();
    EXPECT_TRUE(listener.notifications.empty());
}

// Changes the listener list from inside the callback, while the stream is still walking it.
class SelfRemovingListener : public SPL::BaseNotify {
public:
    void OnEvent(SPL::StreamStateHelper* source) override {
        ++calls;
        source->RemoveListener(this);
    }
    int calls = 0;
};

TEST(StreamStateTest, ListenerMayRemoveItselfWhileCalled) {
    RecordingStream stream;
    SelfRemovingListener leaving;
    RecordingListener staying;
    stream.AddListener(&leaving);
    stream.AddListener(&staying);
    stream.NotifyListeners();
    // In the first round leaving removes itself, staying moves into its place and the walk passes
    // it by. This second round reaches staying for the first time, hence one call each.
    stream.NotifyListeners();
    EXPECT_EQ(leaving.calls, 1);
    EXPECT_EQ(staying.notifications.size(), 1u);  // the walk skipped one entry, but stayed in bounds
    stream.NotifyListeners();
    EXPECT_EQ(staying.notifications.size(), 2u);
}

TEST(StreamStateTest, StateStartsEmpty) {
    RecordingStream stream;
    EXPECT_EQ(stream.GetState(), FrameworkTest::RecordingState_Event);
    EXPECT_EQ(stream.GetEvent(), nullptr);
}

// Counts through a pointer so that the result outlives the object; the int must live longer than
// the detector.
class CountingDetector : public SPL::BaseStreamDetector {
public:
    explicit CountingDetector(int* destroyed) : destroyed_(destroyed) {}
    ~CountingDetector() override { ++*destroyed_; }

private:
    int* destroyed_;
};

TEST(BaseStreamTest, OwnsItsDescriptorAndCarriesItsIdentifier) {
    int destroyed = 0;
    SPL::StreamIdentifier id;
    id.Set(1, 0xE0, 0, 0, 0);
    {
        SPL::BaseStream stream(id, std::make_unique<CountingDetector>(&destroyed));
        EXPECT_TRUE(stream.GetStreamId().Equals(id));
        EXPECT_NE(stream.GetDescriptor(), nullptr);
        EXPECT_EQ(stream.GetElementaryStream(), nullptr);
        stream.Close();
        SPL::StreamIdentifier other;
        other.Set(2, 0xC0, 0, 0, 0);
        stream.SetStreamId(other);
        EXPECT_EQ(stream.GetStreamId().program, 2u);
        // Neither Close nor a new identifier gives up the descriptor; it goes only with the
        // stream, at the end of this scope.
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);

    auto* heap = new SPL::BaseStream(id, std::make_unique<CountingDetector>(&destroyed));
    // Release destroys the heap stream together with its descriptor, so there is no delete and the
    // pointer must not be used afterwards.
    heap->Release();
    EXPECT_EQ(destroyed, 2);

    const SPL::BaseStream empty;
    EXPECT_EQ(empty.GetDescriptor(), nullptr);
    EXPECT_EQ(empty.GetStreamId().streamId, 0u);
}

}  // namespace
