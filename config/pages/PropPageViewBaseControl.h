#pragma once
// The base of the in-place editors: the control window over a value cell,
// its font, its subclassed window procedure, and the keys and
// notifications that close it. What the editor applies in the end is
// decided by its PropPageEditorState.
//
// The control closes itself (on focus loss, Enter, Tab, Escape or a
// finished selection); the list then applies and frees the editor object.
// The editor forgets its window as soon as the window is destroyed, and
// gives the window its own procedure back before the editor goes.

#include "config/pages/PropPageDataBase.h"
#include "config/pages/PropPageEditorState.h"
#include "platform/DShow.h"

class PropPageViewBaseControl {
public:
    PropPageViewBaseControl(HWND list, const RECT& rect, PropPageDataBase* row, UINT controlId);
    // Destroys the control window if it still exists.
    virtual ~PropPageViewBaseControl();
    PropPageViewBaseControl(const PropPageViewBaseControl&) = delete;
    PropPageViewBaseControl& operator=(const PropPageViewBaseControl&) = delete;

    // Moves the control's content into the row; the base does nothing.
    virtual void Apply() {}

    // The control window while it exists, else null.
    HWND Window() const { return window_; }
    // Whether window is (or was) this editor's control; compares handles only.
    bool IsControl(HWND window) const { return window != nullptr && window == control_; }
    const PropPageEditorState& State() const { return state_; }

protected:
    // Gives the control the list's font.
    void SetFont();
    // Installs the editor's window procedure on the control.
    void Subclass();
    // The new control window (or none).
    void Attach(HWND window);
    // The control's text now (empty without a window).
    Zelmora::BaseUtils::zmstring ReadText() const;
    // What to apply: the open control's text, or the text kept when it
    // closed; false when there is nothing (no window ever, or Escape).
    bool ContentToApply(Zelmora::BaseUtils::zmstring& content) const;

    PropPageDataBase* row_;
    HWND list_;
    UINT controlId_;
    RECT rect_;

private:
#ifdef _WIN32
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Closes the control: its saved procedure gets WM_CLOSE, which destroys it.
    LRESULT Close();
    void Unsubclass();
#endif

    HWND window_ = nullptr;
    HWND control_ = nullptr;  // for comparisons only, once the window is gone
#ifdef _WIN32
    LONG_PTR savedProcedure_ = 0;
#endif
    PropPageEditorState state_;
};
