/*
 * Takes the main settings page through its life against a test demuxer: connect, activate, edit
 * rows, poll with OnTimer, apply and deactivate. The page holds two copies of the settings,
 * Edited() which the rows write to and Committed() which mirrors the filter, and is dirty when
 * they differ in something the user can change. Apply moves the edits into the filter, commits
 * them and saves them to the registry. The fixture owns the page, the filter and the site, and
 * clears the settings key around each test.
 */
#include "config/pages/PropPageMain.h"

#include <gtest/gtest.h>

#include "config/DemuxerSettingIds.h"
#include "config/ScopedVariant.h"
#include "config/pages/PropPageDataEnum.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/config/pages/PageTestSupport.h"
#include "tests/support/ScopedRegistry.h"

namespace {

namespace Id = DMX::ParamId;
using ConfigTest::TestDemuxer;
using ConfigTest::Utf8;

#ifdef _WIN32
// Apply saves under HKEY_CURRENT_USER itself, outside the sandbox key.
void DeleteSettingsKey() {
    // The inner key goes first, because RegDeleteKeyW refuses a key that still has subkeys.
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Zelmora\\Zelmora MPEG Demultiplexer");
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Zelmora");
}
#else
void DeleteSettingsKey() {}
#endif

class PropPageMainTest : public ::testing::Test {
protected:
    PropPageMainTest() {
        HRESULT hr = S_OK;
        CUnknown* made = PropPageMain::CreateInstance(nullptr, &hr);
        EXPECT_EQ(hr, S_OK);
        page = static_cast<PropPageMain*>(made);
        // The reference that keeps the page alive for the whole test; the destructor gives it
        // back.
        page->NonDelegatingAddRef();
        DeleteSettingsKey();
    }
    ~PropPageMainTest() override {
        // The destructor body runs before the members are destroyed, so site and filter still
        // exist while the page lets go of them.
        page->NonDelegatingRelease();
        DeleteSettingsKey();
    }

    // Connects the page to the filter as a property frame does.
    void Connect() {
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // with a page that is not connected.
        ASSERT_EQ(page->SetPageSite(&site), S_OK);
        IUnknown* object = static_cast<IModuleConfig*>(&filter);
        ASSERT_EQ(page->SetObjects(1, &object), S_OK);
    }
    // The value texts of the list, item by item.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (size_t i = 0; i < page->View().ItemCount(); ++i) texts.push_back(Utf8(page->View().ItemValueText(i)));
        return texts;
    }
    // Needs an active page, since the list is empty before OnActivate and after OnDeactivate. The
    // name must match exactly; otherwise the result is null.
    PropPageDataBase* RowNamed(const char* name) {
        for (size_t i = 0; i < page->View().ItemCount(); ++i) {
            if (Utf8(page->View().ItemName(i)) == name) return page->View().ItemRow(i);
        }
        return nullptr;
    }
    // Changes a setting in the filter and commits it without going through the page, as a host
    // application would.
    void HostSets(const GUID& id, VARIANT value) {
        ASSERT_TRUE(SUCCEEDED(filter.SetValue(&id, &value)));
        ASSERT_EQ(filter.CommitChanges(nullptr), S_OK);
    }
    // Gives type and value as one text, such as "i4:2" or "bool:1".
    std::string Committed(const GUID& id) { return ConfigTest::ParamValue(filter, id, true); }

    // Declared ahead of filter, so it is set up before the filter is built and torn down after it
    // is gone.
    TestSupport::ScopedRegistry registry;
    TestDemuxer filter;
    PageTest::RecordingPageSite site;
    PropPageMain* page = nullptr;
};

TEST_F(PropPageMainTest, AnswersAsAPropertyPage) {
    IPropertyPage* asPage = nullptr;
    ASSERT_EQ(page->NonDelegatingQueryInterface(IID_IPropertyPage, reinterpret_cast<void**>(&asPage)), S_OK);
    EXPECT_EQ(asPage->IsPageDirty(), S_FALSE);
    EXPECT_EQ(asPage->Help(nullptr), E_NOTIMPL);
    EXPECT_EQ(asPage->TranslateAccelerator(nullptr), E_NOTIMPL);
    asPage->Release();
}

