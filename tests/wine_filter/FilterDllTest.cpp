// The filter's DLL as Windows programs meet it, under Wine: regsvr32
// registers and unregisters it, Wine's filter mapper finds it by merit,
// COM creates its five classes, Wine's graph runs it, and it keeps its
// settings under this program's name.

#include <windows.h>

#include <dshow.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/DemuxerSettingIds.h"
#include "config/pages/PageClassIds.h"
#include "filter/DemuxerFilter.h"
#include "platform/dshow/FilterData.h"
#include "tests/wine/FilterModule.h"
#include "tests/wine/WineGraph.h"
#include "tests/wine/WinePrograms.h"

namespace WineTest {
namespace {

// The mapper sorts by merit, so the demultiplexer has to come before the stream parser. Both
// values are also thresholds in the registration test, which checks the parser at exactly its
// merit and one above it.
constexpr DWORD kDemuxerMerit = 0x00800100;
constexpr DWORD kStreamParserMerit = 0x00400000;
const wchar_t kSettingsKey[] = L"Software\\Zelmora\\Zelmora MPEG Demultiplexer";
// The last part is this test program's own file name, under which the filter keeps the settings of
// its host. Renaming the executable means changing it here.
const wchar_t kHostKey[] = L"Software\\Zelmora\\Zelmora MPEG Demultiplexer\\wine_filter_tests.exe";

const CLSID* const kClasses[] = {&DMX::CLSID_MpegDemultiplexer, &DMX::CLSID_StreamParser, &CLSID_SettingsPage,
                                 &CLSID_AboutPageDemuxer, &CLSID_AboutPageParser};

// A GUID in braces takes 38 characters plus the terminator, so 40 is enough; StringFromGUID2
// answers 0 if it does not fit, which gives an empty string.
std::wstring GuidText(REFGUID guid) {
    wchar_t text[40] = {};
    return StringFromGUID2(guid, text, 40) > 0 ? std::wstring(text) : std::wstring();
}

std::wstring Dll() { return WindowsPath(DMX_FILTER_DLL); }

long Regsvr32(bool unregister) { return WineTest::Regsvr32(Dll(), unregister); }

// Whatever makes the open fail counts as absent, not just a missing key.
bool KeyExists(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Asks for the size first, then reads into a buffer of that size. type is set to REG_NONE before
// the key is opened, so a missing key gives an empty result whose type matches none that the
// callers look for.
std::vector<BYTE> ReadValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD& type) {
    std::vector<BYTE> bytes;
    type = REG_NONE;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return bytes;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        bytes.resize(size);
        if (RegQueryValueExW(key, name, nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS) bytes.clear();
        bytes.resize(size);
    }
    RegCloseKey(key);
    return bytes;
}

// Accepts REG_SZ alone; other types read as empty. A null name reads the key's default value. The
// stored size includes the terminator, which is stripped so that comparisons work: "Both" is 10
// bytes, thus 5 characters, and 4 after the loop.
std::wstring ReadText(HKEY root, const std::wstring& path, const wchar_t* name) {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes = ReadValue(root, path, name, type);
    if (type != REG_SZ || bytes.size() < sizeof(wchar_t)) return {};
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

// The result is wider than a DWORD so that -1 can mean missing or of the wrong type without
// clashing with a stored 0xFFFFFFFF.
long long ReadDword(HKEY root, const std::wstring& path, const wchar_t* name) {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes = ReadValue(root, path, name, type);
    if (type != REG_DWORD || bytes.size() != sizeof(DWORD)) return -1;
    DWORD value = 0;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// Creates the missing keys along the path as well, so one call can set up a nested key. The
// function returns void because ASSERT_EQ requires it; a failed assertion leaves this helper, not
// the calling test.
void WriteDword(const std::wstring& path, const wchar_t* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// Path below HKEY_CLASSES_ROOT of the filter's entry in the legacy filter category, where its
// FriendlyName and FilterData are stored.
std::wstring FilterEntry(REFCLSID clsid) {
    return L"CLSID\\" + GuidText(CLSID_LegacyAmFilterCategory) + L"\\Instance\\" + GuidText(clsid);
}

// A filter that Wine's mapper offers for a transport-stream input, with
// the merit it read back from the filter's registration.
struct Match {
    // Stays empty if the moniker's property bag gives no CLSID text, just as merit stays 0 if
    // FilterData cannot be decoded; the entry is still listed.
    std::wstring clsid;
    DWORD merit = 0;
};

// What the mapper offers at merit or above, in its order (highest merit
// first). The legacy filter category itself has merit MERIT_NORMAL: the
// mapper looks into it only for a threshold up to that.
std::vector<Match> MatchingFilters(DWORD merit) {
    std::vector<Match> matches;
    ComPtr<IFilterMapper2> mapper;
    if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                reinterpret_cast<void**>(mapper.GetAddressOf()))))
        return matches;
    // Types are passed as pairs of major type and subtype, so these two GUIDs count as one input
    // type in the call below.
    const GUID inputTypes[2] = {MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_TRANSPORT};
    ComPtr<IEnumMoniker> found;
    // The match is not exact, an input pin is required, and neither rendering nor an output pin is
    // asked for. Any answer but S_OK, including S_FALSE, gives an empty list.
    if (mapper->EnumMatchingFilters(&found, 0, FALSE, merit, TRUE, 1, inputTypes, nullptr, nullptr, FALSE, FALSE, 0,
                                    nullptr, nullptr, nullptr) != S_OK)
        return matches;
    ComPtr<IMoniker> moniker;
    while (found->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                          reinterpret_cast<void**>(bag.GetAddressOf()))))
            continue;
        Match match;
        VARIANT value;
        VariantInit(&value);
        if (SUCCEEDED(bag->Read(L"CLSID", &value, nullptr)) && value.vt == VT_BSTR) match.clsid = value.bstrVal;
        // Frees the string and sets the variant back to VT_EMPTY, so that the next Read is not
        // asked to convert to the type of the previous value.
        VariantClear(&value);
        if (SUCCEEDED(bag->Read(L"FilterData", &value, nullptr)) && value.vt == (VT_ARRAY | VT_UI1)) {
            void* bytes = nullptr;
            // Access locks the array, and a locked array cannot be destroyed. It must therefore be
            // unaccessed before VariantClear, whether or not decoding succeeded. The elements are
            // single bytes, so their count is the size in bytes.
            if (SUCCEEDED(SafeArrayAccessData(value.parray, &bytes))) {
                Platform::FilterData decoded;
                const size_t size = value.parray->rgsabound[0].cElements;
                if (Platform::DecodeFilterData(static_cast<const BYTE*>(bytes), size, decoded)) match.merit = decoded.merit;
                SafeArrayUnaccessData(value.parray);
            }
        }
        VariantClear(&value);
        matches.push_back(match);
    }
    return matches;
}

