// Connection, allocator agreement, delivery and state changes of the pin
// and filter bases, between the small test filters.

#include <gtest/gtest.h>

#include "platform/DShow.h"
#include "tests/platform/dshow/LiveObjects.h"
#include "tests/platform/dshow/TestFilters.h"

namespace {

using TestFilters::PushSource;
using TestFilters::Sink;

// The source offers A before B, and tests below rely on that order.
const GUID& kSubtypeA = MEDIASUBTYPE_MPEG2_PROGRAM;
const GUID& kSubtypeB = MEDIASUBTYPE_MPEG2_TRANSPORT;

class PinConnectionTest : public LiveObjectsTest {
protected:
    void SetUp() override {
        source_ = new PushSource({TestFilters::StreamType(kSubtypeA), TestFilters::StreamType(kSubtypeB)});
        source_->AddRef();
        sink_ = new Sink;
        sink_->AddRef();
    }
    // Both filters stop first, because a pin refuses to disconnect while its filter is active.
    // Disconnect ends only its own side, so it is called on both; on an unconnected pin it just
    // returns S_FALSE. Connected pins hold references to each other, which would otherwise show up
    // as leaked objects in the base class check.
    void TearDown() override {
        source_->Stop();
        sink_->Stop();
        source_->Out()->Disconnect();
        sink_->In()->Disconnect();
        source_->Release();
        sink_->Release();
        LiveObjectsTest::TearDown();
    }
    // The output pin starts the connection; a null type leaves the choice to the two pins.
    HRESULT Connect(const AM_MEDIA_TYPE* mt = nullptr) { return source_->Out()->Connect(sink_->In(), mt); }

