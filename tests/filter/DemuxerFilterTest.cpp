// The filter object as a host meets it: made through the class factory,
// its interfaces, pins, state changes, pages and class IDs per variant.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <thread>
#include <vector>

#include "config/DemuxerSettingIds.h"
#include "config/pages/PageClassIds.h"
#include "filter/DemuxerModule.h"
#include "filter/DemuxerPinOutputSimple.h"
#include "navigation/IIndexConfig.h"
#include "navigation/SRStreamVoid.h"
#include "platform/host/FilterGraph.h"
#include "tests/filter/FilterTestSupport.h"

namespace FilterTest {
namespace {

using DMX::DemuxerFilter;

// The tests below share one scheme: make a filter, drive it through its COM interfaces, then
// release it. Many compare the count returned by the last Release with 0, so a reference forgotten
// anywhere on the way makes the test fail.
class DemuxerFilterTest : public FilterFixture {};

// One row per class ID the factory serves. The tests that loop over the rows use streamParser to
// pick the expected answer, so a new variant needs its own row here and a look at those branches.
struct Variant {
    const char* name;
    const CLSID* clsid;
    bool streamParser;
};
const Variant kVariants[] = {
    {"demultiplexer", &DMX::CLSID_MpegDemultiplexer, false},
    {"stream parser", &DMX::CLSID_StreamParser, true},
};

TEST_F(DemuxerFilterTest, BothVariantsComeFromTheClassFactory) {
    for (const Variant& variant : kVariants) {
        SCOPED_TRACE(variant.name);
        IBaseFilter* filter = Create(*variant.clsid);
        ASSERT_NE(filter, nullptr);
        DemuxerFilter* impl = Impl(filter);
        EXPECT_EQ(impl->IsStreamParser(), variant.streamParser);
        CLSID clsid{};
        EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
        EXPECT_TRUE(IsEqualGUID(clsid, *variant.clsid));
        EXPECT_EQ(filter->GetClassID(nullptr), E_POINTER);
        // Both variants register with the demultiplexer's record.
        EXPECT_EQ(impl->GetSetupData(), DMX::DemuxerSetup());
        // InputPin and Navigation hand out borrowed pointers: nothing is released for them, yet
        // the count below must reach 0.
        EXPECT_NE(impl->InputPin(), nullptr);
        EXPECT_NE(impl->Navigation(), nullptr);
        EXPECT_EQ(filter->Release(), 0u);
    }
}

TEST_F(DemuxerFilterTest, UnknownClassAndAggregationAreRefused) {
    IClassFactory* factory = nullptr;
    // An interface ID is passed as the class ID, so it is a well-formed GUID that matches no class
    // of the module.
    EXPECT_EQ(DllGetClassObject(IID_IBaseFilter, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(DllGetClassObject(DMX::CLSID_MpegDemultiplexer, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    IUnknown* object = nullptr;
    // The class is known here but the filter does not have the requested interface. The half-made
    // object must be dropped and the out pointer left null.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IMemInputPin, reinterpret_cast<void**>(&object)), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    factory->Release();
}

// A navigation manager that answers IIndexConfig with whatever it is told.
class AnsweringNavigation : public DMX::NavManager {
public:
    // The manager is built with the filter's owner as its outer object, so a reference taken
    // through its interfaces counts on the filter.
    AnsweringNavigation(DemuxerFilter* filter, HRESULT answer)
        : DMX::NavManager(filter, filter->GetOwner(), filter->FilterLock(), nullptr), answer_(answer) {}
    // A success answer returns the outer object itself, which is enough for a test that looks at
    // the result code and at whether the pointer is null. A failure answer clears the pointer and
    // is returned unchanged.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualGUID(riid, IID_IIndexConfig) && SUCCEEDED(answer_)) {
            return GetInterface(GetOwner(), object);  // aggregated: a reference on the filter
        }
        *object = nullptr;
        return answer_;
    }

private:
    HRESULT answer_;
};

// The part of the filter that an interface pointer points into.
enum class Part { Filter, Pages, Config, Seeking, Navigation, None };

// With multiple inheritance each interface base sits at its own address inside the filter, so
// comparing addresses tells which base a pointer came from. Navigation is found by elimination: a
// non-null pointer that matches no listed base is taken to belong to the navigation manager. A new
// interface base on the filter therefore needs a line here, or it would be reported as Navigation.
Part PartOf(DemuxerFilter* filter, void* pointer) {
    if (pointer == nullptr) return Part::None;
    if (pointer == static_cast<ISpecifyPropertyPages*>(filter)) return Part::Pages;
    if (pointer == static_cast<IModuleConfig*>(filter)) return Part::Config;
    if (pointer == static_cast<IMPEGSplitterSeeking*>(filter)) return Part::Seeking;
    if (pointer == static_cast<IBaseFilter*>(filter) || pointer == static_cast<IAMovieSetup*>(filter) ||
        pointer == filter->NonDelegatingUnknown()) {
        return Part::Filter;
    }
    return Part::Navigation;
}

// Each row gives an interface, the result code and the part that must answer. The part matters
// because several bases could serve the same IID: IPersist, for example, is reachable both through
// IBaseFilter and through IModuleConfig, and the table fixes the second.
TEST_F(DemuxerFilterTest, QueryInterfaceRoutes) {
    struct Case {
        const char* name;
        const IID* iid;
        HRESULT expected;
        Part part;
    };
    const Case cases[] = {
        {"ISpecifyPropertyPages", &IID_ISpecifyPropertyPages, S_OK, Part::Pages},
        {"IMPEGSplitterSeeking", &IID_IMPEGSplitterSeeking, S_OK, Part::Seeking},
        {"IIndexConfig (the index processor's)", &IID_IIndexConfig, S_OK, Part::Navigation},
        {"IPersist", &IID_IPersist, S_OK, Part::Config},
        {"IPersistStream", &IID_IPersistStream, S_OK, Part::Config},
        {"IModuleConfig", &IID_IModuleConfig, S_OK, Part::Config},
        {"IBaseFilter", &IID_IBaseFilter, S_OK, Part::Filter},
        {"IMediaFilter", &IID_IMediaFilter, S_OK, Part::Filter},
        {"IAMovieSetup", &IID_IAMovieSetup, S_OK, Part::Filter},
        {"IUnknown", &IID_IUnknown, S_OK, Part::Filter},
        {"IPin", &IID_IPin, E_NOINTERFACE, Part::None},
        {"IMediaSeeking", &IID_IMediaSeeking, E_NOINTERFACE, Part::None},
    };
    IBaseFilter* filter = Create(DMX::CLSID_MpegDemultiplexer);
    ASSERT_NE(filter, nullptr);
    DemuxerFilter* impl = Impl(filter);
    // This reference is held for the whole loop as the value that the identity checks compare
    // with.
    IUnknown* identity = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A non-null start value proves that a refused query clears the pointer. Left at 1, it
        // would be classed as Navigation and not as None.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(impl->NonDelegatingQueryInterface(*c.iid, &object), c.expected);
        EXPECT_EQ(PartOf(impl, object), c.part);
        EXPECT_EQ(filter->QueryInterface(*c.iid, nullptr), E_POINTER);
        // A refused interface gave no reference, so there is nothing to release.
        if (object == nullptr) continue;
        // One identity behind every interface.
        IUnknown* back = nullptr;
        // COM requires that asking for IUnknown gives the same pointer from whichever interface it
        // is asked. This covers the navigation manager too, which is a separate object and must
        // pass the query on to its owner.
        ASSERT_EQ(static_cast<IUnknown*>(object)->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
        EXPECT_EQ(back, identity);
        // Two references were taken in this round, one by the query under test and one by the
        // identity query. Both go back here, or the final count would be above 0.
        back->Release();
        static_cast<IUnknown*>(object)->Release();
    }
    // IPersist answers through the configuration part with the filter's own class ID.
    IPersist* persist = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist)), S_OK);
    CLSID clsid{};
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, DMX::CLSID_MpegDemultiplexer));
    persist->Release();
    identity->Release();
    EXPECT_EQ(filter->Release(), 0u);
}

