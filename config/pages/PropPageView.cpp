/*
 * Keeps a vector of parameter rows with their name and value texts and mirrors it in a list-view
 * control whose window procedure it replaces. Rows come in through AddParam or InsertItem; items_
 * owns them, while each list item carries only a raw pointer to its row. F2 or a double click
 * leads to BeginEdit, which builds an editor, and when the focus returns from that editor
 * CloseEditor applies its content and frees it. Create has to run before rows are added if they
 * are to appear in the control, since it does not copy rows already held. Without Windows only the
 * rows and their texts are handled.
 */
#include "config/pages/PropPageView.h"

#include <new>

#include "config/pages/PageResources.h"
#include "config/pages/PropPageViewList.h"
#include "config/pages/PropPageViewTEdit.h"

#ifdef _WIN32
#include <commctrl.h>

#include "platform/dshow/DllEntry.h"
#endif

namespace {

#ifdef _WIN32
// Child, visible, border, tab stop, report view, single selection, selection always shown.
constexpr DWORD kListStyle = 0x5081000D;

// Gives back the row pointer that InsertItem stored as the item's parameter, or 0 when the control
// cannot deliver the item; BeginEdit takes 0 as having no row.
LPARAM ItemData(HWND list, int index) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    return SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) ? item.lParam : 0;
}
#endif

bool SameGuid(const GUID& a, const GUID& b) { return IsEqualGUID(a, b) != 0; }

}  // namespace

PropPageView::PropPageView() = default;

PropPageView::~PropPageView() {
    // An editor still open here has a window parented by the list: it is
    // freed without applying (its row goes with the rows).
    editor_.reset();
}

// A failed read-only query counts as read-only, so no editor opens on a parameter whose state is
// unknown. The count is zeroed first, so a caller gets a defined number on every way out: 0 for
// None and Edit, at least 1 for List.
PropPageView::EditorKind PropPageView::ChooseEditor(PropPageDataBase* row, LONG* validValueCount) {
    if (validValueCount != nullptr) *validValueCount = 0;
    if (row == nullptr || row->Param() == nullptr) return EditorKind::None;
    BOOL readOnly = FALSE;
    if (FAILED(row->Param()->IsReadOnly(&readOnly)) || readOnly) return EditorKind::None;
    LONG count = 0;
    // With null arrays the call only asks for the number of values; the combo editor fetches the
    // values themselves in a second call. A failure here means free text, not an error.
    const HRESULT hr = row->Param()->EnumValidValues(&count, nullptr, nullptr);
    if (FAILED(hr) || count < 1) return EditorKind::Edit;
    if (validValueCount != nullptr) *validValueCount = count;
    return EditorKind::List;
}

// Takes ownership in every case: a row that is hidden or whose queries fail is freed on return.
// The name is copied into a zmstring so the BSTR can be released before the row is inserted. A row
// the control refuses gives index -1 and is dropped, still with S_OK.
HRESULT PropPageView::AddParam(std::unique_ptr<PropPageDataBase> row) {
    if (row == nullptr || row->Param() == nullptr) return E_POINTER;
    BOOL visible = FALSE;
    HRESULT hr = row->Param()->IsVisible(&visible);
    if (FAILED(hr)) return hr;
    if (!visible) return S_OK;
    BSTR name = nullptr;
    hr = row->Param()->GetName(&name);
    if (FAILED(hr)) return hr;
    const Zelmora::BaseUtils::zmstring text(name);
    SysFreeString(name);
    const int index = InsertItem(text.GetText(), std::move(row));
    if (index >= 0) UpdateItem(static_cast<size_t>(index));
    return S_OK;
}

void PropPageView::UpdateAll() {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].row != nullptr) UpdateItem(i);
    }
}

// The loop does not stop at the first match, because several rows may show the same parameter.
// Rows whose GUID query fails are passed over.
void PropPageView::UpdateParam(const GUID& id) {
    for (size_t i = 0; i < items_.size(); ++i) {
        PropPageDataBase* row = items_[i].row.get();
        GUID rowId{};
        if (row != nullptr && row->Param() != nullptr && SUCCEEDED(row->Param()->GetGUID(&rowId)) &&
            SameGuid(rowId, id)) {
            UpdateItem(i);
        }
    }
}

