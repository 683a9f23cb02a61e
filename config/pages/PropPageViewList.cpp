/*
 * Builds a drop-down combo box over a value cell, fills it with the names of the parameter's valid
 * values and opens it with the row's current one selected. The constructor does all of this; if it
 * gives up early no window is attached, and Apply then leaves the row alone. On closing, the base
 * class keeps the chosen text, and Apply turns that name back into a value through
 * PropPageEditorState.
 */
#include "config/pages/PropPageViewList.h"

#include <vector>

#include "config/ScopedVariant.h"

#ifdef _WIN32
#include "platform/dshow/DllEntry.h"

namespace {
// Child, visible, vertical scroll bar, tab stop, drop-down list, automatic horizontal scroll.
constexpr DWORD kComboStyle = 0x50210043;
// Tall enough for the opened list.
constexpr int kComboHeight = 280;

// Owns the arrays EnumValidValues fills.
struct ValidValues {
    // Every element starts empty, so the destructor can clear them all even when the enumeration
    // fails or fills only some.
    explicit ValidValues(size_t count) : values(count), names(count, nullptr) {
        for (VARIANT& value : values) VariantInit(&value);
    }
    ~ValidValues() {
        for (VARIANT& value : values) VariantClear(&value);
        for (BSTR name : names) SysFreeString(name);
    }
    std::vector<VARIANT> values;
    std::vector<BSTR> names;
};
}  // namespace
#endif

PropPageViewList::PropPageViewList(HWND list, const RECT& rect, PropPageDataBase* row, UINT controlId,
                                   LONG validValueCount)
    : PropPageViewBaseControl(list, rect, row, controlId) {
#ifdef _WIN32
    if (validValueCount < 1 || row == nullptr || row->Param() == nullptr) return;
    ValidValues valid(static_cast<size_t>(validValueCount));
    const int edge = GetSystemMetrics(SM_CXEDGE);
    // The box is shifted to cover the cell. With an edge of 2 and a border of 1, a cell at left
    // 100, top 40 and 100 wide gives a box at 98, 37 that is 98 wide.
    HWND combo = CreateWindowExW(0, L"ComboBox", L"", kComboStyle, rect.left - edge,
                                 rect.top - GetSystemMetrics(SM_CYBORDER) - edge, (rect.right - rect.left) - edge,
                                 kComboHeight, list, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(controlId)), g_hInst,
                                 nullptr);
    if (combo == nullptr) return;
    LONG count = validValueCount;
    // Anything but S_OK counts as failure. The combo box is not attached yet, so it has to be
    // destroyed here; the base destructor would not know of it.
    if (row->Param()->EnumValidValues(&count, valid.values.data(), valid.names.data()) != S_OK) {
        DestroyWindow(combo);
        return;
    }
    for (size_t i = 0; i < valid.names.size(); ++i) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(valid.names[i] != nullptr ? valid.names[i] : L""));
    }
    ModuleConfig::ScopedVariant current;
    row->Param()->GetValue(current.get(), FALSE);
    // The variant is first filled by the parameter, then its number is replaced by the row's, so
    // the name looked up belongs to the value being edited in the page.
    current.get()->ulVal = row->GetValue();
    BSTR name = nullptr;
    if (row->Param()->FindValidValue(current.get(), &name) == S_OK) {
        SendMessageW(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
    }
    SysFreeString(name);
    // Attach comes first because SetFont and Subclass need the window. Subclassing follows
    // SetFocus, so the messages of filling and focusing the box do not pass through the editor's
    // procedure.
    Attach(combo);
    SetFocus(combo);
    SetFont();
    Subclass();
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
#else
    (void)validValueCount;
#endif
}

void PropPageViewList::Apply() {
    Zelmora::BaseUtils::zmstring text;
    if (row_ != nullptr && ContentToApply(text)) PropPageEditorState::ApplyChoice(*row_, text);
}