// Index of clsid in matches, or -1.
int Rank(const std::vector<Match>& matches, REFCLSID clsid) {
    const std::wstring wanted = GuidText(clsid);
    for (size_t i = 0; i < matches.size(); ++i) {
        // Ignores case, since the registered text may write the hexadecimal digits differently
        // from StringFromGUID2.
        if (_wcsicmp(matches[i].clsid.c_str(), wanted.c_str()) == 0) return static_cast<int>(i);
    }
    return -1;
}

// Gives each test a COM apartment, the DLL loaded straight from its path, and an empty settings
// key. Tests must drop their references before they return, because TearDown asks the DLL whether
// any object is still alive.
class FilterDllTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(SUCCEEDED(com_.Result()));
        ASSERT_TRUE(module_.Loaded()) << "cannot load " << DMX_FILTER_DLL;
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    }
    void TearDown() override {
        // Leave the shared prefix as it was found: a registered merit changes
        // what automatic connection picks for every later test.
        if (KeyExists(HKEY_CLASSES_ROOT, L"CLSID\\" + GuidText(DMX::CLSID_MpegDemultiplexer))) Regsvr32(true);
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
        EXPECT_EQ(module_.CanUnloadNow(), S_OK) << "the filter DLL still has live objects";
        // Counts the objects of the code built into this program, which the DLL's own answer above
        // does not cover.
        EXPECT_EQ(CUnknown::LiveObjectCount(), 0);
    }

    // Declared before module_, so COM is initialised before the DLL is loaded and shut down after
    // it is let go.
    ComApartment com_;
    FilterModule module_{Dll()};
};

