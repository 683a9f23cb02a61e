// The filter's settings: the host program's name, the per-host load and
// save under HKEY_CURRENT_USER, the apply hook and the index parameters.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "config/DemuxerSettingIds.h"
#include "config/ScopedVariant.h"
#include "filter/DemuxerModule.h"
#include "tests/filter/FilterTestSupport.h"

namespace FilterTest {
namespace {

using DMX::DemuxerFilter;
using ModuleConfig::ScopedVariant;
namespace Id = DMX::ParamId;

// The value names written on every save. They are compared literally, so the slashes and asterisks
// in the last one are part of the name and not a C++ comment.
const wchar_t* const kPersisted[] = {
    L"Subpicture support",   L"Init mode",          L"Init data length",
    L"Disable navigation scan", L"Disable navigation", L"Always PTS navigation",
    L"Disable navigation init scan", L"PTS jump threshold", L"Indexing mode",
    L"Disable IDR search",   L"Use PTS as MediaTime", L"Support TS without PSI /*limited*/",
};
// Parameters that belong to one running filter or one media file. They are readable through the
// configuration interface but must not show up under any settings key.
const wchar_t* const kNeverPersisted[] = {L"Stream type", L"External specified duration", L"Base time",
                                          L"Index to load", L"Index to save"};
// 4194304, the length a new filter has when no usable key is found. The tests store small numbers
// such as 1234 and 777 so that a loaded value cannot be mistaken for it.
constexpr DWORD kDefaultInitDataLength = 0x400000;

class FilterSettingsTest : public FilterFixture {
protected:
    // Makes the demultiplexer, hands its record's init data length to
    // check, and destroys it again.
    uint32_t InitDataLengthOfANewFilter() {
        IBaseFilter* filter = Create(DMX::CLSID_MpegDemultiplexer);
        EXPECT_NE(filter, nullptr);
        if (filter == nullptr) return 0;
        // Read before the release, because the record belongs to the filter. The release then
        // destroys the filter, which also writes the host's key, so callers can check the saved
        // values right after this returns.
        const uint32_t length = Impl(filter)->GetConfig()->initDataLength;
        filter->Release();
        return length;
    }
};

TEST_F(FilterSettingsTest, HostProgramNameIsTheFileNameOfTheExecutable) {
    struct Case {
        std::string path;
        std::wstring name;
    };
    // Both slashes count as separators and the last of either kind wins: in the mixed path the
    // final one is a forward slash, leaving "host". A path that ends in a separator has no file
    // name and gives an empty one.
    const Case cases[] = {
        {"/opt/players/player.exe", L"player.exe"},
        {"C:\\Program Files\\Player\\play.exe", L"play.exe"},
        {"C:\\mixed/folders\\last/host", L"host"},
        {"host.exe", L"host.exe"},
        {"C:\\Players\\", L""},
        {"/usr/bin/", L""},
        {"", L""},  // the path cannot be had
        {"C:\\" + std::string(300, 'd') + "\\long-host.exe", L"long-host.exe"},
        {"/" + std::string(5000, 'e') + "/deep.exe", L"deep.exe"},
    };
    for (const Case& c : cases) {
        // Cut to 60 characters, since the longest path would flood a failure message.
        SCOPED_TRACE(c.path.substr(0, 60));
        SetHostPath(c.path);
        EXPECT_EQ(Text(DMX::HostProgramName().c_str()), c.name);
    }
    // A path longer than the first buffer is asked for again in a larger one.
    SetHostPath("/" + std::string(5000, 'e') + "/deep.exe");
    // The name is thrown away; the call is made for the buffer sizes it asks for. Setting the path
    // again just before reset the recorded maximum.
    DMX::HostProgramName();
    // The path has 1 + 5000 + 9 = 5010 characters. A buffer of exactly 5010 has no room for the
    // terminator and is filled in the same way as a truncated one, so only a larger request proves
    // that the whole path was received.
    EXPECT_GT(LargestRequestedSize(), 5010u);
}

TEST_F(FilterSettingsTest, FirstRunWritesDefaultThenTheHostKey) {
    IBaseFilter* filter = Create(DMX::CLSID_MpegDemultiplexer);
    ASSERT_NE(filter, nullptr);
    const std::wstring defaults = SettingsKey(L"Default");
    const std::wstring host = SettingsKey(L"player.exe");
    // Creation alone writes the defaults when there is neither a host key nor a Default key. The
    // version value marks the key as loadable the next time.
    EXPECT_EQ(UserDword(defaults, L"Settings Version"), 1);
    for (const wchar_t* name : kPersisted) EXPECT_TRUE(UserValueExists(defaults, name)) << Text(Wide(name).c_str());
    for (const wchar_t* name : kNeverPersisted) EXPECT_FALSE(UserValueExists(defaults, name));
    EXPECT_EQ(UserDword(defaults, L"Init data length"), kDefaultInitDataLength);
    // The host's own key appears only when the filter is destroyed, so the same question is asked
    // before and after the release.
    EXPECT_FALSE(UserKeyExists(host));
    filter->Release();
    EXPECT_EQ(UserDword(host, L"Settings Version"), 1);
    for (const wchar_t* name : kPersisted) EXPECT_TRUE(UserValueExists(host, name));
    for (const wchar_t* name : kNeverPersisted) EXPECT_FALSE(UserValueExists(host, name));
}

// A host key of the right version wins, and in that case the Default key is neither read nor
// created, at load or at save.
TEST_F(FilterSettingsTest, HostKeyIsLoadedAndDefaultIsLeftAlone) {
    const std::wstring host = SettingsKey(L"player.exe");
    WriteUserDword(host, L"Settings Version", 1);
    WriteUserDword(host, L"Init data length", 1234);
    WriteUserDword(host, L"Disable IDR search", 0);
    IBaseFilter* filter = Create(DMX::CLSID_MpegDemultiplexer);
    ASSERT_NE(filter, nullptr);
    DemuxerFilter* impl = Impl(filter);
    EXPECT_EQ(impl->GetConfig()->initDataLength, 1234u);
    // Stored as 0 against a default of true, so this cannot pass by accident with an ignored
    // value.
    EXPECT_FALSE(impl->GetConfig()->disableIDRSearch);
    EXPECT_EQ(impl->GetSRRoot()->Settings().h264SliceTest, 0);  // the load commits through the hook
    EXPECT_FALSE(UserKeyExists(SettingsKey(L"Default")));
    filter->Release();
    EXPECT_EQ(UserDword(host, L"Init data length"), 1234);
    EXPECT_FALSE(UserKeyExists(SettingsKey(L"Default")));
}

// Only version 1 is accepted. With version 2, 0 or none at all, the stored 1234 is ignored, the
// filter starts with 0x400000, and its destruction writes that back together with version 1.
TEST_F(FilterSettingsTest, HostKeyOfAnotherVersionGivesDefaultsRewrittenAsVersionOne) {
    struct Case {
        const char* name;
        long long version;  // -1: no version value
    };
    for (const Case& c : {Case{"version 2", 2}, Case{"version 0", 0}, Case{"no version", -1}}) {
        SCOPED_TRACE(c.name);
        const std::wstring host = SettingsKey(L"player.exe");
        WriteUserDword(host, L"Init data length", 1234);
        if (c.version >= 0) WriteUserDword(host, L"Settings Version", static_cast<DWORD>(c.version));
        EXPECT_EQ(InitDataLengthOfANewFilter(), kDefaultInitDataLength);
        EXPECT_EQ(UserDword(host, L"Settings Version"), 1);
        EXPECT_EQ(UserDword(host, L"Init data length"), kDefaultInitDataLength);
        // The filter has just rewritten the key as version 1. Without deleting it, the "no
        // version" case would find that version and load 1234.
        DMX::DeleteSettingsKey();
    }
}

TEST_F(FilterSettingsTest, DefaultKeyIsLoadedForAHostWithoutItsOwnKey) {
    const std::wstring defaults = SettingsKey(L"Default");
    WriteUserDword(defaults, L"Settings Version", 1);
    WriteUserDword(defaults, L"Init data length", 777);
    DeleteUserValue(defaults, L"Disable navigation");  // a missing value keeps its default
    // The values come from Default, but the save on destruction goes to the host's key, which is
    // why 777 is found in both places below.
    EXPECT_EQ(InitDataLengthOfANewFilter(), 777u);
    EXPECT_EQ(UserDword(defaults, L"Init data length"), 777);
    // UserDword gives -1 for a missing value, so 0 shows that the value was really written.
    EXPECT_EQ(UserDword(defaults, L"Disable navigation"), 0);  // written back
    EXPECT_EQ(UserDword(SettingsKey(L"player.exe"), L"Init data length"), 777);
}

// With no host name there is no key to save to. Default is still read, but a change made while
// running must not leak into it, or it would become the start value for other hosts.
TEST_F(FilterSettingsTest, WithoutAHostNameDefaultIsLoadedAndNothingSaved) {
    for (const char* path : {"C:\\Players\\", "/usr/bin/", ""}) {
        SCOPED_TRACE(path);
        SetHostPath(path);
        const std::wstring defaults = SettingsKey(L"Default");
        WriteUserDword(defaults, L"Settings Version", 1);
        WriteUserDword(defaults, L"Init data length", 4321);
        IBaseFilter* filter = Create(DMX::CLSID_MpegDemultiplexer);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(Impl(filter)->GetConfig()->initDataLength, 4321u);
        // Changed while running, the value is not saved anywhere.
        ScopedVariant value;
        (*value).vt = VT_UI4;
        (*value).ulVal = 99;
        IModuleConfig* config = nullptr;
        ASSERT_EQ(filter->QueryInterface(IID_IModuleConfig, reinterpret_cast<void**>(&config)), S_OK);
        EXPECT_EQ(config->SetValue(&Id::InitDataLength, value.get()), S_OK);
        EXPECT_EQ(config->CommitChanges(nullptr), S_OK);
        // The interface holds a reference of its own. It has to go before the filter's release, or
        // the filter would live on and the checks below would run before its destruction.
        config->Release();
        filter->Release();
        EXPECT_EQ(UserDword(defaults, L"Init data length"), 4321);
        // With an empty name the path ends in a backslash. Whether or not such a path opens, 99
        // must not be found there.
        EXPECT_FALSE(UserKeyExists(SettingsKey(L"")) && UserDword(SettingsKey(L""), L"Init data length") == 99);
        DMX::DeleteSettingsKey();
    }
}

// A filter whose path copies fail while told to.
class FailingCopyFilter : public DemuxerFilter {
public:
    FailingCopyFilter() : DemuxerFilter(nullptr, nullptr) {}
    // Switched on only after the value has been set, so that the failure hits the commit and not
    // the setting of the pending value.
    bool failCopies = false;

protected:
    // On failure the field is left untouched, so the record keeps its old path.
    bool CopyPath(BSTR* field, const OLECHAR* text) override {
        return failCopies ? false : DemuxerFilter::CopyPath(field, text);
    }
};

TEST_F(FilterSettingsTest, APathThatCannotBeCopiedStaysPending) {
    auto* filter = new FailingCopyFilter();
    // Made with new and not by the class factory, the object starts with a reference count of
    // zero. This takes the first reference, so that a reference taken and dropped during Init
    // cannot delete it.
    filter->NonDelegatingAddRef();
    ASSERT_EQ(filter->Init(), S_OK);
    ScopedVariant path;
    (*path).vt = VT_BSTR;
    (*path).bstrVal = SysAllocString(WSTR("Z:\\index\\movie.inx"));
    // Not connected, the save fails (no source to name); the value is pending anyway.
    EXPECT_EQ(filter->SetValue(&Id::IndexToSave, path.get()), VFW_E_NOT_CONNECTED);
    // The commit must report the failed copy, keep the old path in the record and keep the change
    // pending, so that a later commit without a new SetValue still applies it.
    filter->failCopies = true;
    EXPECT_EQ(filter->CommitChanges(nullptr), E_OUTOFMEMORY);
    DMX::EConfig copy(false);
    filter->CopyConfig(&copy);
    EXPECT_EQ(Text(copy.indexToSave), L"");  // the old path
    filter->failCopies = false;
    EXPECT_EQ(filter->CommitChanges(nullptr), S_OK);  // the change was not lost
    filter->CopyConfig(&copy);
    EXPECT_EQ(Text(copy.indexToSave), L"Z:\\index\\movie.inx");
    // Drops the only reference and deletes the filter; the fixture's check for live objects would
    // fail without it.
    filter->NonDelegatingRelease();
}

TEST_F(FilterSettingsTest, CommittingCopiesIntoTheRecordAndTheRegistryFlags) {
    IBaseFilter* filter = Create(DMX::CLSID_MpegDemultiplexer);
    ASSERT_NE(filter, nullptr);
    DemuxerFilter* impl = Impl(filter);
    IModuleConfig* config = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IModuleConfig, reinterpret_cast<void**>(&config)), S_OK);
    // A reference to the live flags and not a copy, so each later check sees what the last commit
    // did.
    const DMX::SRRootSettings& flags = impl->GetSRRoot()->Settings();
    // The slice test follows the "Disable IDR search" setting: on by default, so 1 here, and 0
    // once the setting is committed as false.
    EXPECT_EQ(flags.h264SliceTest, 1);
    EXPECT_EQ(flags.alwaysPTSNavigation, 0);