TEST_F(DemuxerFilterTest, StreamParserAnswersIPersistWithItsOwnClass) {
    IBaseFilter* filter = Create(DMX::CLSID_StreamParser);
    ASSERT_NE(filter, nullptr);
    // The three pointers are all used as IPersist, which relies on GetClassID having the same
    // place in each interface's method table.
    for (const IID* iid : {&IID_IPersist, &IID_IPersistStream, &IID_IModuleConfig}) {
        IPersist* persist = nullptr;
        ASSERT_EQ(filter->QueryInterface(*iid, reinterpret_cast<void**>(&persist)), S_OK);
        CLSID clsid{};
        EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
        EXPECT_TRUE(IsEqualGUID(clsid, DMX::CLSID_StreamParser));
        persist->Release();
    }
    filter->Release();
}

// A filter whose navigation manager gives that answer.
class AnsweringFilter : public DemuxerFilter {
public:
    explicit AnsweringFilter(HRESULT answer) : DemuxerFilter(nullptr, nullptr), answer_(answer) {}

protected:
    // Init calls this to get the manager. The result parameter is left untouched, so the caller's
    // initial value stands and Init succeeds whatever answer_ is.
    DMX::NavManager* NewNavManager(HRESULT*) override { return new AnsweringNavigation(this, answer_); }

private:
    HRESULT answer_;
};