    PushSource* source_ = nullptr;
    Sink* sink_ = nullptr;
};

TEST_F(PinConnectionTest, AgreesTheFirstTypeBothSidesAccept) {
    // The sink turns down A, the source's first offer, so the search has to move on to B.
    sink_->In()->acceptedSubtype = kSubtypeB;
    ASSERT_EQ(Connect(), S_OK);
    EXPECT_TRUE(source_->Out()->IsConnected());
    EXPECT_TRUE(sink_->In()->IsConnected());
    EXPECT_TRUE(IsEqualGUID(*source_->Out()->CurrentMediaType().Subtype(), kSubtypeB));
    AM_MEDIA_TYPE mt{};
    ASSERT_EQ(sink_->In()->ConnectionMediaType(&mt), S_OK);
    EXPECT_TRUE(IsEqualGUID(mt.subtype, kSubtypeB));
    // ConnectionMediaType fills in a copy whose format block belongs to the caller.
    FreeMediaType(mt);

    IPin* peer = nullptr;
    ASSERT_EQ(sink_->In()->ConnectedTo(&peer), S_OK);
    EXPECT_EQ(peer, static_cast<IPin*>(source_->Out()));
    // ConnectedTo adds a reference for the caller.
    peer->Release();
    EXPECT_EQ(Connect(), VFW_E_ALREADY_CONNECTED);
}

TEST_F(PinConnectionTest, PartialAndFullTypesRestrictTheChoice) {
    // No format type is set, so the type is only partial and acts as a filter on the types the
    // pins list; it skips A and lets B through.
    CMediaType partial(&MEDIATYPE_Stream);
    partial.SetSubtype(&kSubtypeB);
    ASSERT_EQ(Connect(&partial), S_OK);
    EXPECT_TRUE(IsEqualGUID(*sink_->In()->CurrentMediaType().Subtype(), kSubtypeB));
    ASSERT_EQ(source_->Out()->Disconnect(), S_OK);
    ASSERT_EQ(sink_->In()->Disconnect(), S_OK);

    CMediaType video(&MEDIATYPE_Video);
    video.SetSubtype(&MEDIASUBTYPE_MPEG2_VIDEO);
    // The format type makes this a full type, which is tried as it stands without a search of the
    // lists. That is why the error differs from the one below, where a search ends with nothing
    // found.
    video.SetFormatType(&FORMAT_None);
    EXPECT_EQ(Connect(&video), VFW_E_TYPE_NOT_ACCEPTED);
    sink_->In()->acceptedSubtype = MEDIASUBTYPE_MPEG1System;  // neither of the source's types
    EXPECT_EQ(Connect(), VFW_E_NO_ACCEPTABLE_TYPES);
    // A failed attempt must leave neither side half connected.
    EXPECT_FALSE(source_->Out()->IsConnected());
    EXPECT_FALSE(sink_->In()->IsConnected());
}

TEST_F(PinConnectionTest, RefusesPinsOfTheSameDirection) {
    auto* other = new PushSource({TestFilters::StreamType(kSubtypeA)});
    other->AddRef();
    EXPECT_EQ(source_->Out()->Connect(other->Out(), nullptr), VFW_E_INVALID_DIRECTION);
    CMediaType type = TestFilters::StreamType(kSubtypeA);
    // The receiving side checks the direction by itself, since it can be called without going
    // through Connect.
    EXPECT_EQ(other->Out()->ReceiveConnection(source_->Out(), &type), VFW_E_INVALID_DIRECTION);
    other->Release();
}

TEST_F(PinConnectionTest, DisconnectOnlyWhileStopped) {
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(sink_->Pause(), S_OK);
    EXPECT_EQ(sink_->In()->Disconnect(), VFW_E_NOT_STOPPED);
    ASSERT_EQ(sink_->Stop(), S_OK);
    EXPECT_EQ(sink_->In()->Disconnect(), S_OK);
    // The second call finds nothing to undo, which is not an error.
    EXPECT_EQ(sink_->In()->Disconnect(), S_FALSE);
}

TEST_F(PinConnectionTest, AllocatorIsAgreedAndDeliveryReachesThePeer) {
    sink_->In()->offerRequirements = true;
    // Asks for 6 buffers aligned to 16 bytes; the size of 0 states no wish, so the source's 1024
    // bytes stand.
    sink_->In()->requirements = ALLOCATOR_PROPERTIES{6, 0, 16, 0};
    ASSERT_EQ(Connect(), S_OK);
    // Borrowed from the pin without a reference of its own, so it is not released here.
    IMemAllocator* agreed = source_->Out()->Allocator();
    ASSERT_NE(agreed, nullptr);
    ALLOCATOR_PROPERTIES props{};
    agreed->GetProperties(&props);
    EXPECT_EQ(props.cBuffers, 6);  // the peer's count and alignment are honoured
    EXPECT_EQ(props.cbAlign, 16);
    EXPECT_EQ(props.cbBuffer, 1024);
    IMemAllocator* sinkAllocator = nullptr;
    ASSERT_EQ(sink_->In()->GetAllocator(&sinkAllocator), S_OK);
    EXPECT_EQ(sinkAllocator, agreed);  // the sink's own allocator was taken
    sinkAllocator->Release();

    EXPECT_EQ(source_->Push({1, 2, 3}, 0, 10), VFW_E_NOT_COMMITTED);  // stopped: nothing committed
    // The sink is made ready before the source, so that it can already take samples when the
    // source may push.
    ASSERT_EQ(sink_->Pause(), S_OK);
    ASSERT_EQ(source_->Pause(), S_OK);
    EXPECT_EQ(source_->Out()->activeCalls, 1);
    ASSERT_EQ(source_->Push({1, 2, 3}, 100, 200), S_OK);
    ASSERT_EQ(source_->Out()->DeliverEndOfStream(), S_OK);
    const auto samples = sink_->Samples();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].bytes, (std::vector<BYTE>{1, 2, 3}));
    EXPECT_EQ(samples[0].start, 100);
    EXPECT_EQ(samples[0].stop, 200);
    EXPECT_TRUE(samples[0].syncPoint);
    EXPECT_EQ(sink_->EndOfStreams(), 1);
    ASSERT_EQ(source_->Stop(), S_OK);
    EXPECT_EQ(source_->Out()->inactiveCalls, 1);
}

