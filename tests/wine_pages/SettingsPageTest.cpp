/*
 * Works the settings page with mouse and key input in a host frame and follows each edit to where
 * it ends up. The fixture creates the page; Activate connects it to the filter and finds the list,
 * and a test then opens the combo box on a row, chooses an entry and ends the edit. An edit moves
 * in stages: ending it changes the page's Edited values, a later timer tick brings the dirty mark
 * and the new text, and Apply carries it to the filter and the registry. Checks on what a tick
 * brings therefore poll with PumpUntil, while checks on Edited follow at once.
 */
#include <gtest/gtest.h>

#include "config/DemuxerSettingIds.h"
#include "config/pages/PageClassIds.h"
#include "config/pages/PageResources.h"
#include "config/pages/PropPageEditorState.h"
#include "config/pages/PropPageMain.h"
#include "config/pages/PropPageViewBaseControl.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/wine_pages/PageHost.h"

namespace {

namespace Id = DMX::ParamId;
using PageHost::CellCentre;
using PageHost::FindChild;
using PageHost::ItemText;

// Zero-based rows of the list, in the order the page adds them. The fourth row, the one on TS
// without PSI, has no constant because no test edits it.
constexpr int kStreamTypeRow = 0;
constexpr int kInitModeRow = 1;
constexpr int kSubpictureRow = 2;

void DeleteSettingsKey() {
    // Subkey before parent, as RegDeleteKeyW fails on a key that has subkeys. Failures are
    // ignored, since a key that is not there is the state wanted.
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Zelmora\\Zelmora MPEG Demultiplexer");
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Zelmora");
}

class SettingsPageTest : public ::testing::Test {
protected:
    SettingsPageTest() {
        DeleteSettingsKey();
        // The flag is static and outlives a page: a test that presses Escape leaves it false.
        // Setting it both here and in the destructor keeps the tests independent of their order.
        PropPageEditorState::SetCommitFlag(true);
        // May give null. GoogleTest's ASSERT macros cannot be used in a constructor, so the check
        // waits for Activate or the test body.
        page = PageHost::CreatePage(CLSID_SettingsPage);
    }
    ~SettingsPageTest() override {
        if (page != nullptr) {
            // Only a page that is still active is deactivated. The calls after it run for a page
            // that was never activated as well, and all of them come before the frame and the
            // filter are destroyed, as members go after this body.
            if (active) page->Deactivate();
            IUnknown* none = nullptr;
            page->SetObjects(0, &none);
            page->SetPageSite(nullptr);
            page->Release();
        }
        PropPageEditorState::SetCommitFlag(true);
        DeleteSettingsKey();
    }

    void Activate() {
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->SetPageSite(&frame), S_OK);
        IUnknown* object = static_cast<IModuleConfig*>(&filter);
        ASSERT_EQ(page->SetObjects(1, &object), S_OK);
        const RECT rect = frame.PageRect();
        ASSERT_EQ(page->Activate(frame.Window(), &rect, FALSE), S_OK);
        // Set as soon as activation succeeds, so that the destructor deactivates the page even if
        // the list is not found below.
        active = true;
        frame.Pump(100);
        list = FindChild(frame.Window(), L"SysListView32");
        ASSERT_NE(list, nullptr);
    }
    void Deactivate() {
        ASSERT_EQ(page->Deactivate(), S_OK);
        active = false;
        // The list window goes with the page's window, so the handle must be looked up again after
        // the next activation.
        list = nullptr;
    }
    // Reaches the page's own object behind the interface. The casts are unchecked and hold because
    // CLSID_SettingsPage is served by PropPageMain and the object lives in this process.
    PropPageMain& Page() { return *static_cast<PropPageMain*>(static_cast<CBasePropertyPage*>(page)); }
    // The editor is a child of the list, not of the dialog; null means that no combo box is open.
    HWND Combo() const { return FindChild(list, L"ComboBox"); }
    // Opens the combo box on a row the way a user does: a click, then F2.
    HWND OpenEditor(int row) {
        // The click makes the row the focused one, which is the row F2 edits. For a read-only row
        // the result is null.
        frame.Click(list, CellCentre(list, row, 0));
        frame.Key(list, VK_F2);
        return Combo();
    }
    void Choose(HWND combo, int index) {
        // Selecting by message sends the parent no notification, so the choice just sits in the
        // combo box until a key, a focus change or a deactivation ends the edit.
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        frame.Pump(20);
    }
    std::wstring Value(int row) const { return ItemText(list, row, 1); }

    PageHost::Frame frame;
    ConfigTest::TestDemuxer filter;
    IPropertyPage* page = nullptr;
    HWND list = nullptr;
    bool active = false;
};

TEST_F(SettingsPageTest, TitleAndSizeComeFromTheResources) {
    ASSERT_NE(page, nullptr);
    PROPPAGEINFO info{};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_STREQ(info.pszTitle, L"Settings");
    EXPECT_GT(info.size.cx, 231);  // dialog units are wider than pixels
    EXPECT_GT(info.size.cy, 149);
    CoTaskMemFree(info.pszTitle);
}

