/*
 * Tests in-place editing in the parameter list: F2 or a double click opens an edit control or a
 * combo box over a row, and Return, a loss of focus or the destruction of the list applies it. The
 * fixture fills the list with a text row (item 0) and an enum row (item 1). What the editors write
 * ends up in textRow's texts and in initMode, which the tests compare. Input is posted and then
 * pumped by the frame, so results are read only after the message loop has run.
 */
#include <gtest/gtest.h>

#include "config/DemuxerSettingIds.h"
#include "config/pages/PageResources.h"
#include "config/pages/PropPageDataEnum.h"
#include "config/pages/PropPageEditorState.h"
#include "config/pages/PropPageView.h"
#include "config/pages/PropPageViewBaseControl.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/config/pages/PageTestSupport.h"
#include "tests/wine_pages/PageHost.h"

namespace {

namespace Id = DMX::ParamId;

// The list editor on its own in the frame, over rows of our choosing.
class ListEditorTest : public ::testing::Test {
protected:
    // The commit flag is set through a static call and outlasts a single test, so it is set to
    // true here and again in the destructor.
    ListEditorTest() {
        PropPageEditorState::SetCommitFlag(true);
        g_hInst = GetModuleHandleW(nullptr);
        RECT rect = frame.PageRect();
        // The list ends 200 pixels below its top, which leaves room for the button at y = 300 as a
        // place outside the list for the focus.
        rect.bottom = rect.top + 200;
        EXPECT_TRUE(view.Create(frame.Window(), rect, IDC_SETTINGS_LIST));
        view.InsertColumn(L"Value");
        view.InsertColumn(L"Parameter");
        IParamConfig* length = ConfigTest::Param(filter, Id::InitDataLength);
        auto row = std::make_unique<PageTest::RecordingRow>(length);
        // Ownership of the row moves to the view below; this plain pointer stays usable only while
        // the view keeps the row.
        textRow = row.get();
        length->Release();
        EXPECT_EQ(view.AddParam(std::move(row)), S_OK);
        IParamConfig* mode = ConfigTest::Param(filter, Id::InitMode);
        // The row receives the address of initMode, so an applied choice shows up directly in the
        // fixture.
        EXPECT_EQ(view.AddParam(std::make_unique<PropPageDataEnum<EInitMode>>(mode, &initMode)), S_OK);
        mode->Release();
        button = CreateWindowExW(0, L"Button", L"Other", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 8, 300, 80, 24,
                                 frame.Window(), nullptr, GetModuleHandleW(nullptr), nullptr);
        frame.Pump(50);
    }
    // Destroying the list can apply an open editor, which writes to initMode. Doing it in the
    // destructor body keeps every member alive for that write.
    ~ListEditorTest() override {
        view.Destroy();
        PropPageEditorState::SetCommitFlag(true);
    }

    PageHost::Frame frame;
    ConfigTest::TestDemuxer filter;
    PropPageView view;
    PageTest::RecordingRow* textRow = nullptr;
    EInitMode initMode = INIT_MODE_NORMAL;
    HWND button = nullptr;
};

TEST_F(ListEditorTest, AParameterWithoutValidValuesGetsAnEditControl) {
    HWND list = view.GetWindow();
    frame.Click(list, PageHost::CellCentre(list, 0, 0));
    frame.Key(list, VK_F2);
    HWND edit = PageHost::FindChild(list, L"Edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(PageHost::Text(edit), L"start");
    // The start values are the reverse of a selection, so a message that fills in nothing fails
    // the checks. The text "start" has five characters, so 0 to 5 means all of it is selected.
    DWORD from = 1;
    DWORD to = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 5u);
    EXPECT_EQ(GetFocus(), edit);
    SetWindowTextW(edit, L"4096");
    frame.Key(edit, VK_RETURN);
    EXPECT_FALSE(IsWindow(edit));
    // Exactly one entry is expected: the edit control's disappearance after Return must not apply
    // the text a second time.
    EXPECT_EQ(textRow->texts, std::vector<std::string>{"4096"});
    EXPECT_EQ(view.Editor(), nullptr);
}

TEST_F(ListEditorTest, FocusMovingElsewhereAppliesAndForgetsTheWindow) {
    HWND list = view.GetWindow();
    frame.Click(list, PageHost::CellCentre(list, 1, 0));
    frame.Key(list, VK_F2);
    HWND combo = PageHost::FindChild(list, L"ComboBox");
    ASSERT_NE(combo, nullptr);
    // CB_SETCURSEL sends the parent no selection notice, so the new choice is applied only once
    // the focus leaves.
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    SetFocus(button);
    frame.Pump(50);
    EXPECT_FALSE(IsWindow(combo));
    // The list did not take the focus back: the editor is still there, and
    // knows its window is gone.
    ASSERT_NE(view.Editor(), nullptr);
    EXPECT_EQ(view.Editor()->Window(), nullptr);
    EXPECT_EQ(initMode, INIT_MODE_SIMPLEST);
    // A new editor closes the old one without touching its window.
    frame.Click(list, PageHost::CellCentre(list, 1, 0));
    frame.Key(list, VK_F2);
    ASSERT_NE(view.Editor(), nullptr);
    EXPECT_NE(view.Editor()->Window(), nullptr);
    // Opening the second editor must leave the value applied by the first one as it was.
    EXPECT_EQ(initMode, INIT_MODE_SIMPLEST);
}

TEST_F(ListEditorTest, DestroyingTheListAppliesTheOpenEditor) {
    HWND list = view.GetWindow();
    frame.Click(list, PageHost::CellCentre(list, 1, 0));
    frame.Key(list, VK_F2);
    HWND combo = PageHost::FindChild(list, L"ComboBox");
    ASSERT_NE(combo, nullptr);
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    // The focus is never moved by the test here; the destruction itself has to apply the chosen
    // entry before the windows go.
    view.Destroy();
    EXPECT_FALSE(IsWindow(combo));
    EXPECT_FALSE(IsWindow(list));
    EXPECT_EQ(initMode, INIT_MODE_SIMPLE);
}

TEST_F(ListEditorTest, DoubleClickOpensTheEditorOfTheFocusedRow) {
    HWND list = view.GetWindow();
    // The click lands in column 1, yet the editor must open for the row, and the first click of
    // the pair is what focuses it.
    frame.DoubleClick(list, PageHost::CellCentre(list, 1, 1));
    HWND combo = PageHost::FindChild(list, L"ComboBox");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(view.EditedItem(), 1);
    frame.Key(combo, VK_ESCAPE);
    EXPECT_FALSE(IsWindow(combo));
    EXPECT_EQ(initMode, INIT_MODE_NORMAL);
}

}  // namespace
