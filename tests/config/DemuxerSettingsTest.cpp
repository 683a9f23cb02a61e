/*
 * Checks the demultiplexer's settings record and the seventeen parameters bound to it: the fresh
 * table, direct writes by the filter, comparison, copying, and transfer to and from another
 * configuration object. Tests build their own objects, so no state carries over between them. A
 * record bound to a configuration leaves its path strings to the parameters, while one built with
 * EConfig(false) owns them, and the copying tests turn on that difference. RecordingConfig plays
 * the other side of StoreToConfig and LoadFromConfig. The last tests cover the zmstring text class
 * and copying a configuration while another thread commits text.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <thread>

#include "config/ScopedVariant.h"
#include "config/zmstring.h"
#include "platform/com/CUnknown.h"
#include "tests/config/ConfigTestSupport.h"

namespace {

using namespace ConfigTest;
using ModuleConfig::ScopedVariant;
namespace Id = DMX::ParamId;

// The expected arrays are parallel and indexed by table position, so adding or moving a parameter
// means changing names, readOnly, visible, defaults and DemuxerParamIds together.
TEST(DemuxerSettingsTest, FreshTable) {
    TestDemuxer config;
    ASSERT_EQ(config.ParamCount(), 17u);
    const char* names[] = {"Stream type", "Subpicture support", "Init mode", "Init data length",
                           "Disable navigation scan", "Disable navigation", "Always PTS navigation",
                           "Disable navigation init scan", "External specified duration", "PTS jump threshold",
                           "Base time", "Indexing mode", "Index to load", "Index to save", "Disable IDR search",
                           "Use PTS as MediaTime", "Support TS without PSI /*limited*/"};
    const bool readOnly[] = {true, false, false, false, false, false, false, false, false,
                             false, true, false, false, false, false, false, false};
    const bool visible[] = {true, true, true, true, true, true, false, true, false,
                            false, false, false, false, false, true, true, true};
    // Values are in Render's notation: 4194304 is 0x400000, and 9223372036854775807 is the largest
    // int64_t, as the record checks below repeat. True renders as bool:1, not bool:-1.
    const char* defaults[] = {"i4:0", "bool:0", "i4:0", "ui4:4194304", "bool:0", "bool:0", "bool:0", "bool:0",
                              "i8:9223372036854775807", "i8:15000000", "i8:9223372036854775807", "i4:0",
                              "bstr:", "bstr:", "bool:1", "bool:0", "bool:1"};
    // Pending and committed values must both equal the default, because nothing has been set yet.
    for (size_t i = 0; i < 17; ++i) {
        ModuleConfig::CBaseParam* param = config.ParamAt(i);
        EXPECT_TRUE(param->Id() == DemuxerParamIds()[i]) << i;
        EXPECT_EQ(Utf8(param->Name().c_str()), names[i]);
        EXPECT_EQ(param->ReadOnly(), readOnly[i]) << names[i];
        EXPECT_EQ(param->Visible(), visible[i]) << names[i];
        EXPECT_FALSE(param->IsChanged());
        EXPECT_EQ(ParamValue(config, param->Id(), true), defaults[i]) << names[i];
        EXPECT_EQ(ParamValue(config, param->Id(), false), defaults[i]) << names[i];
    }
    // The same defaults must also stand in the bound record, which the filter reads directly
    // without going through the parameters.
    const DMX::EConfig& record = *config.GetConfig();
    EXPECT_EQ(record.initDataLength, 4194304u);
    EXPECT_EQ(record.ptsJumpThreshold, 15000000);
    EXPECT_EQ(record.externalDuration, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(record.baseTime, std::numeric_limits<int64_t>::max());
    EXPECT_TRUE(record.disableIDRSearch);
    EXPECT_TRUE(record.supportTSWithoutPSI);
    // SysStringLen answers 0 for a null BSTR too, so the null check is what tells an empty path
    // from a missing one. A bound record starts with empty strings, a free one with null.
    ASSERT_NE(record.indexToLoad, nullptr);
    EXPECT_EQ(SysStringLen(record.indexToLoad), 0u);
    ASSERT_NE(record.indexToSave, nullptr);
    // The parameters free the bound record's paths; if the record owned them as well, they would
    // be freed twice.
    EXPECT_FALSE(record.ownsStrings);
    EXPECT_EQ(record.streamType, ZM_COMMON::ST_UNKNOWN);
    EXPECT_FALSE(record.subpictureSupport || record.disableNavigation || record.alwaysPTSNavigation ||
                 record.disableNavigationScan || record.disableNavigationInitScan || record.usePTSAsMediaTime);
    EXPECT_EQ(record.spare, 0u);
    EXPECT_EQ(config.GetSettingsVersion(), 1u);
}