TEST_F(SettingsPageTest, ListsTheFourSettingsWithTheirValueNames) {
    Activate();
    EXPECT_EQ(PageHost::ColumnTexts(list), (std::vector<std::wstring>{L"Parameter", L"Value"}));
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 4);
    const wchar_t* names[] = {L"Stream type", L"Init mode", L"Subpicture support",
                              L"Support TS without PSI /*limited*/"};
    // What a fresh filter shows while no stream type has been detected and no settings key exists.
    const wchar_t* values[] = {L"UNKNOWN", L"Normal", L"Off", L"On"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ItemText(list, i, 0), names[i]);
        EXPECT_EQ(Value(i), values[i]);
    }
    // The first row is selected and focused, and only it.
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
    // The searches above stop at the first match; the count is what rules out a second selected
    // row.
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    EXPECT_TRUE(frame.Screenshot("settings"));
}

TEST_F(SettingsPageTest, TheDetectedStreamTypeShowsWithinATimerTick) {
    Activate();
    filter.SetStreamType(ZM_COMMON::ST_TRANSPORT);
    EXPECT_TRUE(frame.PumpUntil([&] { return Value(kStreamTypeRow) == L"TRANSPORT"; }, 3000));
    // The stream type is shown, not edited, so its change must not offer the user anything to
    // apply.
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    filter.SetStreamType(ZM_COMMON::ST_AVS);
    // This type has no name in the list, so the cell turns empty rather than keeping "TRANSPORT".
    EXPECT_TRUE(frame.PumpUntil([&] { return Value(kStreamTypeRow).empty(); }, 3000));
}

TEST_F(SettingsPageTest, AReadOnlyRowOpensNoEditor) {
    Activate();
    // Tries the value column with the mouse first. The row is then the focused one, so the F2
    // below is aimed at it too.
    frame.DoubleClick(list, CellCentre(list, kStreamTypeRow, 1));
    EXPECT_EQ(Combo(), nullptr);
    EXPECT_EQ(FindChild(list, L"Edit"), nullptr);
    frame.Key(list, VK_F2);
    EXPECT_EQ(Combo(), nullptr);
}

TEST_F(SettingsPageTest, F2OpensTheComboOnTheCurrentValueDroppedDown) {
    Activate();
    HWND combo = OpenEditor(kInitModeRow);
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
    const wchar_t* names[] = {L"Normal", L"Simple", L"Simplest"};
    for (int i = 0; i < 3; ++i) {
        // CB_GETLBTEXT takes no buffer size, so the buffer must hold the longest entry with its
        // terminator; "Simplest" needs 9 of the 64.
        wchar_t text[64] = {};
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, names[i]);
    }
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(GetFocus(), combo);
    EXPECT_TRUE(frame.Screenshot("settings-editor"));
}

TEST_F(SettingsPageTest, EnterAppliesTheChoiceAndApplyCommitsAndSavesIt) {
    Activate();
    HWND combo = OpenEditor(kInitModeRow);
    ASSERT_NE(combo, nullptr);
    // Index 1 is traced through every stage: INIT_MODE_SIMPLE in Edited, "Simple" in the list,
    // "i4:1" in the filter and DWORD 1 in the registry.
    Choose(combo, 1);
    frame.Key(combo, VK_RETURN);
    EXPECT_FALSE(IsWindow(combo));
    EXPECT_EQ(Page().Edited().initMode, INIT_MODE_SIMPLE);
    // The page marks itself dirty at the next tick and shows the new text.
    EXPECT_TRUE(frame.PumpUntil([&] { return page->IsPageDirty() == S_OK; }, 3000));
    EXPECT_EQ(Value(kInitModeRow), L"Simple");
    EXPECT_GT(frame.statusChanges, 0);

    ASSERT_EQ(page->Apply(), S_OK);
    // A successful Apply clears the dirty mark; the same edit is not offered twice.
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    EXPECT_EQ(ConfigTest::ParamValue(filter, Id::InitMode, true), "i4:1");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Zelmora\\Zelmora MPEG Demultiplexer", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExW(key, L"Init mode", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    // RegQueryValueExW reads the buffer's size from this variable and writes the data's size back,
    // so it is set anew for each query.
    size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key, L"Settings Version", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    RegCloseKey(key);
}

TEST_F(SettingsPageTest, TabAppliesTheChoice) {
    Activate();
    HWND combo = OpenEditor(kSubpictureRow);
    ASSERT_NE(combo, nullptr);
    // The entries run "On", "Off", so index 0 stands for true. The row starts at "Off", which
    // makes this a real change.
    Choose(combo, 0);  // "On"
    frame.Key(combo, VK_TAB);
    EXPECT_FALSE(IsWindow(combo));
    EXPECT_TRUE(Page().Edited().subpictureSupport);
    EXPECT_TRUE(frame.PumpUntil([&] { return Value(kSubpictureRow) == L"On"; }, 3000));
}

