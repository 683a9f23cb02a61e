/*
 * Carries an in-place editor from the key or focus loss that ends it to the value its row
 * receives. OnKey records the outcome, BeginClose captures the content once, and the Apply
 * functions pass a text to the row. The commit flag is shared by all editors while cancellation
 * belongs to one, so OnKey must see Escape before BeginClose for the content to go uncaptured.
 */
#include "config/pages/PropPageEditorState.h"

#include <atomic>

#include "config/ScopedVariant.h"

namespace {

// A valid value as the u32 a row takes: booleans as 0 or 1.
uint32_t AsRowValue(VARIANT& value) {
    if (value.vt == VT_BOOL) return value.boolVal != 0 ? 1 : 0;
    // VT_I4 skips the conversion and its bits are read as unsigned, so -1 gives 4294967295. A
    // value that cannot be converted gives 0.
    if (value.vt != VT_UI4 && value.vt != VT_I4 && FAILED(VariantChangeType(&value, &value, 0, VT_UI4))) return 0;
    return value.ulVal;
}

// Shared by every editor of the process; editors run on one window thread.
std::atomic<bool> gCommitFlag{true};
}  // namespace

bool PropPageEditorState::CommitFlag() { return gCommitFlag.load(std::memory_order_relaxed); }

void PropPageEditorState::SetCommitFlag(bool commit) { gCommitFlag.store(commit, std::memory_order_relaxed); }

bool PropPageEditorState::OnKey(Key key) {
    switch (key) {
        case Key::Return:
        case Key::Tab:
            SetCommitFlag(true);
            return true;
        case Key::Escape:
            SetCommitFlag(false);
            cancelled_ = true;
            return true;
        case Key::Other:
            break;
    }
    return false;
}

bool PropPageEditorState::BeginClose(const Zelmora::BaseUtils::zmstring& content) {
    if (closing_) return false;
    closing_ = true;
    if (!cancelled_) {
        keptContent_ = content;
        kept_ = true;
    }
    return true;
}

void PropPageEditorState::ApplyChoice(PropPageDataBase& row, const Zelmora::BaseUtils::zmstring& text) {
    if (text.GetLength() == 0 || row.Param() == nullptr) return;
    BSTR name = SysAllocString(text.GetText());
    if (name == nullptr) return;
    ModuleConfig::ScopedVariant value;
    // Stays 0 when the lookup fails, and that 0 is still stored in the row.
    uint32_t chosen = 0;
    if (SUCCEEDED(row.Param()->FindValidValueByName(name, value.get()))) chosen = AsRowValue(*value);
    SysFreeString(name);
    row.SetValue(chosen);
}

void PropPageEditorState::ApplyFreeText(PropPageDataBase& row, const Zelmora::BaseUtils::zmstring& text) {
    if (text.GetLength() == 0) return;
    row.SetText(text);
}
