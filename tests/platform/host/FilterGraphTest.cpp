/*
 * Tests the host filter graph: member names and lookup, the shared clock, direct connections, the
 * order of state changes and the wait for completion. Each test builds a small graph from push
 * sources and recording sinks. The filters are created with new and handed to AddFilter, and from
 * then on the graph's reference keeps them alive, so the tests do not release them. The Pause
 * overrides write to the global gOrder, which SetUp empties for each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DShow.h"
#include "platform/host/FilterGraph.h"
#include "platform/host/RecordingSinkFilter.h"
#include "tests/platform/dshow/LiveObjects.h"
#include "tests/platform/dshow/TestFilters.h"

namespace {

// Notes the order in which filters change state.
std::vector<std::string> gOrder;

class OrderedSource : public TestFilters::PushSource {
public:
    OrderedSource() : PushSource({TestFilters::StreamType(MEDIASUBTYPE_NULL)}) {}
    HRESULT STDMETHODCALLTYPE Pause() override {
        // Noted before the base call, so the list shows the order in which Pause is called,
        // whatever the base call then does.
        gOrder.push_back("source");
        return PushSource::Pause();
    }
};

class OrderedSink : public Host::RecordingSinkFilter {
public:
    HRESULT STDMETHODCALLTYPE Pause() override {
        gOrder.push_back("sink");
        return RecordingSinkFilter::Pause();
    }
};

class FilterGraphTest : public LiveObjectsTest {
protected:
    void SetUp() override {
        gOrder.clear();
        graph_ = new Host::FilterGraph;
        // The fixture's own count on the graph, given back in TearDown.
        graph_->NonDelegatingAddRef();
    }
    void TearDown() override {
        graph_->NonDelegatingRelease();
        LiveObjectsTest::TearDown();
    }
    Host::FilterGraph* graph_ = nullptr;
};

TEST_F(FilterGraphTest, MembersHaveUniqueNamesAndCanBeFound) {
    auto* a = new Host::RecordingSinkFilter;
    auto* b = new Host::RecordingSinkFilter;
    ASSERT_EQ(graph_->AddFilter(a, WSTR("Sink")), S_OK);
    // A success code: the second filter is added, but under the changed name "Sink 1", as the
    // lookup below confirms.
    EXPECT_EQ(graph_->AddFilter(b, WSTR("Sink")), VFW_S_DUPLICATE_NAME);
    // Adding the same filter twice is an error, even under a name that is free.
    EXPECT_EQ(graph_->AddFilter(a, WSTR("Again")), VFW_E_DUPLICATE_NAME);
    IBaseFilter* found = nullptr;
    ASSERT_EQ(graph_->FindFilterByName(WSTR("Sink 1"), &found), S_OK);
    EXPECT_EQ(found, static_cast<IBaseFilter*>(b));
    FILTER_INFO info{};
    found->QueryFilterInfo(&info);
    EXPECT_EQ(Platform::WStrCmp(info.achName, WSTR("Sink 1")), 0);
    EXPECT_EQ(info.pGraph, static_cast<IFilterGraph*>(graph_));
    // QueryFilterInfo adds a reference to the graph it returns, just as the lookup did to the
    // filter.
    info.pGraph->Release();
    found->Release();

    IEnumFilters* filters = nullptr;
    ASSERT_EQ(graph_->EnumFilters(&filters), S_OK);
    IBaseFilter* each[3] = {};
    ULONG fetched = 0;
    // Three are asked for and two exist, hence S_FALSE; the third slot stays null and must not be
    // released.
    EXPECT_EQ(filters->Next(3, each, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    each[0]->Release();
    each[1]->Release();
    filters->Release();

    EXPECT_EQ(graph_->RemoveFilter(a), S_OK);
    EXPECT_EQ(graph_->RemoveFilter(a), VFW_E_NOT_FOUND);
    EXPECT_EQ(graph_->FindFilterByName(WSTR("Sink"), &found), VFW_E_NOT_FOUND);
}

TEST_F(FilterGraphTest, MembersGetTheGraphClock) {
    auto* sink = new Host::RecordingSinkFilter;
    ASSERT_EQ(graph_->AddFilter(sink, WSTR("Sink")), S_OK);
    IReferenceClock* clock = nullptr;
    ASSERT_EQ(sink->GetSyncSource(&clock), S_OK);
    EXPECT_EQ(clock, graph_->Clock());
    REFERENCE_TIME a = 0, b = 0;
    clock->GetTime(&a);
    clock->GetTime(&b);
    // The clock may stand still between two calls but must not run backwards.
    EXPECT_LE(a, b);
    clock->Release();
    ASSERT_EQ(graph_->Run(), S_OK);
    REFERENCE_TIME streamTime = 0;
    EXPECT_EQ(sink->StreamTime(streamTime), S_OK);
    // Stream time starts from the moment of Run, so it is far below ten seconds here, unlike the
    // clock's absolute time.
    EXPECT_LT(streamTime, 10 * UNITS);
}

TEST_F(FilterGraphTest, ConnectDirectChecksDirectionAndState) {
    auto* source = new OrderedSource;
    auto* sink = new OrderedSink;
    graph_->AddFilter(source, WSTR("Source"));
    graph_->AddFilter(sink, WSTR("Sink"));
    // The output pin has to come first; with the pins swapped nothing is connected and the next
    // call can succeed.
    EXPECT_EQ(graph_->ConnectDirect(sink->GetPin(0), source->Out(), nullptr), VFW_E_INVALID_DIRECTION);
    ASSERT_EQ(graph_->ConnectDirect(source->Out(), sink->GetPin(0), nullptr), S_OK);
    ASSERT_EQ(graph_->Pause(), S_OK);
    EXPECT_EQ(gOrder, (std::vector<std::string>{"sink", "source"}));  // downstream first
    EXPECT_EQ(graph_->ConnectDirect(source->Out(), sink->GetPin(0), nullptr), VFW_E_NOT_STOPPED);
    ASSERT_EQ(graph_->Stop(), S_OK);
    // Possible again only because the graph was stopped; the pair is connected anew with the same
    // pins.
    EXPECT_EQ(graph_->Reconnect(sink->GetPin(0)), S_OK);
    EXPECT_TRUE(sink->GetPin(0)->IsConnected());
    EXPECT_EQ(graph_->Disconnect(sink->GetPin(0)), S_OK);
    EXPECT_EQ(graph_->Reconnect(sink->GetPin(0)), VFW_E_NOT_CONNECTED);
    // Disconnect works on one pin at a time, so the source's side needs its own call.
    graph_->Disconnect(source->Out());
}

TEST_F(FilterGraphTest, CompletesWhenEveryRendererEnded) {
    auto* source = new OrderedSource;
    auto* first = new Host::RecordingSinkFilter;
    auto* second = new Host::RecordingSinkFilter;
    // Each sink has its own source, so the two streams can end at different times.
    auto* other = new OrderedSource;
    graph_->AddFilter(source, WSTR("Source"));
    graph_->AddFilter(other, WSTR("Other"));
    graph_->AddFilter(first, WSTR("First"));
    graph_->AddFilter(second, WSTR("Second"));
    ASSERT_EQ(graph_->ConnectDirect(source->Out(), first->GetPin(0), nullptr), S_OK);
    ASSERT_EQ(graph_->ConnectDirect(other->Out(), second->GetPin(0), nullptr), S_OK);
    ASSERT_EQ(graph_->Run(), S_OK);
    source->Out()->DeliverEndOfStream();
    LONG code = 0;
    EXPECT_EQ(graph_->WaitForCompletion(20, &code), E_ABORT);  // the second renderer has not ended
    other->Out()->DeliverEndOfStream();
    ASSERT_EQ(graph_->WaitForCompletion(1000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    // Two renderers ended, but the graph completes once.
    EXPECT_EQ(graph_->GraphCompletions(), 1);
}

TEST_F(FilterGraphTest, AnAbortEndsTheWait) {
    auto* sink = new Host::RecordingSinkFilter;
    graph_->AddFilter(sink, WSTR("Sink"));
    sink->NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
    LONG code = 0;
    // The event is already there, so a zero timeout suffices. The wait itself succeeds; the abort
    // shows in the code.
    ASSERT_EQ(graph_->WaitForCompletion(0, &code), S_OK);
    EXPECT_EQ(code, EC_ERRORABORT);
}

}  // namespace
