/*
 * Carries an in-place editor's control from creation to destruction and keeps its text for the
 * row. A derived constructor makes the control, then calls Attach before SetFont and Subclass,
 * which do nothing without a window. From then on HandleMessage sees the control's messages, and
 * focus loss, certain keys or a posted message lead to Close, which stores the text in state_
 * before the window goes. The derived Apply later obtains that text through ContentToApply, so it
 * works both while the control is open and after it has closed.
 */
#include "config/pages/PropPageViewBaseControl.h"

#include <vector>

PropPageViewBaseControl::PropPageViewBaseControl(HWND list, const RECT& rect, PropPageDataBase* row, UINT controlId)
    : row_(row), list_(list), controlId_(controlId), rect_(rect) {}

// Cancellation is tested first, so text that is still readable or was kept cannot reach the row
// after Escape. On false, content is left as it was and the caller must not use it.
bool PropPageViewBaseControl::ContentToApply(Zelmora::BaseUtils::zmstring& content) const {
    if (state_.IsCancelled()) return false;
    if (state_.ReadsLiveContent()) {
        content = ReadText();
        return true;
    }
    if (const Zelmora::BaseUtils::zmstring* kept = state_.Kept()) {
        content = *kept;
        return true;
    }
    return false;
}

#ifdef _WIN32


PropPageViewBaseControl::~PropPageViewBaseControl() {
    if (window_ == nullptr) return;
    HWND window = window_;
    // Read before the window is let go: when the control is already being destroyed, a second
    // DestroyWindow has to be avoided.
    const bool closing = state_.IsClosing();
    // Must come before window_ is cleared, as Unsubclass needs the handle, and before
    // DestroyWindow, whose messages would otherwise enter an object that is being destroyed.
    Unsubclass();
    window_ = nullptr;
    // A control that is closing is already on its way out.
    if (!closing) DestroyWindow(window);
}

void PropPageViewBaseControl::Attach(HWND window) {
    window_ = window;
    // This copy outlives window_, so the list can still recognise the control as the one that lost
    // the focus once the window is gone.
    control_ = window;
    if (window_ != nullptr) state_.WindowOpened();
}

void PropPageViewBaseControl::SetFont() {
    if (window_ == nullptr || list_ == nullptr) return;
    const LRESULT font = SendMessageW(list_, WM_GETFONT, 0, 0);
    // A zero result means the list uses the system font, and the control then keeps its default
    // too.
    if (font != 0) SendMessageW(window_, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
}

void PropPageViewBaseControl::Subclass() {
    if (window_ == nullptr) return;
    // Stored before the procedure is replaced, since WindowProc finds the editor through it.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    savedProcedure_ =
        SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PropPageViewBaseControl::WindowProc));
}

void PropPageViewBaseControl::Unsubclass() {
    if (window_ == nullptr || savedProcedure_ == 0) return;
    SetWindowLongPtrW(window_, GWLP_WNDPROC, savedProcedure_);
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    savedProcedure_ = 0;
}

Zelmora::BaseUtils::zmstring PropPageViewBaseControl::ReadText() const {
    if (window_ == nullptr) return {};
    const int length = GetWindowTextLengthW(window_);
    if (length <= 0) return {};
    // One character more than the length leaves room for the terminator, which GetWindowTextW
    // counts in its limit: a text of 5 characters needs a buffer of 6.
    std::vector<WCHAR> text(static_cast<size_t>(length) + 1, 0);
    GetWindowTextW(window_, text.data(), length + 1);
    return Zelmora::BaseUtils::zmstring(text.data());
}

LRESULT CALLBACK PropPageViewBaseControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* editor = reinterpret_cast<PropPageViewBaseControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (editor == nullptr || editor->window_ != window) return DefWindowProcW(window, message, wParam, lParam);
    return editor->HandleMessage(message, wParam, lParam);
}

LRESULT PropPageViewBaseControl::Close() {
    const WNDPROC saved = reinterpret_cast<WNDPROC>(savedProcedure_);
    HWND window = window_;
    // BeginClose receives the text now because the window cannot be read after WM_CLOSE. It
    // refuses a second close, so the focus loss caused by the destruction does not start another
    // one.
    if (!state_.BeginClose(ReadText())) return 0;  // already closing
    // WM_CLOSE destroys the control, and the list may free this editor on
    // the way (when it takes the focus back): nothing here is touched after.
    return CallWindowProcW(saved, window, WM_CLOSE, 0, 0);
}

LRESULT PropPageViewBaseControl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const WNDPROC saved = reinterpret_cast<WNDPROC>(savedProcedure_);
    HWND window = window_;
    switch (message) {
        case WM_KILLFOCUS:
            if (state_.IsClosing()) break;
            // Applying here stores the text even when the focus goes to some window other than the
            // list, whose WM_SETFOCUS handler would not run in that case.
            if (state_.AppliesOnFocusLoss()) Apply();
            return Close();
        // A dialog asks this before it uses a key for navigation, with lParam pointing to the key
        // message, or null for a general query. Handling the keys here lets Enter, Tab and Escape
        // close the editor before the dialog acts on them.
        case WM_GETDLGCODE: {
            const MSG* key = reinterpret_cast<const MSG*>(lParam);
            if (key == nullptr || key->message != WM_KEYDOWN || state_.IsClosing()) break;
            PropPageEditorState::Key which = PropPageEditorState::Key::Other;
            if (key->wParam == VK_RETURN) which = PropPageEditorState::Key::Return;
            if (key->wParam == VK_TAB) which = PropPageEditorState::Key::Tab;
            if (key->wParam == VK_ESCAPE) which = PropPageEditorState::Key::Escape;
            if (state_.OnKey(which)) return Close();
            break;
        }
        case WM_COMMAND:
            if (HIWORD(wParam) == CBN_SELENDOK || HIWORD(wParam) == CBN_SELENDCANCEL) return Close();
            break;
        case WM_USER + 1:
            return Close();
        case WM_NCDESTROY:
            // Unsubclass zeroes savedProcedure_, so the call below uses the copy taken at the top
            // to pass the control its last message.
            Unsubclass();
            window_ = nullptr;
            state_.WindowGone();
            return CallWindowProcW(saved, window, message, wParam, lParam);
        default:
            break;
    }
    return CallWindowProcW(saved, window, message, wParam, lParam);
}

#else  // no control windows on Linux

PropPageViewBaseControl::~PropPageViewBaseControl() = default;

void PropPageViewBaseControl::Attach(HWND window) {
    window_ = window;
    control_ = window;
}

void PropPageViewBaseControl::SetFont() {}

void PropPageViewBaseControl::Subclass() {}

Zelmora::BaseUtils::zmstring PropPageViewBaseControl::ReadText() const { return {}; }

#endif
