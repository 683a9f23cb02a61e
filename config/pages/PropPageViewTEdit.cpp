/*
 * Puts an edit control over a value cell, loaded with the row's free text. The constructor
 * creates, fills and finally subclasses the control; without a row or a window it stops early and
 * Apply has nothing to store.
 */
#include "config/pages/PropPageViewTEdit.h"

#ifdef _WIN32
#include "platform/dshow/DllEntry.h"

namespace {
// Child, visible, tab stop.
constexpr DWORD kEditStyle = 0x50010000;
}  // namespace
#endif

PropPageViewTEdit::PropPageViewTEdit(HWND list, const RECT& rect, PropPageDataBase* row, UINT controlId)
    : PropPageViewBaseControl(list, rect, row, controlId) {
#ifdef _WIN32
    if (row == nullptr) return;
    HWND edit = CreateWindowExW(0, L"Edit", L"", kEditStyle, rect.left, rect.top, rect.right - rect.left,
                                rect.bottom - rect.top, list, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(controlId)),
                                g_hInst, nullptr);
    if (edit == nullptr) return;
    Attach(edit);
    SetFocus(edit);
    const Zelmora::BaseUtils::zmstring text = row->GetText();
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.GetText() != nullptr ? text.GetText() : L""));
    // Selects from 0 to the text's length, so the first key typed replaces the old value.
    SendMessageW(edit, EM_SETSEL, 0, static_cast<LPARAM>(text.GetLength()));
    SetFont();
    // Last, so that setting the text and the focus happens before the editor's procedure can react
    // to messages.
    Subclass();
#endif
}

void PropPageViewTEdit::Apply() {
    Zelmora::BaseUtils::zmstring text;
    if (row_ != nullptr && ContentToApply(text)) PropPageEditorState::ApplyFreeText(*row_, text);
}