TEST_F(PinConnectionTest, ReceiveChecksTheStreamingState) {
    ASSERT_EQ(Connect(), S_OK);
    // Pausing the source commits the allocator, so the push gets as far as the sink and fails
    // there, not for want of a buffer.
    ASSERT_EQ(source_->Pause(), S_OK);
    EXPECT_EQ(source_->Push({7}, 0, 1), VFW_E_WRONG_STATE);  // the sink is stopped
    ASSERT_EQ(sink_->Pause(), S_OK);
    ASSERT_EQ(sink_->In()->BeginFlush(), S_OK);
    // S_FALSE is a success code that tells the source to stop sending; the sample is dropped.
    EXPECT_EQ(source_->Push({7}, 0, 1), S_FALSE);
    ASSERT_EQ(sink_->In()->EndFlush(), S_OK);
    EXPECT_EQ(source_->Push({7}, 0, 1), S_OK);
    // Only the last push counts; the two turned away left no trace.
    EXPECT_EQ(sink_->Samples().size(), 1u);
}

TEST_F(PinConnectionTest, RefusedTypeChangeIsARuntimeError) {
    auto* graph = new TestFilters::EventRecorder;
    graph->NonDelegatingAddRef();
    sink_->JoinFilterGraph(graph, WSTR("sink"));
    sink_->In()->acceptedSubtype = kSubtypeA;
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(sink_->Pause(), S_OK);
    ASSERT_EQ(source_->Pause(), S_OK);

    IMediaSample* sample = nullptr;
    ASSERT_EQ(source_->Out()->GetDeliveryBuffer(&sample, nullptr, nullptr, 0), S_OK);
    CMediaType other = TestFilters::StreamType(kSubtypeB);
    // A media type attached to a sample announces a format change from that sample on, and the
    // sink accepts nothing but A.
    sample->SetMediaType(&other);
    EXPECT_EQ(source_->Out()->Deliver(sample), VFW_E_INVALIDMEDIATYPE);
    sample->Release();
    // The sink ends its own stream after the error, although the source has sent no end of stream.
    EXPECT_EQ(sink_->EndOfStreams(), 1);
    ASSERT_EQ(graph->events.size(), 1u);
    EXPECT_EQ(graph->events[0].code, EC_ERRORABORT);
    EXPECT_EQ(graph->events[0].param1, VFW_E_TYPE_NOT_ACCEPTED);
    // The error sticks: even a sample of the agreed type is refused until a flush ends.
    EXPECT_EQ(source_->Push({1}, 0, 1), VFW_E_RUNTIME_ERROR);
    ASSERT_EQ(sink_->In()->EndFlush(), S_OK);  // a flush clears the error
    EXPECT_EQ(source_->Push({1}, 0, 1), S_OK);

    // Leaves the graph first, so the sink is not left pointing at a released recorder.
    sink_->JoinFilterGraph(nullptr, nullptr);
    graph->NonDelegatingRelease();
}

TEST_F(PinConnectionTest, StateChangesReachOnlyConnectedPins) {
    ASSERT_EQ(source_->Pause(), S_OK);
    EXPECT_EQ(source_->Out()->activeCalls, 0);
    ASSERT_EQ(source_->Stop(), S_OK);
    ASSERT_EQ(Connect(), S_OK);
    // Run on a stopped filter passes through the paused state, which is where the pin is
    // activated, once.
    ASSERT_EQ(source_->Run(500), S_OK);  // from stopped: through paused
    EXPECT_EQ(source_->Out()->activeCalls, 1);
    FILTER_STATE state = State_Stopped;
    source_->GetState(0, &state);
    EXPECT_EQ(state, State_Running);
    ASSERT_EQ(source_->Pause(), S_OK);
    EXPECT_EQ(source_->Out()->activeCalls, 1);  // paused from running: no second activation
    ASSERT_EQ(source_->Stop(), S_OK);
    // Stopping again changes no state, so the pin must not be deactivated a second time.
    ASSERT_EQ(source_->Stop(), S_OK);
    EXPECT_EQ(source_->Out()->inactiveCalls, 1);
}