TEST_F(FilterDllTest, Regsvr32RegistersAndRemovesEverything) {
    // Settings left from earlier use. The nested key makes sure that registering removes the whole
    // tree, as deleting a single key fails while it has subkeys.
    WriteDword(std::wstring(kSettingsKey) + L"\\Default", L"Settings Version", 1);
    WriteDword(std::wstring(kSettingsKey) + L"\\some.exe\\nested", L"Init data length", 5);
    ASSERT_EQ(Regsvr32(false), 0);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kSettingsKey));

    for (const CLSID* clsid : kClasses) {
        SCOPED_TRACE(GuidText(*clsid));
        const std::wstring server = L"CLSID\\" + GuidText(*clsid) + L"\\InprocServer32";
        // The default value of InprocServer32 is the path COM loads; it is compared without case,
        // as Windows paths are.
        EXPECT_EQ(_wcsicmp(ReadText(HKEY_CLASSES_ROOT, server, nullptr).c_str(), Dll().c_str()), 0);
        EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, server, L"ThreadingModel"), L"Both");
    }
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"Filter\\" + GuidText(DMX::CLSID_MpegDemultiplexer)));

    struct Expected {
        const CLSID* clsid;
        const wchar_t* name;
        DWORD merit;
    };
    for (const Expected& e : {Expected{&DMX::CLSID_MpegDemultiplexer, L"Zelmora MPEG Demultiplexer", kDemuxerMerit},
                              Expected{&DMX::CLSID_StreamParser, L"Zelmora Stream Parser", kStreamParserMerit}}) {
        SCOPED_TRACE(e.merit);
        EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, FilterEntry(*e.clsid), L"FriendlyName"), e.name);
        DWORD type = REG_NONE;
        const std::vector<BYTE> data = ReadValue(HKEY_CLASSES_ROOT, FilterEntry(*e.clsid), L"FilterData", type);
        ASSERT_EQ(type, static_cast<DWORD>(REG_BINARY));
        Platform::FilterData decoded;
        ASSERT_TRUE(Platform::DecodeFilterData(data.data(), data.size(), decoded));
        EXPECT_EQ(decoded.merit, e.merit);
        // These are the pins written in the registration, not those of a live filter, which starts
        // with just its input. The counts must follow any change to the registered media types.
        ASSERT_EQ(decoded.pins.size(), 3u);
        EXPECT_EQ(decoded.pins[0].mediaTypes.size(), 20u);
        EXPECT_EQ(decoded.pins[1].mediaTypes.size(), 4u);
        EXPECT_EQ(decoded.pins[2].mediaTypes.size(), 2u);
    }

    // Wine's mapper offers both, with their merits, the demultiplexer first;
    // the stream parser not above its own merit.
    const std::vector<Match> offered = MatchingFilters(MERIT_DO_NOT_USE + 1);
    const int demuxer = Rank(offered, DMX::CLSID_MpegDemultiplexer);
    const int parser = Rank(offered, DMX::CLSID_StreamParser);
    ASSERT_GE(demuxer, 0);
    ASSERT_GE(parser, 0);
    // Ranks are list positions, so the smaller one is offered first.
    EXPECT_LT(demuxer, parser);
    EXPECT_EQ(offered[static_cast<size_t>(demuxer)].merit, kDemuxerMerit);
    EXPECT_EQ(offered[static_cast<size_t>(parser)].merit, kStreamParserMerit);
    for (size_t i = 0; i < offered.size(); ++i) {
        if (offered[i].merit > kDemuxerMerit) ADD_FAILURE() << "offered above the demultiplexer: " << i;
    }
    // The threshold is inclusive: at 0x00400000 the parser is still offered, at 0x00400001 it is
    // gone and the demultiplexer remains. Both thresholds lie below MERIT_NORMAL, so the mapper
    // still looks into the category.
    EXPECT_GE(Rank(MatchingFilters(kStreamParserMerit), DMX::CLSID_StreamParser), 0);
    EXPECT_EQ(Rank(MatchingFilters(kStreamParserMerit + 1), DMX::CLSID_StreamParser), -1);
    EXPECT_GE(Rank(MatchingFilters(kStreamParserMerit + 1), DMX::CLSID_MpegDemultiplexer), 0);

    // Registered, COM makes every class by its ID.
    for (const CLSID* clsid : kClasses) {
        SCOPED_TRACE(GuidText(*clsid));
        // Released at the end of each round, so no instance outlives the loop.
        ComPtr<IUnknown> object;
        EXPECT_EQ(CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(object.GetAddressOf())),
                  S_OK);
    }
    // Creating a filter writes default settings, so the objects made above may have brought the
    // key back.
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);

    ASSERT_EQ(Regsvr32(true), 0);
    for (const CLSID* clsid : kClasses) EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"CLSID\\" + GuidText(*clsid)));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, FilterEntry(DMX::CLSID_MpegDemultiplexer)));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, FilterEntry(DMX::CLSID_StreamParser)));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"Filter\\" + GuidText(DMX::CLSID_MpegDemultiplexer)));
    // Asks the mapper again, since the list taken earlier still holds both filters.
    EXPECT_EQ(Rank(MatchingFilters(MERIT_DO_NOT_USE + 1), DMX::CLSID_MpegDemultiplexer), -1);
    EXPECT_EQ(Rank(MatchingFilters(MERIT_DO_NOT_USE + 1), DMX::CLSID_StreamParser), -1);
}