TEST_F(DemuxerFilterTest, IIndexConfigIsTheNavigationManagersAnswer) {
    // Two different failures are used to show that the manager's own code comes through. A filter
    // that turned every failure into E_NOINTERFACE would pass the first round and fail the second.
    for (HRESULT answer : {E_NOINTERFACE, E_OUTOFMEMORY, S_OK}) {
        SCOPED_TRACE(answer);
        auto* filter = new AnsweringFilter(answer);
        // A filter made with new starts with a count of 0. Without this first reference, the
        // release of a queried interface would bring the count to 0 and destroy the filter in the
        // middle of the test.
        filter->NonDelegatingAddRef();
        void* object = reinterpret_cast<void*>(1);
        // Before Init there is no manager to ask.
        EXPECT_EQ(filter->NonDelegatingQueryInterface(IID_IIndexConfig, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
        ASSERT_EQ(filter->Init(), S_OK);
        EXPECT_EQ(filter->NonDelegatingQueryInterface(IID_IIndexConfig, &object), answer);
        EXPECT_EQ(object != nullptr, SUCCEEDED(answer));
        // The reference was taken on the filter and not on the manager, so it has to be returned
        // before the last release can report 0.
        if (object != nullptr) static_cast<IUnknown*>(object)->Release();
        EXPECT_EQ(filter->NonDelegatingRelease(), 0u);
    }
}

// A filter whose Init fails as its navigation manager does.
class FailingInitFilter : public DemuxerFilter {
public:
    explicit FailingInitFilter(HRESULT failure) : DemuxerFilter(nullptr, nullptr), failure_(failure) {}

protected:
    // Init has two ways to learn of a failure, and both are used here: a null manager, and a
    // manager that exists but comes with a failure code. In the second case there is a finished
    // object to dispose of as well.
    DMX::NavManager* NewNavManager(HRESULT* result) override {
        if (failure_ == E_OUTOFMEMORY) return nullptr;  // as a failed allocation
        DMX::NavManager* manager = DemuxerFilter::NewNavManager(result);
        *result = failure_;
        return manager;
    }

private:
    HRESULT failure_;
};

TEST_F(DemuxerFilterTest, AFailedInitLeavesNothingBehind) {
    // E_OUTOFMEMORY takes the null path, while the other two leave a real manager behind with a
    // failed result.
    for (HRESULT failure : {E_OUTOFMEMORY, E_FAIL, VFW_E_NOT_FOUND}) {
        SCOPED_TRACE(failure);
        HRESULT hr = S_OK;
        // Complete takes over the new filter: on failure it returns null and the test has no
        // pointer left to release. The code must reach hr, which starts as S_OK so that an
        // unwritten result shows.
        EXPECT_EQ(DemuxerFilter::Complete(new FailingInitFilter(failure), &hr, true), nullptr);
        EXPECT_EQ(hr, failure);
        // Settings are saved only by a filter that loaded them.
        EXPECT_FALSE(UserKeyExists(SettingsKey(L"player.exe")));
    }
    HRESULT hr = S_OK;
    // A null filter stands for a failed allocation of the filter itself and is reported as
    // E_OUTOFMEMORY.
    EXPECT_EQ(DemuxerFilter::Complete(nullptr, &hr, false), nullptr);
    EXPECT_EQ(hr, E_OUTOFMEMORY);
}

TEST_F(DemuxerFilterTest, PinsAreTheInputThenTheOutputs) {
    IBaseFilter* filter = Create(DMX::CLSID_MpegDemultiplexer);
    ASSERT_NE(filter, nullptr);
    DemuxerFilter* impl = Impl(filter);
    EXPECT_EQ(impl->GetPinCount(), 1);
    ASSERT_NE(impl->GetPin(0), nullptr);
    EXPECT_EQ(impl->GetPin(0), impl->InputPin());
    // An index equal to the count is the first one past the end. It and a negative index both give
    // null.
    EXPECT_EQ(impl->GetPin(impl->GetPinCount()), nullptr);
    EXPECT_EQ(impl->GetPin(-1), nullptr);
    EXPECT_EQ(Text(impl->GetPin(0)->Name()), L"Input");

    IEnumPins* pins = nullptr;
    ASSERT_EQ(filter->EnumPins(&pins), S_OK);
    IPin* pin = nullptr;
    ULONG fetched = 0;
    ASSERT_EQ(pins->Next(1, &pin, &fetched), S_OK);
    // Preset to the opposite direction, so that the check fails if the call does not write it.
    PIN_DIRECTION direction = PINDIR_OUTPUT;
    EXPECT_EQ(pin->QueryDirection(&direction), S_OK);
    EXPECT_EQ(direction, PINDIR_INPUT);
    IUnknown* pushed = reinterpret_cast<IUnknown*>(1);
    // IMemInputPin is how an upstream filter pushes samples into a pin. The input refuses it, so a
    // push source cannot connect to it.
    EXPECT_EQ(pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&pushed)), E_NOINTERFACE);
    EXPECT_EQ(pushed, nullptr);
    pin->Release();
    // There is one pin in all, so the second request for one pin gets none and returns S_FALSE.
    EXPECT_EQ(pins->Next(1, &pin, &fetched), S_FALSE);
    pins->Release();

    IPin* found = nullptr;
    ASSERT_EQ(filter->FindPin(WSTR("Input"), &found), S_OK);
    // FindPin returns a counted reference, unlike GetPin, whose results above are not released.
    found->Release();
    EXPECT_EQ(filter->Release(), 0u);
}