TEST_F(PropPageMainTest, ConnectingNeedsTheConfigurationInterface) {
    PageTest::PlainObject plain;
    IUnknown* object = &plain;
    EXPECT_EQ(page->SetObjects(1, &object), E_NOINTERFACE);
    // Set before connecting, so finding 2 in both copies shows that SetObjects loaded them from
    // the filter and not from defaults.
    HostSets(Id::InitMode, ConfigTest::MakeI4(2));
    Connect();
    EXPECT_EQ(page->Committed().initMode, INIT_MODE_SIMPLEST);
    EXPECT_EQ(page->Edited().initMode, INIT_MODE_SIMPLEST);
    EXPECT_FALSE(page->IsActive());
}

TEST_F(PropPageMainTest, ActivationListsTheFourSettings) {
    Connect();
    ASSERT_EQ(page->OnActivate(), S_OK);
    EXPECT_TRUE(page->IsActive());
    ASSERT_EQ(page->View().ItemCount(), 4u);
    const char* names[] = {"Stream type", "Init mode", "Subpicture support", "Support TS without PSI /*limited*/"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Utf8(page->View().ItemName(i)), names[i]);
    // The order matters to other tests here, which read the stream type as Texts()[0] and the init
    // mode as Texts()[1].
    EXPECT_EQ(Texts(), (std::vector<std::string>{"UNKNOWN", "Normal", "Off", "On"}));
    EXPECT_EQ(page->OnDeactivate(), S_OK);
    EXPECT_FALSE(page->IsActive());
    EXPECT_EQ(page->View().ItemCount(), 0u);
    // Rows are built anew on each activation.
    page->OnActivate();
    EXPECT_EQ(page->View().ItemCount(), 4u);
    page->OnDeactivate();
}

TEST_F(PropPageMainTest, TheDetectedStreamTypeShowsWithoutMakingThePageDirty) {
    Connect();
    page->OnActivate();
    filter.SetStreamType(ZM_COMMON::ST_TRANSPORT);
    // The poll copies the detected type into the edited settings alone. The two copies now differ,
    // yet the page stays clean because the user did not make this change.
    page->OnTimer();
    EXPECT_EQ(Texts()[0], "TRANSPORT");
    EXPECT_EQ(page->Edited().streamType, ZM_COMMON::ST_TRANSPORT);
    EXPECT_EQ(page->Committed().streamType, ZM_COMMON::ST_UNKNOWN);
    EXPECT_FALSE(page->IsDirty());
    filter.SetStreamType(ZM_COMMON::ST_AVS);
    page->OnTimer();
    // This stream type has no name among the valid values, so its text is empty.
    EXPECT_EQ(Texts()[0], "");
    EXPECT_FALSE(page->IsDirty());
    page->OnDeactivate();
}

TEST_F(PropPageMainTest, AnEditMakesThePageDirtyAndUndoingItCleansIt) {
    Connect();
    page->OnActivate();
    // SetValue just writes the edited copy; the page notices the difference at the next OnTimer or
    // UpdateDirtyState.
    RowNamed("Init mode")->SetValue(INIT_MODE_SIMPLE);
    site.statusChanges.clear();
    page->OnTimer();
    EXPECT_TRUE(page->IsDirty());
    EXPECT_EQ(Texts()[1], "Simple");
    RowNamed("Init mode")->SetValue(INIT_MODE_NORMAL);
    page->OnTimer();
    EXPECT_FALSE(page->IsDirty());
    // One notice for turning dirty and one for turning clean again. Both carry the same flag, so a
    // frame has to ask IsPageDirty which of the two it was.
    EXPECT_EQ(site.statusChanges, (std::vector<DWORD>{PROPPAGESTATUS_DIRTY, PROPPAGESTATUS_DIRTY}));
    page->OnDeactivate();
}

