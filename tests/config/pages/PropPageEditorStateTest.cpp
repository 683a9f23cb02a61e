/*
 * Drives the state behind an in-place list editor without creating a control. An editor goes from
 * WindowOpened through an optional OnKey to BeginClose, which is handed the content of the
 * control, and then to WindowGone; after that the content is available from Kept() unless Escape
 * dropped it. The commit flag is static and shared by the editors, so a key pressed in one decides
 * what focus loss does in the next. The last tests cover how a chosen name or a typed text reaches
 * the row.
 */
#include "config/pages/PropPageEditorState.h"

#include <gtest/gtest.h>

#include "config/pages/PropPageDataEnum.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/config/pages/PageTestSupport.h"

namespace {

namespace Id = DMX::ParamId;
using Key = PropPageEditorState::Key;
using Zelmora::BaseUtils::zmstring;

class PropPageEditorStateTest : public ::testing::Test {
protected:
    // The commit flag outlives any one editor, so it is set to true before and after each test;
    // otherwise an Escape in one test would change the result of the next.
    PropPageEditorStateTest() { PropPageEditorState::SetCommitFlag(true); }
    ~PropPageEditorStateTest() override { PropPageEditorState::SetCommitFlag(true); }

    // An editor whose control is open.
    static PropPageEditorState Open() {
        PropPageEditorState state;
        state.WindowOpened();
        return state;
    }
};

TEST_F(PropPageEditorStateTest, EnterAndTabCloseAndKeepWhatTheControlHeld) {
    for (Key key : {Key::Return, Key::Tab}) {
        // Cleared first, so that the true read below proves that the key itself set the flag.
        PropPageEditorState::SetCommitFlag(false);
        PropPageEditorState state = Open();
        EXPECT_TRUE(state.ReadsLiveContent());
        EXPECT_TRUE(state.OnKey(key));
        EXPECT_TRUE(PropPageEditorState::CommitFlag());
        EXPECT_TRUE(state.BeginClose(zmstring(WSTR("Simple"))));
        state.WindowGone();
        // The control is gone; what it held is still what the editor applies.
        EXPECT_FALSE(state.ReadsLiveContent());
        ASSERT_NE(state.Kept(), nullptr);
        EXPECT_EQ(ConfigTest::Utf8(state.Kept()->GetText()), "Simple");
    }
}

TEST_F(PropPageEditorStateTest, EscapeClosesAndDropsTheContent) {
    PropPageEditorState state = Open();
    EXPECT_TRUE(state.OnKey(Key::Escape));
    EXPECT_FALSE(PropPageEditorState::CommitFlag());
    // The close goes ahead after Escape as well; what differs is that the text handed over is not
    // kept.
    EXPECT_TRUE(state.BeginClose(zmstring(WSTR("Simple"))));
    state.WindowGone();
    EXPECT_TRUE(state.IsCancelled());
    EXPECT_EQ(state.Kept(), nullptr);
    EXPECT_FALSE(state.ReadsLiveContent());
}

TEST_F(PropPageEditorStateTest, OtherKeysDoNotClose) {
    PropPageEditorState state = Open();
    EXPECT_FALSE(state.OnKey(Key::Other));
    EXPECT_FALSE(state.IsClosing());
    EXPECT_TRUE(PropPageEditorState::CommitFlag());
}

TEST_F(PropPageEditorStateTest, AfterEscapeFocusLossAppliesNothingUntilEnterOrTab) {
    PropPageEditorState escaped = Open();
    escaped.OnKey(Key::Escape);
    // The next editors: their focus loss applies nothing first...
    PropPageEditorState next = Open();
    // Escape in the first editor cleared the shared flag, and opening another one does not set it
    // again.
    EXPECT_FALSE(next.AppliesOnFocusLoss());
    // ...but what they held when they closed is kept for the list to apply.
    EXPECT_TRUE(next.BeginClose(zmstring(WSTR("Simplest"))));
    ASSERT_NE(next.Kept(), nullptr);
    PropPageEditorState third = Open();
    third.OnKey(Key::Tab);
    // Tab in the third editor set the flag, and even a fresh editor that never had a window sees
    // it.
    EXPECT_TRUE(PropPageEditorState().AppliesOnFocusLoss());
}

TEST_F(PropPageEditorStateTest, ASecondCloseIsRefusedAndKeepsTheFirstContent) {
    PropPageEditorState state = Open();
    EXPECT_TRUE(state.BeginClose(zmstring(WSTR("first"))));
    // Closing a control can cause a further close request, such as one from focus loss; the
    // refusal keeps that from replacing "first" with "second".
    EXPECT_FALSE(state.BeginClose(zmstring(WSTR("second"))));
    ASSERT_NE(state.Kept(), nullptr);
    EXPECT_EQ(ConfigTest::Utf8(state.Kept()->GetText()), "first");
    EXPECT_FALSE(state.ReadsLiveContent());
}

TEST_F(PropPageEditorStateTest, AnEditorWithoutAWindowHasNothingToApply) {
    PropPageEditorState state;
    EXPECT_FALSE(state.HasWindow());
    EXPECT_FALSE(state.ReadsLiveContent());
    EXPECT_EQ(state.Kept(), nullptr);
}

struct ChoiceCase {
    const char* text;
    std::vector<uint32_t> handed;
};

TEST_F(PropPageEditorStateTest, ChoicesAreLookedUpByName) {
    ConfigTest::TestDemuxer filter;
    IParamConfig* param = ConfigTest::Param(filter, Id::InitMode);
    // A known name hands over its number, so "Simplest" gives 2. An unknown name still hands over
    // 0, the same as "Normal", whereas empty text makes no SetValue call at all.
    const ChoiceCase cases[] = {{"Simple", {1}}, {"Simplest", {2}}, {"Normal", {0}}, {"No such mode", {0}}, {"", {}}};
    for (const ChoiceCase& c : cases) {
        PageTest::RecordingRow row(param);
        PropPageEditorState::ApplyChoice(row, zmstring(Platform::WideFromUtf8(c.text).c_str()));
        EXPECT_EQ(row.values, c.handed) << c.text;
    }
    param->Release();
}

TEST_F(PropPageEditorStateTest, BooleanChoicesHandZeroOrOne) {
    ConfigTest::TestDemuxer filter;
    IParamConfig* param = ConfigTest::Param(filter, Id::SupportTSWithoutPSI);
    bool field = false;
    PropPageDataEnum<bool> row(param, &field);
    param->Release();
    // Starts from false, so "On" has to write the field, and "Off" then has to clear it again.
    PropPageEditorState::ApplyChoice(row, zmstring(WSTR("On")));
    EXPECT_TRUE(field);
    PropPageEditorState::ApplyChoice(row, zmstring(WSTR("Off")));
    EXPECT_FALSE(field);
}

TEST_F(PropPageEditorStateTest, FreeTextGoesToTheRowUnlessEmpty) {
    ConfigTest::TestDemuxer filter;
    IParamConfig* param = ConfigTest::Param(filter, Id::InitDataLength);
    PageTest::RecordingRow row(param);
    param->Release();
    // The empty text must not reach SetText; had it done so, texts would hold two entries instead
    // of the single "4096".
    PropPageEditorState::ApplyFreeText(row, zmstring());
    PropPageEditorState::ApplyFreeText(row, zmstring(WSTR("4096")));
    EXPECT_EQ(row.texts, std::vector<std::string>{"4096"});
}

}  // namespace