TEST_F(SettingsPageTest, EscapeDiscardsAndLaterFocusLossWaitsForTheList) {
    Activate();
    HWND combo = OpenEditor(kInitModeRow);
    ASSERT_NE(combo, nullptr);
    Choose(combo, 2);
    frame.Key(combo, VK_ESCAPE);
    EXPECT_FALSE(IsWindow(combo));
    // The view must forget the editor as well as destroy its window, or the next F2 would meet a
    // stale pointer.
    EXPECT_EQ(Page().View().Editor(), nullptr);
    EXPECT_EQ(Page().Edited().initMode, INIT_MODE_NORMAL);
    // Escape leaves the shared flag false, and the second half of the test starts from that state.
    EXPECT_FALSE(PropPageEditorState::CommitFlag());

    // After Escape a focus loss applies nothing itself; the list applies
    // the editor when it takes the focus back.
    combo = OpenEditor(kInitModeRow);
    ASSERT_NE(combo, nullptr);
    Choose(combo, 2);
    // Clicking another row moves the focus from the combo box to the list, which is what applies
    // the edit here.
    frame.Click(list, CellCentre(list, kStreamTypeRow, 0));
    EXPECT_FALSE(IsWindow(combo));
    EXPECT_EQ(Page().View().Editor(), nullptr);
    EXPECT_EQ(Page().Edited().initMode, INIT_MODE_SIMPLEST);
}

TEST_F(SettingsPageTest, ClickingAnEntryOfTheOpenListAppliesIt) {
    Activate();
    HWND combo = OpenEditor(kInitModeRow);
    ASSERT_NE(combo, nullptr);
    COMBOBOXINFO info{};
    // GetComboBoxInfo fails unless the structure's size is filled in first.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    RECT item{};
    ASSERT_NE(SendMessageW(info.hwndList, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item)), LB_ERR);
    // The drop-down list is a window of its own, and the rectangle is in its client coordinates,
    // the same that the mouse messages carry. An entry from 26 to 39 would be hit at (26 + 39) / 2
    // = 32.
    const POINT centre{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    // Posted messages wait in the queue and are handled in order once PumpUntil runs. The move
    // comes first so that the entry under the pointer is the one tracked when the button goes
    // down.
    PostMessageW(info.hwndList, WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y));
    PostMessageW(info.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
    PostMessageW(info.hwndList, WM_LBUTTONUP, 0, MAKELPARAM(centre.x, centre.y));
    EXPECT_TRUE(frame.PumpUntil([&] { return !IsWindow(combo); }, 2000));
    EXPECT_EQ(Page().Edited().initMode, INIT_MODE_SIMPLEST);
}

TEST_F(SettingsPageTest, DeactivatingWithAnOpenEditorAppliesItAndTheNextActivationIsDirty) {
    Activate();
    HWND combo = OpenEditor(kInitModeRow);
    ASSERT_NE(combo, nullptr);
    Choose(combo, 1);
    // No key ends the edit: closing the page must itself take over index 1 and destroy the combo
    // box.
    Deactivate();
    EXPECT_FALSE(IsWindow(combo));
    EXPECT_EQ(Page().Edited().initMode, INIT_MODE_SIMPLE);
    const RECT rect = frame.PageRect();
    // Activated directly and not through the fixture's Activate, because the site and the filter
    // are still connected; just the window, and with it the list, is new.
    ASSERT_EQ(page->Activate(frame.Window(), &rect, FALSE), S_OK);
    active = true;
    list = FindChild(frame.Window(), L"SysListView32");
    EXPECT_TRUE(frame.PumpUntil([&] { return page->IsPageDirty() == S_OK; }, 3000));
    EXPECT_EQ(Value(kInitModeRow), L"Simple");
}

TEST_F(SettingsPageTest, ApplyKeepsTheHostsDisableNavigation) {
    Activate();
    VARIANT on = ConfigTest::MakeBool(VARIANT_TRUE);
    // Set behind the page's back after it was connected, and for a parameter that has no row.
    // Anything the page read on connecting is older than this value, so Apply must not write such
    // a copy back.
    ASSERT_TRUE(SUCCEEDED(filter.SetValue(&Id::DisableNavigation, &on)));
    ASSERT_EQ(filter.CommitChanges(nullptr), S_OK);
    HWND combo = OpenEditor(kInitModeRow);
    ASSERT_NE(combo, nullptr);
    Choose(combo, 2);
    frame.Key(combo, VK_RETURN);
    ASSERT_TRUE(frame.PumpUntil([&] { return page->IsPageDirty() == S_OK; }, 3000));
    ASSERT_EQ(page->Apply(), S_OK);
    EXPECT_EQ(ConfigTest::ParamValue(filter, Id::DisableNavigation, true), "bool:1");
    EXPECT_EQ(ConfigTest::ParamValue(filter, Id::InitMode, true), "i4:2");
}

}  // namespace