TEST(DemuxerSettingsTest, ParametersGoWithTheirConfiguration) {
    // Counted relative to the start, because objects from elsewhere in the process may be alive.
    const LONG before = CUnknown::LiveObjectCount();
    {
        TestDemuxer config;
        // One counted object for each of the seventeen parameters; the configuration itself does
        // not add to the count.
        EXPECT_EQ(CUnknown::LiveObjectCount(), before + 17);
        IParamConfig* held = Param(config, Id::InitMode);  // a host's reference does not keep it alive
        held->Release();
    }
    EXPECT_EQ(CUnknown::LiveObjectCount(), before);
}

TEST(DemuxerSettingsTest, ListsOfTheEnumerations) {
    TestDemuxer config;
    IParamConfig* streamType = Param(config, Id::StreamType);
    LONG count = 0;
    // With null arrays the call reports just the number of entries and answers S_FALSE. That
    // number then serves as the capacity in the second call.
    EXPECT_EQ(streamType->EnumValidValues(&count, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(count, 22);
    BSTR names[22] = {};
    ASSERT_EQ(streamType->EnumValidValues(&count, nullptr, names), S_OK);
    EXPECT_EQ(Utf8(names[4]), "MPEG2 Video only");
    EXPECT_EQ(Utf8(names[19]), "VideoSoft H264");
    // The 22 entries run from 0 to 21, so this is the last one.
    EXPECT_EQ(Utf8(names[21]), "DVD Subpictures");
    // The names are BSTRs handed to the caller, who has to free them.
    for (BSTR name : names) SysFreeString(name);
    streamType->Release();
    IParamConfig* indexing = Param(config, Id::IndexingMode);
    BSTR last = nullptr;
    // The list holds VT_UI4 entries, so the search has to convert this VT_I4 before 3 can match.
    VARIANT three = MakeI4(3);
    ASSERT_EQ(indexing->FindValidValue(&three, &last), S_OK);
    EXPECT_EQ(Utf8(last), "Auto load, create if need, store");
    SysFreeString(last);
    indexing->Release();
}

TEST(DemuxerSettingsTest, FilterWritesReadOnlyFieldsDirectly) {
    TestDemuxer config;
    VARIANT value = MakeI4(3);
    // SetValue is the host's way in and refuses read-only parameters. The setters below are the
    // filter's way in and skip that check.
    EXPECT_EQ(config.SetValue(&Id::StreamType, &value), E_ACCESSDENIED);
    value = MakeI8(5);
    EXPECT_EQ(config.SetValue(&Id::BaseTime, &value), E_ACCESSDENIED);
    config.SetStreamType(3);
    config.SetBaseTime(123456);
    EXPECT_EQ(ParamValue(config, Id::StreamType, true), "i4:3");
    EXPECT_EQ(ParamValue(config, Id::BaseTime, false), "i8:123456");  // read-only: committed either way
    // One call fills both paths, and they are committed at once, with no CommitChanges.
    ASSERT_EQ(config.SetIndexNames(WSTR("movie.inx")), S_OK);
    EXPECT_EQ(ParamValue(config, Id::IndexToLoad, true), "bstr:movie.inx");
    EXPECT_EQ(ParamValue(config, Id::IndexToSave, true), "bstr:movie.inx");
}

TEST(DemuxerSettingsTest, DiffersFromLooksAtTheReopeningSettingsOnly) {
    // Each case changes one field in one of two default records, so the answer depends on that
    // field alone.
    struct Case {
        const char* field;
        std::function<void(DMX::EConfig&)> change;
        // What DiffersFrom must answer once the field is changed. A new field in EConfig needs a
        // case here that states which group it belongs to.
        bool differs;
    };
    // The changed value must differ from the default, or a true case would prove nothing:
    // disableIDRSearch and supportTSWithoutPSI start as true and are therefore set to false.
    const Case cases[] = {
        {"streamType", [](DMX::EConfig& c) { c.streamType = ZM_COMMON::ST_AAC; }, false},
        {"usePTSAsMediaTime", [](DMX::EConfig& c) { c.usePTSAsMediaTime = true; }, false},
        {"baseTime", [](DMX::EConfig& c) { c.baseTime = 1; }, false},
        {"indexingMode", [](DMX::EConfig& c) { c.indexingMode = MODE_INDEXING_AUTO_LOAD; }, false},
        {"indexToLoad", [](DMX::EConfig& c) { c.indexToLoad = SysAllocString(WSTR("x")); }, false},
        {"disableNavigation", [](DMX::EConfig& c) { c.disableNavigation = true; }, true},
        {"subpictureSupport", [](DMX::EConfig& c) { c.subpictureSupport = true; }, true},
        {"initMode", [](DMX::EConfig& c) { c.initMode = INIT_MODE_SIMPLE; }, true},
        {"spare", [](DMX::EConfig& c) { c.spare = 1; }, true},
        {"initDataLength", [](DMX::EConfig& c) { c.initDataLength = 1; }, true},
        {"alwaysPTSNavigation", [](DMX::EConfig& c) { c.alwaysPTSNavigation = true; }, true},
        {"disableNavigationScan", [](DMX::EConfig& c) { c.disableNavigationScan = true; }, true},
        {"disableNavigationInitScan", [](DMX::EConfig& c) { c.disableNavigationInitScan = true; }, true},
        {"externalDuration", [](DMX::EConfig& c) { c.externalDuration = 1; }, true},
        {"ptsJumpThreshold", [](DMX::EConfig& c) { c.ptsJumpThreshold = 1; }, true},
        {"disableIDRSearch", [](DMX::EConfig& c) { c.disableIDRSearch = false; }, true},
        {"supportTSWithoutPSI", [](DMX::EConfig& c) { c.supportTSWithoutPSI = false; }, true},
    };
    for (const Case& c : cases) {
        // New records for each case keep one change from leaking into the next. Both own their
        // strings, so the path allocated by the indexToLoad case goes with b.
        DMX::EConfig a(false);
        DMX::EConfig b(false);
        c.change(b);
        EXPECT_EQ(a.DiffersFrom(b), c.differs) << c.field;
        // Asked the other way round as well, since the answer must not depend on which record is
        // the changed one.
        EXPECT_EQ(b.DiffersFrom(a), c.differs) << c.field;
    }
}

TEST(DemuxerSettingsTest, FreeCopiesAreInitialisedAndOwnTheirPaths) {
    // A free record belongs to no configuration, so its constructor has to set the defaults
    // itself, and its paths start as null.
    DMX::EConfig free(false);
    EXPECT_TRUE(free.ownsStrings);
    EXPECT_EQ(free.indexToLoad, nullptr);
    EXPECT_EQ(free.initDataLength, 0x400000u);
    EXPECT_EQ(free.spare, 0u);

    DMX::EConfig copy(free);  // null paths stay null
    EXPECT_EQ(copy.indexToLoad, nullptr);
    EXPECT_EQ(copy.indexToSave, nullptr);

    DMX::EConfig source(false);
    source.indexToLoad = SysAllocString(WSTR("a.inx"));
    source.initMode = INIT_MODE_SIMPLEST;
    copy = source;  // a null target path gets a copy
    ASSERT_NE(copy.indexToLoad, nullptr);
    // The pointers must differ because both records own their strings; a shared one would be freed
    // twice.
    EXPECT_NE(copy.indexToLoad, source.indexToLoad);
    EXPECT_EQ(Utf8(copy.indexToLoad), "a.inx");
    EXPECT_EQ(copy.initMode, INIT_MODE_SIMPLEST);
    EXPECT_TRUE(copy.ownsStrings);
    // An assignment that freed the target's path before copying the source's would read a freed
    // string here, where both are the same.
    copy = copy;  // self-assignment changes nothing
    EXPECT_EQ(Utf8(copy.indexToLoad), "a.inx");
}

TEST(DemuxerSettingsTest, AssigningIntoTheBoundRecordKeepsItsOwnership) {
    // The parameters own the bound record's paths and free them: assignment
    // replaces them in place and leaves the record bound. (A double free or
    // leak here is what the sanitizers report.)
    DMX::EConfig source(false);
    source.indexToLoad = SysAllocString(WSTR("load.inx"));
    TestDemuxer config;
    *config.GetConfig() = source;
    // The source owns its strings, but that flag must not be copied: record and parameter would
    // then both free the path.
    EXPECT_FALSE(config.GetConfig()->ownsStrings);
    // The parameter reads the record's field, so the new path shows at once as its committed
    // value.
    EXPECT_EQ(ParamValue(config, Id::IndexToLoad, true), "bstr:load.inx");
    // The source has no save path, so the bound record's empty string is replaced by null. The
    // parameter still presents that as empty text.
    EXPECT_EQ(config.GetConfig()->indexToSave, nullptr);
    EXPECT_EQ(ParamValue(config, Id::IndexToSave, true), "bstr:");
}

TEST(DemuxerSettingsTest, CopyConfigDuplicatesThePaths) {
    TestDemuxer config;
    config.SetIndexNames(WSTR("p.inx"));
    config.SetStreamType(ZM_COMMON::ST_PROGRAM);
    DMX::EConfig snapshot(false);
    // The snapshot is a free record, so the copy must duplicate both paths instead of taking over
    // the bound record's pointers.
    config.CopyConfig(&snapshot);
    EXPECT_EQ(snapshot.streamType, ZM_COMMON::ST_PROGRAM);
    EXPECT_EQ(Utf8(snapshot.indexToSave), "p.inx");
    // The snapshot frees its path when it goes and the parameter frees the record's, hence two
    // separate strings.
    EXPECT_NE(snapshot.indexToSave, config.GetConfig()->indexToSave);
    EXPECT_TRUE(snapshot.ownsStrings);
}

// A configuration object that records what is asked of it.
class RecordingConfig : public IModuleConfig {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    // The call is recorded before the result is chosen, so a failing call counts too.
    HRESULT STDMETHODCALLTYPE SetValue(const GUID* id, const VARIANT* value) override {
        sets.push_back({*id, Render(*value)});
        // Positions count from 1: with failSetAt 2 the second call fails. The default 0 makes no
        // call fail, because the size is at least 1 after the push.
        return sets.size() == failSetAt ? E_FAIL : S_OK;
    }
    // Answers 2 for InitMode, 13 for StreamType and VARIANT_TRUE for any other identifier. On the
    // chosen failure the output is left as it was.
    HRESULT STDMETHODCALLTYPE GetValue(const GUID* id, VARIANT* value) override {
        gets.push_back(*id);
        if (gets.size() == failGetAt) return E_UNEXPECTED;
        *value = *id == Id::InitMode ? MakeI4(2) : *id == Id::StreamType ? MakeI4(13) : MakeBool(VARIANT_TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetParamConfig(const GUID*, IParamConfig**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsSupported(const GUID*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResetToDefaults() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnumParams(LONG*, GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CommitChanges(VARIANT* details) override {
        // Tells three cases apart: "null" for a null pointer, a rendered value otherwise, and an
        // empty string when no commit was made.
        commitDetails = details != nullptr ? Render(*details) : "null";
        return commitResult;
    }
    HRESULT STDMETHODCALLTYPE DeclineChanges() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SaveToRegistry(HKEY, LPCWSTR, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LoadFromRegistry(HKEY, LPCWSTR, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddNotifySink(IParamNotifySink*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveNotifySink(IParamNotifySink*) override { return S_OK; }

    std::vector<std::pair<GUID, std::string>> sets;
    std::vector<GUID> gets;
    size_t failSetAt = 0;
    size_t failGetAt = 0;
    std::string commitDetails;
    HRESULT commitResult = S_OK;
};

TEST(DemuxerSettingsTest, StoreToConfigSendsVariantTrue) {
    DMX::EConfig settings(false);
    settings.disableNavigation = true;
    settings.initMode = INIT_MODE_SIMPLE;
    settings.supportTSWithoutPSI = false;
    RecordingConfig target;
    ASSERT_EQ(settings.StoreToConfig(&target), S_OK);
    // Four settings are sent, in a fixed order: the checks below index into it, and failSetAt
    // relies on it.
    ASSERT_EQ(target.sets.size(), 4u);
    EXPECT_TRUE(target.sets[0].first == Id::DisableNavigation);
    // VARIANT_TRUE is -1. A receiver that compares with VARIANT_TRUE would take 1 for something
    // else.
    EXPECT_EQ(target.sets[0].second, "bool:-1");  // all bits set, never 1
    EXPECT_EQ(target.sets[1].second, "bool:0");
    EXPECT_EQ(target.sets[2].second, "i4:1");
    EXPECT_TRUE(target.sets[3].first == Id::SupportTSWithoutPSI);
    // The commit gets a pointer to an empty VARIANT, not a null pointer.
    EXPECT_EQ(target.commitDetails, "empty");
    EXPECT_EQ(settings.StoreToConfig(nullptr), E_INVALIDARG);

    RecordingConfig failing;
    // The second SetValue fails, so the other two are not sent and no commit follows. The first
    // value stays pending in the target.
    failing.failSetAt = 2;
    EXPECT_EQ(settings.StoreToConfig(&failing), E_FAIL);
    EXPECT_EQ(failing.sets.size(), 2u);
    EXPECT_EQ(failing.commitDetails, "");
    RecordingConfig refusing;
    // Here the values are all accepted, and the commit's own failure becomes the result.
    refusing.commitResult = E_ACCESSDENIED;
    EXPECT_EQ(settings.StoreToConfig(&refusing), E_ACCESSDENIED);
}

TEST(DemuxerSettingsTest, LoadFromConfigStopsAtTheFirstFailure) {
    DMX::EConfig settings(false);
    RecordingConfig source;
    ASSERT_EQ(settings.LoadFromConfig(&source), S_OK);
    EXPECT_EQ(settings.streamType, ZM_COMMON::ST_AAC);
    EXPECT_TRUE(settings.disableNavigation);
    EXPECT_TRUE(settings.subpictureSupport);
    EXPECT_EQ(settings.initMode, INIT_MODE_SIMPLEST);
    // Five values are read although four are written by StoreToConfig: the stream type is
    // read-only and travels in this direction alone.
    EXPECT_EQ(source.gets.size(), 5u);

    DMX::EConfig partial(false);
    RecordingConfig failing;
    failing.failGetAt = 3;  // "Subpicture support"
    EXPECT_EQ(partial.LoadFromConfig(&failing), E_UNEXPECTED);
    // Values read before the failure stay in the record; there is no return to the earlier state.
    // The third read failed, so the fields after it keep their defaults.
    EXPECT_TRUE(partial.disableNavigation);
    EXPECT_FALSE(partial.subpictureSupport);
    EXPECT_EQ(partial.initMode, INIT_MODE_NORMAL);
    EXPECT_EQ(failing.gets.size(), 3u);
    EXPECT_EQ(partial.LoadFromConfig(nullptr), E_INVALIDARG);
}

TEST(ZmstringTest, TextIsCopiedUnchangedAndOnlyArgumentsFormat) {
    using Zelmora::BaseUtils::zmstring;
    // A lone argument is copied as it stands. Taken as a format, the percent sign would start a
    // conversion.
    const zmstring plain(WSTR("100% sure"));
    EXPECT_EQ(Utf8(plain.GetText()), "100% sure");
    EXPECT_EQ(plain.GetLength(), 9u);
    // Traced: 1 shifted left by 40 is 1099511627776, %5.2f pads 3.14 to five places, %-4s pads
    // "ab" on the right, and %% gives one percent sign.
    const zmstring formatted(WSTR("%s: %d of %u, %I64d, %5.2f|%-4s|%c%%"), WSTR("Prog"), -3, 7u, int64_t{1} << 40,
                             3.14159, WSTR("ab"), static_cast<int>('Z'));
    EXPECT_EQ(Utf8(formatted.GetText()), "Prog: -3 of 7, 1099511627776,  3.14|ab  |Z%");
    EXPECT_STREQ(formatted.GetUtf8(), "Prog: -3 of 7, 1099511627776,  3.14|ab  |Z%");
    // The arguments are 32 bits wide, so l has to mean 32 bits, as for long on Windows: 0xFFFFFFFF
    // prints eight digits and -1 stays -1.
    const zmstring hex(WSTR("%04X %lx %ld"), 0xAB, 0xFFFFFFFFu, -1);
    EXPECT_EQ(Utf8(hex.GetText()), "00AB ffffffff -1");
}

TEST(ZmstringTest, EmptyCopiesAndRelease) {
    using Zelmora::BaseUtils::zmstring;
    const zmstring empty(WSTR(""));
    EXPECT_EQ(empty.GetLength(), 0u);
    // An empty text is held as a null pointer, so users of GetText must expect null. GetUtf8 gives
    // an empty string instead, as checked below.
    EXPECT_EQ(empty.GetText(), nullptr);
    const zmstring fromNull(static_cast<const WCHAR*>(nullptr));
    EXPECT_EQ(fromNull.GetLength(), 0u);
    // The extra argument selects the formatting constructor, which must accept a null format.
    const zmstring nullFormat(static_cast<const WCHAR*>(nullptr), 1);
    EXPECT_EQ(nullFormat.GetLength(), 0u);
    zmstring name(WSTR("Name"));
    const zmstring copy(name);
    EXPECT_EQ(Utf8(copy.GetText()), "Name");
    // The copy has its own buffer and so outlives the Release of name below.
    EXPECT_NE(copy.GetText(), name.GetText());
    name.Release();
    EXPECT_EQ(name.GetLength(), 0u);
    EXPECT_STREQ(name.GetUtf8(), "");
    const zmstring copyOfEmpty(name);
    EXPECT_EQ(copyOfEmpty.GetText(), nullptr);
}

// A committed text SetValue replaces the record's string under the
// configuration lock, so a copy made meanwhile never reads a freed string.
TEST(ConfigCopyThreadTest, CommittedTextAndCopyConfigDoNotRace) {
    TestDemuxer config;
    // Written by one thread and polled by the other, hence atomic.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        IParamConfig* param = Param(config, Id::IndexToLoad);
        for (int i = 0; i < 2000; ++i) {
            // The two texts differ in length and content, so a half-replaced or freed string is
            // unlikely to pass for either.
            VARIANT value = MakeText(i % 2 == 0 ? WSTR("even-name.inx") : WSTR("odd.inx"));
            // TRUE commits at once, which replaces the record's string on each round.
            param->SetValue(&value, TRUE);
            VariantClear(&value);
        }
        param->Release();
        done = true;
    });
    int copies = 0;
    // The second condition forces at least one copy, even if the writer finishes before the loop
    // starts.
    while (!done || copies == 0) {
        DMX::EConfig snapshot(false);
        config.CopyConfig(&snapshot);
        const std::string text = Utf8(snapshot.indexToLoad);
        // Empty is allowed because a copy may come before the first write.
        EXPECT_TRUE(text.empty() || text == "even-name.inx" || text == "odd.inx") << text;
        ++copies;
    }
    // The writer uses config and done by reference, so it must end before they leave scope.
    writer.join();
}

}  // namespace