TEST_F(FilterDllTest, TheFilterRunsInWinesGraph) {
    for (const CLSID* clsid : {&DMX::CLSID_MpegDemultiplexer, &DMX::CLSID_StreamParser}) {
        SCOPED_TRACE(GuidText(*clsid));
        WineGraph graph;
        ASSERT_EQ(graph.Result(), S_OK);
        ComPtr<IBaseFilter> filter;
        // Goes through the loaded module instead of CoCreateInstance, so this test needs no
        // registration.
        ASSERT_EQ(module_.Create(*clsid, IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf())), S_OK);
        ASSERT_EQ(graph.Add(filter.Get(), L"Demultiplexer"), S_OK);
        CLSID reported{};
        EXPECT_EQ(filter->GetClassID(&reported), S_OK);
        EXPECT_TRUE(IsEqualGUID(reported, *clsid));

        ComPtr<IEnumPins> pins;
        ASSERT_EQ(filter->EnumPins(&pins), S_OK);
        std::vector<std::wstring> names;
        ComPtr<IPin> pin;
        while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
            PIN_INFO info{};
            ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
            names.emplace_back(info.achName);
            EXPECT_EQ(info.dir, PINDIR_INPUT);
            // QueryPinInfo hands out a reference to the filter. Keeping it would leave the filter
            // alive and make TearDown's CanUnloadNow check fail.
            if (info.pFilter != nullptr) info.pFilter->Release();
        }
        // With nothing connected, the input is the only pin; output pins appear once there is a
        // stream.
        EXPECT_EQ(names, std::vector<std::wstring>{L"Input"});

        ComPtr<ISpecifyPropertyPages> pages;
        ASSERT_EQ(filter.As(&pages), S_OK);
        CAUUID list{};
        ASSERT_EQ(pages->GetPages(&list), S_OK);
        EXPECT_EQ(list.cElems, *clsid == DMX::CLSID_StreamParser ? 1u : 2u);
        // The caller owns the page list that GetPages allocated.
        CoTaskMemFree(list.pElems);

        EXPECT_EQ(graph.Control()->Pause(), S_OK);
        OAFilterState state = State_Stopped;
        // State changes may finish later, so GetState waits up to 1000 ms for the new state before
        // it is compared.
        EXPECT_EQ(graph.Control()->GetState(1000, &state), S_OK);
        EXPECT_EQ(state, State_Paused);
        // Run may return S_FALSE while the change is still under way, so any success code is
        // accepted.
        EXPECT_TRUE(SUCCEEDED(graph.Control()->Run()));
        EXPECT_EQ(graph.Control()->GetState(1000, &state), S_OK);
        EXPECT_EQ(state, State_Running);
        EXPECT_EQ(graph.Control()->Stop(), S_OK);
        EXPECT_EQ(graph.Control()->GetState(1000, &state), S_OK);
        EXPECT_EQ(state, State_Stopped);
    }
}