void PropPageView::CloseEditor() {
    if (editor_ == nullptr) return;
    // The editor leaves the member before it is applied and freed. Destroying its window can hand
    // the focus back to the list, whose WM_SETFOCUS handler calls CloseEditor again; that inner
    // call then finds null and returns instead of freeing the same object twice.
    std::unique_ptr<PropPageViewBaseControl> editor = std::move(editor_);
    editor->Apply();
    editor.reset();
}

#ifdef _WIN32

// A second call leaves the existing window as it is and reports success, whatever parent or
// rectangle it is given.
bool PropPageView::Create(HWND parent, const RECT& rect, UINT controlId) {
    if (list_ != nullptr) return true;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    list_ = CreateWindowExW(0, WC_LISTVIEWW, L"", kListStyle, rect.left, rect.top, rect.right - rect.left,
                            rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(controlId)),
                            g_hInst, nullptr);
    if (list_ == nullptr) return false;
    // Setting the extended style this way replaces all its bits, so the present ones are read
    // first and kept.
    const LRESULT extended = SendMessageW(list_, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, extended | LVS_EX_FULLROWSELECT);
    parent_ = parent;
    // The object pointer is stored before the procedure is switched, because WindowProc looks it
    // up for each message and would send a message that finds null to the default procedure, past
    // the list view's own.
    SetWindowLongPtrW(list_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    savedProcedure_ = SetWindowLongPtrW(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PropPageView::WindowProc));
    return true;
}

// Inserting at index 0 pushes the existing columns to the right, so columns are added from last to
// first. In a client area 300 wide each gets 150, and two of them fill it.
void PropPageView::InsertColumn(const WCHAR* text) {
    if (list_ == nullptr) return;
    RECT client{};
    GetClientRect(list_, &client);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = (client.right - client.left) / 2;
    column.pszText = const_cast<LPWSTR>(text);
    SendMessageW(list_, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
}

// The list item and the entry in items_ get the same index, which UpdateItem and BeginEdit rely
// on. The raw pointer given to the control stays valid because moving the unique_ptr into the
// vector does not move the row itself.
int PropPageView::InsertItem(const WCHAR* text, std::unique_ptr<PropPageDataBase> row) {
    int index = static_cast<int>(items_.size());
    if (list_ != nullptr) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = index;
        item.pszText = const_cast<LPWSTR>(text != nullptr ? text : L"");
        item.lParam = reinterpret_cast<LPARAM>(row.get());
        index = static_cast<int>(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        if (index < 0) return -1;  // the row goes
        // BeginEdit works on the focused item, so while the list has no selection mark its top
        // item is selected and focused; F2 then has an item to act on without a click first.
        if (SendMessageW(list_, LVM_GETSELECTIONMARK, 0, 0) < 0) {
            const int top = static_cast<int>(SendMessageW(list_, LVM_GETTOPINDEX, 0, 0));
            LVITEMW state{};
            state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            state.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(top), reinterpret_cast<LPARAM>(&state));
        }
    }
    items_.push_back(Item{std::move(row), Zelmora::BaseUtils::zmstring(text), {}});
    return index;
}

void PropPageView::UpdateItem(size_t index) {
    if (index >= items_.size() || items_[index].row == nullptr) return;
    items_[index].valueText = items_[index].row->GetValueText();
    if (list_ == nullptr) return;
    LVITEMW item{};
    // Subitem 1 is the value column; subitem 0 holds the name set on insertion. An empty zmstring
    // has a null text, hence the fallback to an empty literal.
    item.iSubItem = 1;
    item.pszText = const_cast<LPWSTR>(items_[index].valueText.GetText() != nullptr ? items_[index].valueText.GetText()
                                                                                   : L"");
    SendMessageW(list_, LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item));
}

// Works on the focused item, not on the position of a click. Each check that fails before
// CloseEditor leaves an editor that is already open untouched.
void PropPageView::BeginEdit(UINT controlId) {
    if (list_ == nullptr) return;
    editedItem_ = static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    if (editedItem_ < 0) return;
    RECT rect{};
    // The rectangle is input as well as output: top carries the subitem index and left the part
    // wanted, and the control overwrites both with the cell's coordinates.
    rect.top = 1;  // the subitem
    rect.left = LVIR_LABEL;
    if (!SendMessageW(list_, LVM_GETSUBITEMRECT, static_cast<WPARAM>(editedItem_), reinterpret_cast<LPARAM>(&rect))) {
        return;
    }
    PropPageDataBase* row = reinterpret_cast<PropPageDataBase*>(ItemData(list_, editedItem_));
    if (row == nullptr) return;
    LONG count = 0;
    const EditorKind kind = ChooseEditor(row, &count);
    if (kind == EditorKind::None) return;
    // The earlier editor applies its content and goes before the new one is built, so at most one
    // is open.
    CloseEditor();
    try {
        if (kind == EditorKind::Edit) {
            editor_ = std::make_unique<PropPageViewTEdit>(list_, rect, row, controlId);
        } else {
            editor_ = std::make_unique<PropPageViewList>(list_, rect, row, controlId, count);
        }
    } catch (const std::bad_alloc&) {
        CloseEditor();
    }
}