    struct Case {
        const GUID* id;
        VARTYPE type;
        int64_t value;
    };
    // The values differ from the defaults where these are checked above, and the type selects the
    // VARIANT member filled below. VARIANT_TRUE is -1, so it must pass through boolVal and not be
    // widened into another member.
    const Case cases[] = {
        {&Id::DisableIDRSearch, VT_BOOL, 0},       {&Id::AlwaysPTSNavigation, VT_BOOL, VARIANT_TRUE},
        {&Id::SubpictureSupport, VT_BOOL, VARIANT_TRUE}, {&Id::InitMode, VT_UI4, 2},
        {&Id::InitDataLength, VT_UI4, 65536},       {&Id::PTSJumpThreshold, VT_I8, 123456789},
        {&Id::ExternalDuration, VT_I8, 50000000},   {&Id::UsePTSAsMediaTime, VT_BOOL, VARIANT_TRUE},
        {&Id::SupportTSWithoutPSI, VT_BOOL, 0},     {&Id::IndexingMode, VT_UI4, 3},
    };
    for (const Case& c : cases) {
        ScopedVariant value;
        (*value).vt = c.type;
        if (c.type == VT_BOOL) (*value).boolVal = static_cast<VARIANT_BOOL>(c.value);
        else if (c.type == VT_UI4) (*value).ulVal = static_cast<ULONG>(c.value);
        else (*value).llVal = c.value;
        EXPECT_EQ(config->SetValue(c.id, value.get()), S_OK);
    }
    // Pending only, until committed.
    EXPECT_EQ(flags.h264SliceTest, 1);
    EXPECT_TRUE(impl->GetConfig()->disableIDRSearch);
    EXPECT_EQ(config->CommitChanges(nullptr), S_OK);
    EXPECT_EQ(flags.h264SliceTest, 0);
    EXPECT_EQ(flags.alwaysPTSNavigation, 1);
    DMX::EConfig record(false);
    impl->CopyConfig(&record);
    EXPECT_FALSE(record.disableIDRSearch);
    EXPECT_TRUE(record.alwaysPTSNavigation);
    EXPECT_TRUE(record.subpictureSupport);
    EXPECT_EQ(record.initMode, 2);
    EXPECT_EQ(record.initDataLength, 65536u);
    EXPECT_EQ(record.ptsJumpThreshold, 123456789);
    EXPECT_EQ(record.externalDuration, 50000000);
    EXPECT_TRUE(record.usePTSAsMediaTime);
    EXPECT_FALSE(record.supportTSWithoutPSI);
    EXPECT_EQ(record.indexingMode, 3);
    // A parameter committed on its own reaches the registry at once too.
    IParamConfig* param = nullptr;
    ASSERT_EQ(config->GetParamConfig(&Id::DisableIDRSearch, &param), S_OK);
    ScopedVariant on;
    (*on).vt = VT_BOOL;
    (*on).boolVal = VARIANT_TRUE;
    // The second argument asks for the value to be applied at once, so no CommitChanges is needed
    // before the checks.
    EXPECT_EQ(param->SetValue(on.get(), TRUE), S_OK);
    param->Release();
    EXPECT_EQ(flags.h264SliceTest, 1);
    EXPECT_TRUE(impl->GetConfig()->disableIDRSearch);
    (*on).boolVal = VARIANT_FALSE;
    // Set back to false so that the slice test is 0 before the clear. Its default is 1, so a clear
    // that restored defaults would be noticed.
    EXPECT_EQ(config->SetValue(&Id::DisableIDRSearch, on.get()), S_OK);
    EXPECT_EQ(config->CommitChanges(nullptr), S_OK);
    // Clearing the registry drops the PTS flag and keeps the slice test.
    impl->GetSRRoot()->Clear();
    // This was 1 since the first commit, so the 0 comes from the clear.
    EXPECT_EQ(flags.alwaysPTSNavigation, 0);
    EXPECT_EQ(flags.h264SliceTest, 0);
    config->Release();
    filter->Release();
}