TEST_F(FilterDllTest, SettingsAreKeptUnderThisProgramsName) {
    const std::wstring defaults = std::wstring(kSettingsKey) + L"\\Default";
    {
        // The block ends the life of both references, filter and config, because the checks after
        // it depend on the filter being destroyed.
        ComPtr<IBaseFilter> filter;
        ASSERT_EQ(module_.Create(DMX::CLSID_MpegDemultiplexer, IID_IBaseFilter,
                                 reinterpret_cast<void**>(filter.GetAddressOf())),
                  S_OK);
        // Creating a filter is enough to write the defaults, but this program's own key must not
        // appear until a setting has been changed.
        EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, defaults, L"Settings Version"), 1);
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kHostKey));
        ComPtr<IModuleConfig> config;
        ASSERT_EQ(filter->QueryInterface(IID_IModuleConfig, reinterpret_cast<void**>(config.GetAddressOf())), S_OK);
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_UI4;
        value.ulVal = 65536;
        EXPECT_EQ(config->SetValue(&DMX::ParamId::InitDataLength, &value), S_OK);
        EXPECT_EQ(config->CommitChanges(nullptr), S_OK);
    }
    // Saved at destruction, and loaded by the next filter of this program.
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kHostKey, L"Settings Version"), 1);
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kHostKey, L"Init data length"), 65536);
    // The change went to the program's key alone: Default still holds 0x400000 (4194304), not
    // 65536.
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, defaults, L"Init data length"), 0x400000);
    ComPtr<IBaseFilter> again;
    // Deliberately the other class: the stream parser reads the value that the demultiplexer
    // saved, so the two share one set of settings per program.
    ASSERT_EQ(module_.Create(DMX::CLSID_StreamParser, IID_IBaseFilter, reinterpret_cast<void**>(again.GetAddressOf())),
              S_OK);
    ComPtr<IModuleConfig> config;
    ASSERT_EQ(again->QueryInterface(IID_IModuleConfig, reinterpret_cast<void**>(config.GetAddressOf())), S_OK);
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(config->GetValue(&DMX::ParamId::InitDataLength, &value), S_OK);
    EXPECT_EQ(value.ulVal, 65536u);
}

// Passed as the context pointer to the callbacks below, which count their calls here. It must
// outlive the filters that hold its address.
struct HostCallbacks {
    int timeToFrameCalls = 0;
    int frameToPositionCalls = 0;
    double seconds = 2.5;
};

// Times are in units of 100 ns, so 400000 is 40 ms, or 25 frames a second: 40000000 (4 s) gives
// frame 100.
uint32_t WINAPI TimeToFrame(int64_t time, void* context) {
    ++static_cast<HostCallbacks*>(context)->timeToFrameCalls;
    return static_cast<uint32_t>(time / 400000);
}