void PropPageView::Unsubclass() {
    if (list_ == nullptr || savedProcedure_ == 0) return;
    SetWindowLongPtrW(list_, GWLP_WNDPROC, savedProcedure_);
    SetWindowLongPtrW(list_, GWLP_USERDATA, 0);
    savedProcedure_ = 0;
}

// The order matters: the editor writes into its row while closing, so it goes before the rows. The
// window procedure is given back before the window is destroyed, so the messages of destruction no
// longer reach this object.
void PropPageView::Destroy() {
    CloseEditor();
    items_.clear();
    if (list_ == nullptr) return;
    Unsubclass();
    DestroyWindow(list_);
    list_ = nullptr;
    parent_ = nullptr;
    editedItem_ = -1;
}

LRESULT CALLBACK PropPageView::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PropPageView* view = reinterpret_cast<PropPageView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (view == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return view->HandleMessage(message, wParam, lParam);
}

LRESULT PropPageView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Copied up front because WM_NCDESTROY clears both fields, and the list view's own procedure
    // must still receive that message.
    const LONG_PTR saved = savedProcedure_;
    HWND list = list_;
    switch (message) {
        case WM_SETFOCUS:
            // For WM_SETFOCUS wParam is the window losing the focus. Only a return from the
            // editor's own control closes the editor; focus arriving from elsewhere does not.
            if (editor_ != nullptr && editor_->IsControl(reinterpret_cast<HWND>(wParam)) && editedItem_ >= 0) {
                CloseEditor();
            }
            break;
        case WM_KEYUP:
            if (wParam == VK_F2) BeginEdit(IDC_SETTINGS_EDITOR);
            break;
        case WM_LBUTTONDBLCLK:
            BeginEdit(IDC_SETTINGS_EDITOR);
            // The double click ends here and is not passed on to the list view's own procedure.
            return 0;
        case WM_COMMAND:
            // Closing the combo box inside its own notification would pull
            // it down under the code that sent it: the close is posted.
            if (HIWORD(wParam) == CBN_SELENDOK && editor_ != nullptr && editor_->Window() != nullptr) {
                // The editor's window procedure answers this message by closing its control, after
                // the combo box has finished its notification.
                PostMessageW(editor_->Window(), WM_USER + 1, 0, 0);
            }
            break;
        case WM_NCDESTROY:
            // Destroyed with its parent, without Destroy: forget the window.
            Unsubclass();
            list_ = nullptr;
            return CallWindowProcW(reinterpret_cast<WNDPROC>(saved), list, message, wParam, lParam);
        default:
            break;
    }
    return CallWindowProcW(reinterpret_cast<WNDPROC>(saved), list, message, wParam, lParam);
}

#else  // no windows on Linux: the rows and their texts only

// False tells the caller there is no window; InsertItem and UpdateItem work without one.
bool PropPageView::Create(HWND /*parent*/, const RECT& /*rect*/, UINT /*controlId*/) { return false; }

void PropPageView::InsertColumn(const WCHAR* /*text*/) {}

int PropPageView::InsertItem(const WCHAR* text, std::unique_ptr<PropPageDataBase> row) {
    items_.push_back(Item{std::move(row), Zelmora::BaseUtils::zmstring(text), {}});
    return static_cast<int>(items_.size() - 1);
}

void PropPageView::UpdateItem(size_t index) {
    if (index >= items_.size() || items_[index].row == nullptr) return;
    items_[index].valueText = items_[index].row->GetValueText();
}

void PropPageView::BeginEdit(UINT /*controlId*/) {}

void PropPageView::Destroy() {
    CloseEditor();
    items_.clear();
    editedItem_ = -1;
}

#endif