TEST_F(PropPageMainTest, ApplyStoresCommitsAndSavesUnderTheSettingsKey) {
    Connect();
    page->OnActivate();
    RowNamed("Init mode")->SetValue(INIT_MODE_SIMPLEST);
    RowNamed("Subpicture support")->SetValue(1);
    RowNamed("Support TS without PSI /*limited*/")->SetValue(0);
    // Stands in for a timer tick, so that the page is dirty before Apply and the clean state
    // afterwards means something.
    page->UpdateDirtyState();
    ASSERT_EQ(page->Apply(), S_OK);
    EXPECT_FALSE(page->IsDirty());
    EXPECT_EQ(Committed(Id::InitMode), "i4:2");
    EXPECT_EQ(Committed(Id::SubpictureSupport), "bool:1");
    EXPECT_EQ(Committed(Id::SupportTSWithoutPSI), "bool:0");
    EXPECT_FALSE(page->Committed().DiffersFrom(page->Edited()));

    HKEY key = nullptr;
    // Reads the saved values back through the registry itself, to show that Apply reached storage
    // and not just the filter.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, WSTR("Software\\Zelmora\\Zelmora MPEG Demultiplexer\\"), 0, KEY_READ,
                            &key),
              ERROR_SUCCESS);
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key, WSTR("Settings Version"), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    // RegQueryValueExW overwrites size with the number of bytes it stored, so it is set again
    // before the next call.
    size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key, WSTR("Init mode"), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);
    RegCloseKey(key);
    page->OnDeactivate();
}

TEST_F(PropPageMainTest, ApplyKeepsADisableNavigationAHostSetSinceConnecting) {
    Connect();
    page->OnActivate();
    // The page connected before this change and has no row for the setting. Had Apply written back
    // the value it read on connecting, the host's true would be lost; instead it survives and
    // turns up in Committed() as well.
    HostSets(Id::DisableNavigation, ConfigTest::MakeBool(VARIANT_TRUE));
    RowNamed("Init mode")->SetValue(INIT_MODE_SIMPLE);
    page->UpdateDirtyState();
    ASSERT_EQ(page->Apply(), S_OK);
    EXPECT_EQ(Committed(Id::DisableNavigation), "bool:1");
    EXPECT_EQ(Committed(Id::InitMode), "i4:1");
    EXPECT_TRUE(page->Committed().disableNavigation);
    EXPECT_FALSE(page->IsDirty());
    page->OnDeactivate();
}

TEST_F(PropPageMainTest, AFailedCommitLeavesThePageDirty) {
    Connect();
    page->OnActivate();
    RowNamed("Init mode")->SetValue(INIT_MODE_SIMPLE);
    page->UpdateDirtyState();
    // Makes the filter refuse the commit. The committed copy must then stay at Normal, so that the
    // edit still counts as a difference and can be applied again.
    filter.applyResult = E_FAIL;
    EXPECT_TRUE(FAILED(page->Apply()));
    EXPECT_TRUE(page->IsDirty());
    EXPECT_EQ(page->Committed().initMode, INIT_MODE_NORMAL);
    page->OnDeactivate();
}

TEST_F(PropPageMainTest, WithoutConnectionThereIsNothingToPollOrApply) {
    // A tick without a connection must pass quietly, while applying reports E_UNEXPECTED.
    page->OnTimer();
    EXPECT_FALSE(page->IsDirty());
    EXPECT_EQ(page->OnApplyChanges(), E_UNEXPECTED);
    Connect();
    IUnknown* none = nullptr;
    // Zero objects means disconnect, after which applying fails just as it did before the first
    // connection.
    EXPECT_EQ(page->SetObjects(0, &none), S_OK);
    EXPECT_EQ(page->OnApplyChanges(), E_UNEXPECTED);
}

}  // namespace