bool WINAPI FrameToPosition(uint32_t frame, void* record, void* context) {
    ++static_cast<HostCallbacks*>(context)->frameToPositionCalls;
    // Widened before multiplying, so large frame numbers do not overflow 32 bits. Each frame
    // counts as one 188-byte packet, which puts frame 100 at 18800.
    const int64_t position = int64_t{frame} * 188;
    // Writes just the position into the caller's record, by memcpy because the offset need not be
    // aligned for an int64_t.
    std::memcpy(static_cast<uint8_t*>(record) + DMX::kOutsidePositionByteOffset, &position, sizeof position);
    return true;
}

// Unlike the other two, this callback receives the address of the field that holds the context,
// hence the extra dereference. It answers in seconds.
double WINAPI Duration(void** contextField) { return static_cast<HostCallbacks*>(*contextField)->seconds; }

TEST_F(FilterDllTest, OutsideSeekingCallbacksOfThisProgram) {
    HostCallbacks host;
    // The DLL's filter takes them through its interface.
    {
        // This part checks only that the setters accept the callbacks; the filter is released
        // without having to call them.
        ComPtr<IBaseFilter> filter;
        ASSERT_EQ(module_.Create(DMX::CLSID_MpegDemultiplexer, IID_IBaseFilter,
                                 reinterpret_cast<void**>(filter.GetAddressOf())),
                  S_OK);
        ComPtr<IMPEGSplitterSeeking> seeking;
        ASSERT_EQ(filter->QueryInterface(IID_IMPEGSplitterSeeking, reinterpret_cast<void**>(seeking.GetAddressOf())),
                  S_OK);
        EXPECT_EQ(seeking->Reserved(), S_OK);
        EXPECT_EQ(seeking->SetTimeToFrameCallback(&TimeToFrame, &host), S_OK);
        EXPECT_EQ(seeking->SetFrameToPositionCallback(&FrameToPosition, &host), S_OK);
        EXPECT_EQ(seeking->SetDurationCallback(&Duration, &host), S_OK);
    }
    // And the filter built into this program calls them as navigation does.
    HRESULT hr = S_OK;
    CUnknown* made = DMX::DemuxerFilter::CreateDemuxer(nullptr, &hr);
    ASSERT_NE(made, nullptr);
    // The test's own reference, given back by NonDelegatingRelease at the end. It keeps the filter
    // alive after seeking is reset.
    made->NonDelegatingAddRef();
    auto* filter = static_cast<DMX::DemuxerFilter*>(made);
    ComPtr<IMPEGSplitterSeeking> seeking;
    ASSERT_EQ(filter->NonDelegatingQueryInterface(IID_IMPEGSplitterSeeking,
                                                  reinterpret_cast<void**>(seeking.GetAddressOf())),
              S_OK);
    seeking->SetTimeToFrameCallback(&TimeToFrame, &host);
    seeking->SetFrameToPositionCallback(&FrameToPosition, &host);
    seeking->SetDurationCallback(&Duration, &host);
    seeking.Reset();
    // Borrowed from the filter, so it may be used only until the release below.
    DMX::NavOutsideSeeking* outside = filter->GetSRRoot()->OutsideSeeking();
    EXPECT_TRUE(outside->HasPositionCallbacks());
    uint8_t record[DMX::kOutsidePositionRecordSize];
    // Runs both callbacks in turn: 40000000 becomes frame 100, and frame 100 becomes byte 18800 in
    // the record. The counters must then be exactly 1, which also shows that the DLL's filter
    // called neither of them.
    EXPECT_EQ(outside->LookupPosition(40000000, record), S_OK);
    int64_t position = 0;
    std::memcpy(&position, record + DMX::kOutsidePositionByteOffset, sizeof position);
    EXPECT_EQ(position, 100 * 188);
    EXPECT_EQ(host.timeToFrameCalls, 1);
    EXPECT_EQ(host.frameToPositionCalls, 1);
    // The callback's 2.5 seconds come back in units of 100 ns: 2.5 * 10000000 = 25000000.
    EXPECT_EQ(outside->GetExternalDuration(), 25000000);
    made->NonDelegatingRelease();
}

}  // namespace
}  // namespace WineTest
