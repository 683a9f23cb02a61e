#pragma once
// What an in-place editor of the Settings page decides apart from its
// window: which keys close it, whether losing the focus applies its content
// first, and which content it hands to its row in the end.
//
// The content is kept when the editor starts closing, while its control
// still exists, so what Enter, Tab, a finished selection or a focus loss
// closed with is applied even though the list applies the editor only
// after the control is gone. Escape drops it: nothing is applied.

#include "config/pages/PropPageDataBase.h"
#include "config/zmstring.h"

class PropPageEditorState {
public:
    // Process-wide, starts set: whether an editor that loses the keyboard
    // focus applies its content before it closes. Enter and Tab set it,
    // Escape clears it; opening an editor leaves it as it is.
    static bool CommitFlag();
    static void SetCommitFlag(bool commit);

    enum class Key { Return, Tab, Escape, Other };
    // A key the dialog manager asks the control about: true when it closes
    // the editor.
    bool OnKey(Key key);
    // The control lost the focus: true when its content is to be applied now.
    bool AppliesOnFocusLoss() const { return CommitFlag(); }

    // The control starts closing with this content. False when it was
    // already closing (the close is under way and must not start again).
    bool BeginClose(const Zelmora::BaseUtils::zmstring& content);
    // The control window is gone.
    void WindowGone() { windowOpen_ = false; }
    void WindowOpened() { windowOpen_ = true; }

    bool HasWindow() const { return windowOpen_; }
    bool IsClosing() const { return closing_; }
    bool IsCancelled() const { return cancelled_; }
    // Whether the content to apply is still in the open control.
    bool ReadsLiveContent() const { return windowOpen_ && !closing_ && !cancelled_; }
    // The content kept at the close; null when none was kept or Escape dropped it.
    const Zelmora::BaseUtils::zmstring* Kept() const { return kept_ && !cancelled_ ? &keptContent_ : nullptr; }

    // How the two editors hand a content to their row: the combo's text is
    // looked up among the valid values by name (a text that names none
    // hands 0); the edit's text goes to the row as it is. An empty text
    // changes nothing.
    static void ApplyChoice(PropPageDataBase& row, const Zelmora::BaseUtils::zmstring& text);
    static void ApplyFreeText(PropPageDataBase& row, const Zelmora::BaseUtils::zmstring& text);

private:
    bool windowOpen_ = false;
    bool closing_ = false;
    bool cancelled_ = false;
    bool kept_ = false;
    Zelmora::BaseUtils::zmstring keptContent_;
};