TEST_F(DemuxerFilterTest, InputMediaTypesAreTheTable) {
    IBaseFilter* filter = Create(DMX::CLSID_MpegDemultiplexer);
    ASSERT_NE(filter, nullptr);
    DMX::DemuxerPinInput* input = Impl(filter)->InputPin();
    const AMOVIESETUP_MEDIATYPE* table = DMX::DemuxerPinInput::MediaTypes();
    // Indexes 0 to 19 are the whole table, and the pin must offer the entries in table order. It
    // must also accept each type it offers, or a connection made from its own list would fail.
    for (int i = 0; i < 20; ++i) {
        CMediaType mt;
        ASSERT_EQ(input->GetMediaType(i, &mt), S_OK) << i;
        EXPECT_TRUE(IsEqualGUID(*mt.Type(), *table[i].clsMajorType)) << i;
        EXPECT_TRUE(IsEqualGUID(*mt.Subtype(), *table[i].clsMinorType)) << i;
        EXPECT_EQ(input->CheckMediaType(&mt), S_OK) << i;
    }
    CMediaType mt;
    // Past the end is a success code that ends an enumeration, while a negative index is an error.
    EXPECT_EQ(input->GetMediaType(20, &mt), VFW_S_NO_MORE_ITEMS);
    EXPECT_EQ(input->GetMediaType(-1, &mt), E_INVALIDARG);
    EXPECT_EQ(input->GetMediaType(0, nullptr), E_POINTER);
    // These two checks fix positions in the table: entry 3 is the transport stream, and entries 4
    // and 13 share one subtype, so a subtype alone does not name an entry.
    EXPECT_TRUE(IsEqualGUID(*table[3].clsMinorType, MEDIASUBTYPE_MPEG2_TRANSPORT));
    EXPECT_TRUE(IsEqualGUID(*table[13].clsMinorType, *table[4].clsMinorType));
    mt.InitMediaType();
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_MPEG2_VIDEO);
    // The same subtype is refused under the video major type and accepted under the stream one, so
    // the major type takes part in the decision.
    EXPECT_EQ(input->CheckMediaType(&mt), S_FALSE);
    mt.SetType(&MEDIATYPE_Stream);
    EXPECT_EQ(input->CheckMediaType(&mt), S_OK);
    filter->Release();
}