TEST_F(FilterSettingsTest, IndexParametersAndAccessors) {
    IBaseFilter* filter = Create(DMX::CLSID_MpegDemultiplexer);
    ASSERT_NE(filter, nullptr);
    DemuxerFilter* impl = Impl(filter);
    ScopedVariant number;
    (*number).vt = VT_I4;
    (*number).lVal = 5;
    // A null parameter id is refused before the value matters.
    EXPECT_EQ(impl->SetValue(nullptr, number.get()), E_POINTER);
    // Not a string: the library's string parameters refuse it themselves.
    EXPECT_EQ(impl->SetValue(&Id::IndexToLoad, number.get()), E_FAIL);
    EXPECT_EQ(impl->SetValue(&Id::IndexToSave, number.get()), E_FAIL);
    // The refused values must leave nothing pending, or a later commit would try to apply them.
    EXPECT_EQ(impl->IsDirty(), S_FALSE);
    ScopedVariant path;
    (*path).vt = VT_BSTR;
    (*path).bstrVal = SysAllocString(WSTR("Z:\\index\\a.inx"));
    // An index can only be loaded for a connected source, so the result says so and navigation
    // stays without an index.
    EXPECT_EQ(impl->SetValue(&Id::IndexToLoad, path.get()), VFW_E_NOT_CONNECTED);  // no source yet
    EXPECT_FALSE(impl->Navigation()->IsIndexed());

    impl->SetStreamType(3);
    impl->SetBaseTime(42);
    // Sets both paths in the record directly, without a commit. The pending a.inx from above was
    // never committed, so the record shows movie.inx for loading and for saving.
    EXPECT_EQ(impl->SetIndexNames(WSTR("Z:\\media\\movie.inx")), S_OK);
    DMX::EConfig record(false);
    impl->CopyConfig(&record);
    EXPECT_EQ(record.streamType, 3);
    EXPECT_EQ(record.baseTime, 42);
    EXPECT_EQ(Text(record.indexToLoad), L"Z:\\media\\movie.inx");
    EXPECT_EQ(Text(record.indexToSave), L"Z:\\media\\movie.inx");
    ScopedVariant streamType;
    // The same value is visible through the parameter interface, although it was set by the
    // filter's own method.
    EXPECT_EQ(impl->GetValue(&Id::StreamType, streamType.get()), S_OK);
    EXPECT_EQ((*streamType).ulVal, 3u);
    filter->Release();
    // Nothing of these reaches the host key.
    const std::wstring host = SettingsKey(L"player.exe");
    // Checked after the release, since that is when the host's key is written.
    for (const wchar_t* name : kNeverPersisted) EXPECT_FALSE(UserValueExists(host, name));
}

}  // namespace
}  // namespace FilterTest
