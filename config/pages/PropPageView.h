#pragma once
// The Settings page's two-column list ("Parameter", "Value") of parameter
// rows, with an in-place editor over a row's value cell: a drop-down combo
// box for a parameter with named valid values, an edit control otherwise.
//
// The list owns its rows and keeps, beside the list-view control, the
// texts it shows for each of them; without a window (on Linux, or when the
// control could not be made) the rows and texts are kept all the same and
// the window operations do nothing.

#include <memory>
#include <vector>

#include "config/pages/PropPageDataBase.h"
#include "config/zmstring.h"
#include "platform/DShow.h"

class PropPageViewBaseControl;

class PropPageView {
public:
    enum class EditorKind { None, List, Edit };

    PropPageView();
    // Frees the rows and an open editor; the list window is left alone
    // (Destroy removes it).
    virtual ~PropPageView();
    PropPageView(const PropPageView&) = delete;
    PropPageView& operator=(const PropPageView&) = delete;

    // Makes the list-view control as a child of parent over rect and
    // subclasses it. True when the window exists.
    bool Create(HWND parent, const RECT& rect, UINT controlId);
    HWND GetWindow() const { return list_; }
    // A column in front of the existing ones, half the list's client width wide.
    void InsertColumn(const WCHAR* text);
    // Appends an item named text for row (which the list owns from here);
    // the first item added is selected and focused. The item's index.
    int InsertItem(const WCHAR* text, std::unique_ptr<PropPageDataBase> row);
    // Adds the row when its parameter is visible (S_OK and nothing added
    // when it is not); the failure of the visible-flag or name query.
    HRESULT AddParam(std::unique_ptr<PropPageDataBase> row);
    // The item's value text from its row.
    void UpdateItem(size_t index);
    void UpdateAll();
    // UpdateItem for every row whose parameter has this GUID.
    void UpdateParam(const GUID& id);
    // Opens an editor over the focused item's value cell (none for a
    // read-only parameter or without a focused item).
    void BeginEdit(UINT controlId);
    // Applies and frees the open editor, if any.
    void CloseEditor();
    // Closes the editor, frees the rows, removes the list window.
    void Destroy();

    // The editor a row gets, and in validValueCount the number of its
    // parameter's valid values.
    static EditorKind ChooseEditor(PropPageDataBase* row, LONG* validValueCount);

    size_t ItemCount() const { return items_.size(); }
    PropPageDataBase* ItemRow(size_t index) const { return index < items_.size() ? items_[index].row.get() : nullptr; }
    const Zelmora::BaseUtils::zmstring& ItemName(size_t index) const { return items_.at(index).name; }
    const Zelmora::BaseUtils::zmstring& ItemValueText(size_t index) const { return items_.at(index).valueText; }
    PropPageViewBaseControl* Editor() const { return editor_.get(); }
    int EditedItem() const { return editedItem_; }

private:
    struct Item {
        std::unique_ptr<PropPageDataBase> row;
        Zelmora::BaseUtils::zmstring name;
        Zelmora::BaseUtils::zmstring valueText;
    };

#ifdef _WIN32
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Unsubclass();
#endif

    std::vector<Item> items_;
    HWND list_ = nullptr;
#ifdef _WIN32
    HWND parent_ = nullptr;
    LONG_PTR savedProcedure_ = 0;
#endif
    int editedItem_ = -1;
    std::unique_ptr<PropPageViewBaseControl> editor_;
};