TEST_F(PinConnectionTest, PinInformationAndLookup) {
    PIN_INFO info{};
    ASSERT_EQ(source_->Out()->QueryPinInfo(&info), S_OK);
    EXPECT_EQ(info.dir, PINDIR_OUTPUT);
    EXPECT_EQ(info.pFilter, static_cast<IBaseFilter*>(source_));
    EXPECT_EQ(Platform::WStrCmp(info.achName, WSTR("Out")), 0);
    // QueryPinInfo adds a reference to the filter it returns.
    info.pFilter->Release();

    LPWSTR id = nullptr;
    ASSERT_EQ(sink_->In()->QueryId(&id), S_OK);
    EXPECT_EQ(Platform::WStrCmp(id, WSTR("In")), 0);
    // The id string is task memory that the caller frees.
    CoTaskMemFree(id);

    IPin* found = nullptr;
    ASSERT_EQ(sink_->FindPin(WSTR("In"), &found), S_OK);
    EXPECT_EQ(found, static_cast<IPin*>(sink_->In()));
    found->Release();
    // Pin ids are matched with case, and a failed lookup clears the output pointer.
    EXPECT_EQ(sink_->FindPin(WSTR("in"), &found), VFW_E_NOT_FOUND);
    EXPECT_EQ(found, nullptr);

    CMediaType proposal = TestFilters::StreamType(kSubtypeB);
    EXPECT_EQ(source_->Out()->QueryAccept(&proposal), S_OK);
    proposal.SetSubtype(&MEDIASUBTYPE_Avi);
    EXPECT_EQ(source_->Out()->QueryAccept(&proposal), S_FALSE);
}

TEST_F(PinConnectionTest, HoldingAPinHoldsItsFilter) {
    IPin* pin = nullptr;
    ASSERT_EQ(sink_->FindPin(WSTR("In"), &pin), S_OK);
    sink_->AddRef();
    // Release returns the remaining count, so an AddRef and Release pair reads it without changing
    // it. The pin passes its references on to its filter, so 2 falls to 1 once the pin is
    // released.
    EXPECT_EQ(sink_->Release(), 2u);  // the test's and the pin's
    pin->Release();
    sink_->AddRef();
    EXPECT_EQ(sink_->Release(), 1u);
}