TEST_F(DemuxerFilterTest, StateChangesOfAnUnconnectedFilterInAGraph) {
    auto* graph = new Host::FilterGraph();
    graph->NonDelegatingAddRef();
    IBaseFilter* filter = Create(DMX::CLSID_MpegDemultiplexer);
    ASSERT_NE(filter, nullptr);
    DemuxerFilter* impl = Impl(filter);
    ASSERT_EQ(graph->AddFilter(filter, WSTR("Demultiplexer")), S_OK);

    // Preset to a state that the first Pause does not lead to, so a call that writes nothing is
    // noticed.
    FILTER_STATE state = State_Running;
    EXPECT_EQ(filter->Pause(), S_OK);
    EXPECT_EQ(filter->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Paused);
    EXPECT_FALSE(impl->InputPin()->IsConnected());
    EXPECT_EQ(filter->Pause(), S_OK);  // paused again: only the state is set
    // Run and Stop go through the graph, while the pauses go to the filter directly. Both ways
    // must end in the same reported state, without a connection on any pin.
    EXPECT_EQ(graph->Run(), S_OK);
    EXPECT_EQ(filter->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Running);
    EXPECT_EQ(graph->Stop(), S_OK);
    EXPECT_EQ(filter->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    EXPECT_EQ(filter->Stop(), S_OK);  // already stopped

    FILTER_INFO info{};
    EXPECT_EQ(filter->QueryFilterInfo(&info), S_OK);
    EXPECT_EQ(Text(info.achName), L"Demultiplexer");
    // QueryFilterInfo adds a reference to the graph it reports, which the caller has to give back.
    if (info.pGraph != nullptr) info.pGraph->Release();
    filter->Release();
    graph->NonDelegatingRelease();
}

TEST_F(DemuxerFilterTest, OutputPinsJoinAndLeaveThePinList) {
    auto* filter = static_cast<DemuxerFilter*>(DemuxerFilter::CreateDemuxer(nullptr, nullptr));
    ASSERT_NE(filter, nullptr);
    filter->NonDelegatingAddRef();
    // Taken before the pin is added, as the base for the comparison below.
    const LONG version = filter->GetPinVersion();
    HRESULT hr = S_OK;
    auto* pin = new DMX::DemuxerPinOutputSimple(filter, filter->FilterLock(), &hr, WSTR("Video"), nullptr,
                                                SPL::StreamIdentifier(), 0);
    EXPECT_EQ(filter->OnStreamAdded(pin, new DMX::SRStreamVoid(SPL::StreamIdentifier(), 0)), E_NOTIMPL);  // no graph to tell
    // The failure code concerns the notification alone. The pin and its stream have joined by now:
    // the count goes from 1 to 2, the output follows the input at index 1, and the stream root
    // holds one stream.
    EXPECT_EQ(filter->GetPinCount(), 2);
    EXPECT_EQ(filter->GetPin(1), pin);
    EXPECT_EQ(filter->GetSRRoot()->StreamCount(), 1u);
    // Pin enumerators compare this version to notice that the list has changed under them, so
    // adding a pin has to raise it.
    EXPECT_GT(filter->GetPinVersion(), version);
    EXPECT_EQ(filter->Pause(), S_OK);
    EXPECT_EQ(filter->Stop(), S_OK);
    // Only outputs go, and the input keeps index 0. The local pin pointer is not used after this
    // call.
    filter->RemoveAllOutputPins();
    EXPECT_EQ(filter->GetPinCount(), 1);
    EXPECT_EQ(filter->GetPin(1), nullptr);
    filter->NonDelegatingRelease();
}

// An output pin whose activation runs out of memory.
class ThrowingPin : public DMX::DemuxerPinOutputSimple {
public:
    ThrowingPin(DemuxerFilter* filter, HRESULT* result)
        : DMX::DemuxerPinOutputSimple(filter, filter->FilterLock(), result, WSTR("Video"), nullptr,
                                      SPL::StreamIdentifier(), 0) {}
    // Pausing the filter activates its pins, so the exception starts deep inside Pause, while the
    // filter lock is held.
    HRESULT Active() override { throw std::bad_alloc(); }
};

TEST_F(DemuxerFilterTest, AnExceptionDuringPauseIsAnUnexpectedFailure) {
    auto* filter = static_cast<DemuxerFilter*>(DemuxerFilter::CreateDemuxer(nullptr, nullptr));
    ASSERT_NE(filter, nullptr);
    filter->NonDelegatingAddRef();
    HRESULT hr = S_OK;
    filter->OnStreamAdded(new ThrowingPin(filter, &hr), nullptr);
    // The exception must not leave a COM method. It becomes E_UNEXPECTED, even though a bad_alloc
    // could suggest E_OUTOFMEMORY.
    EXPECT_EQ(filter->Pause(), E_UNEXPECTED);
    // The filter lock was released: another thread can take it.
    std::thread other([filter] { EXPECT_EQ(filter->Stop(), S_OK); });
    // Another thread is needed because the lock can be taken again by the thread that owns it, so
    // a Stop from here would succeed even with the lock still held. A lock left behind shows as a
    // hang in this join. The join also has to come before the release, since the thread uses the
    // filter without a reference of its own.
    other.join();
    filter->NonDelegatingRelease();
}

TEST_F(DemuxerFilterTest, PagesPerVariant) {
    for (const Variant& variant : kVariants) {
        SCOPED_TRACE(variant.name);
        IBaseFilter* filter = Create(*variant.clsid);
        ASSERT_NE(filter, nullptr);
        ISpecifyPropertyPages* pages = nullptr;
        ASSERT_EQ(filter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages)), S_OK);
        CAUUID list{};
        ASSERT_EQ(pages->GetPages(&list), S_OK);
        // GetPages allocates the array and the caller frees it. The IDs are copied out first so
        // that the array is already freed when a size assertion below ends the test early.
        std::vector<GUID> ids(list.pElems, list.pElems + list.cElems);
        CoTaskMemFree(list.pElems);
        if (variant.streamParser) {
            ASSERT_EQ(ids.size(), 1u);
            EXPECT_TRUE(IsEqualGUID(ids[0], CLSID_AboutPageParser));
        } else {
            ASSERT_EQ(ids.size(), 2u);
            EXPECT_TRUE(IsEqualGUID(ids[0], CLSID_AboutPageDemuxer));
            EXPECT_TRUE(IsEqualGUID(ids[1], CLSID_SettingsPage));
        }
        EXPECT_EQ(pages->GetPages(nullptr), E_POINTER);
        pages->Release();

        LPWSTR vendor = nullptr;
        ASSERT_EQ(filter->QueryVendorInfo(&vendor), S_OK);
        EXPECT_EQ(Text(vendor), variant.streamParser ? L"Zelmora Stream Parser" : L"Zelmora MPEG Demultiplexer");
        // The vendor string follows the same rule as the page list: allocated by the filter, freed
        // by the caller.
        CoTaskMemFree(vendor);
        EXPECT_EQ(filter->QueryVendorInfo(nullptr), E_POINTER);
        filter->Release();
    }
}

}  // namespace
}  // namespace FilterTest