TEST_F(PinConnectionTest, EnumeratorsFollowVersionsAndReturnCopies) {
    IEnumPins* pins = nullptr;
    ASSERT_EQ(source_->EnumPins(&pins), S_OK);
    IPin* pin[2] = {};
    ULONG fetched = 0;
    // Two pins are asked for and one exists: S_FALSE marks the short answer and fetched says how
    // many entries are valid.
    EXPECT_EQ(pins->Next(2, pin, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    pin[0]->Release();
    // Without a fetched count the caller could not tell how many it got, so null is refused when
    // more than one is asked for.
    EXPECT_EQ(pins->Next(2, pin, nullptr), E_INVALIDARG);
    // A changed pin version makes the enumerator stale; Reset brings it back in step, and the
    // clone taken afterwards works too.
    source_->IncrementPinVersion();
    EXPECT_EQ(pins->Next(1, pin, &fetched), VFW_E_ENUM_OUT_OF_SYNC);
    EXPECT_EQ(pins->Reset(), S_OK);
    IEnumPins* copy = nullptr;
    ASSERT_EQ(pins->Clone(&copy), S_OK);
    EXPECT_EQ(copy->Next(1, pin, &fetched), S_OK);
    pin[0]->Release();
    copy->Release();
    pins->Release();

    IEnumMediaTypes* types = nullptr;
    ASSERT_EQ(source_->Out()->EnumMediaTypes(&types), S_OK);
    AM_MEDIA_TYPE* got[3] = {};
    EXPECT_EQ(types->Next(3, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_TRUE(IsEqualGUID(got[0]->subtype, kSubtypeA));
    EXPECT_TRUE(IsEqualGUID(got[1]->subtype, kSubtypeB));
    // The entries are copies made for the caller, structure and format block alike, so they are
    // deleted one by one.
    DeleteMediaType(got[0]);
    DeleteMediaType(got[1]);
    EXPECT_EQ(types->Reset(), S_OK);
    EXPECT_EQ(types->Skip(1), S_OK);
    // One type is left after the first Skip, so two steps cannot be made in full.
    EXPECT_EQ(types->Skip(2), S_FALSE);  // past the second and last type
    source_->Out()->IncrementTypeVersion();
    EXPECT_EQ(types->Next(1, got, &fetched), VFW_E_ENUM_OUT_OF_SYNC);
    types->Release();
}

TEST_F(PinConnectionTest, FilterInformationEventsAndStreamTime) {
    auto* graph = new TestFilters::EventRecorder;
    graph->NonDelegatingAddRef();
    EXPECT_EQ(sink_->NotifyEvent(EC_COMPLETE, S_OK, 0), E_NOTIMPL);  // not in a graph
    ASSERT_EQ(sink_->JoinFilterGraph(graph, WSTR("Recorder")), S_OK);
    FILTER_INFO info{};
    ASSERT_EQ(sink_->QueryFilterInfo(&info), S_OK);
    EXPECT_EQ(Platform::WStrCmp(info.achName, WSTR("Recorder")), 0);
    EXPECT_EQ(info.pGraph, static_cast<IFilterGraph*>(graph));
    info.pGraph->Release();

    // The event is sent with 0 as its second parameter; for EC_COMPLETE the filter puts its own
    // IBaseFilter pointer there instead.
    ASSERT_EQ(sink_->NotifyEvent(EC_COMPLETE, S_OK, 0), S_OK);
    ASSERT_EQ(graph->events.size(), 1u);
    EXPECT_EQ(graph->events[0].param2, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(sink_)));

    REFERENCE_TIME now = 0;
    EXPECT_EQ(sink_->StreamTime(now), VFW_E_NO_CLOCK);
    auto* clock = new TestFilters::ManualClock;
    clock->NonDelegatingAddRef();
    clock->now = 5000;
    ASSERT_EQ(sink_->SetSyncSource(clock), S_OK);
    ASSERT_EQ(sink_->Run(1000), S_OK);
    ASSERT_EQ(sink_->StreamTime(now), S_OK);
    // Stream time is the clock's time less the start time given to Run: 5000 - 1000.
    EXPECT_EQ(now, 4000);
    IReferenceClock* current = nullptr;
    ASSERT_EQ(sink_->GetSyncSource(&current), S_OK);
    EXPECT_EQ(current, static_cast<IReferenceClock*>(clock));
    current->Release();
    // The clock is taken away before the test drops its own reference, so the sink keeps no hold
    // on it.
    ASSERT_EQ(sink_->SetSyncSource(nullptr), S_OK);
    clock->NonDelegatingRelease();

    CLSID clsid{};
    ASSERT_EQ(sink_->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, TestFilters::CLSID_TestSink));
    sink_->JoinFilterGraph(nullptr, nullptr);
    graph->NonDelegatingRelease();
}

TEST_F(PinConnectionTest, InterfacesOfFiltersAndPins) {
    // These are all reached through the same object, and each successful query adds a reference
    // that is released in the loop.
    const IID filterInterfaces[] = {IID_IBaseFilter, IID_IMediaFilter, IID_IPersist, IID_IAMovieSetup, IID_IUnknown};
    for (const IID& iid : filterInterfaces) {
        IUnknown* found = nullptr;
        ASSERT_EQ(sink_->QueryInterface(iid, reinterpret_cast<void**>(&found)), S_OK);
        found->Release();
    }
    IMemInputPin* input = nullptr;
    ASSERT_EQ(sink_->In()->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input)), S_OK);
    EXPECT_EQ(input->ReceiveCanBlock(), S_OK);  // a filter without outputs renders, so it may block
    input->Release();
    // An output pin takes no samples, so it must not claim to be a memory input pin.
    EXPECT_EQ(source_->Out()->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input)), E_NOINTERFACE);
    EXPECT_EQ(source_->Register(), S_FALSE);  // no registration record
}

}  // namespace
