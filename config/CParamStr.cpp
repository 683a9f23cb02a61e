/*
 * Keeps a text setting twice: as a pending string in the object and as the committed BSTR in the
 * bound field. An uncommitted write changes only the pending string. A committed one replaces the
 * BSTR under the owner's settings lock, reads it back into the pending string and then runs the
 * apply hook.
 */
#include "config/CParamStr.h"

#include <new>

#include "config/CModuleConfig.h"

namespace ModuleConfig {

namespace {

HRESULT NewText(VARIANT* value, const Platform::WString& text) {
    value->vt = VT_BSTR;
    value->llVal = 0;
    // An empty text still yields a non-null BSTR, so null here means lack of memory.
    value->bstrVal = SysAllocString(text.c_str());
    return value->bstrVal != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// The bound field is overwritten without being freed, so it must not hold an owned string on
// entry. default_ is copied from pending_, which therefore has to stay declared first.
CParamStr::CParamStr(CModuleConfig* owner, const GUID* id, bool readOnly, BSTR* boundField, const WCHAR* defaultText,
                     const WCHAR* name, bool visible)
    : CBaseParam(owner, id, readOnly, name, visible),
      bound_(boundField),
      pending_(defaultText != nullptr ? defaultText : WSTR("")),
      default_(pending_) {
    *bound_ = SysAllocString(default_.c_str());
}

CParamStr::~CParamStr() {
    SysFreeString(*bound_);
    *bound_ = nullptr;
}

// The result is built before the lock is released, and a null field reads as empty text.
Platform::WString CParamStr::CommittedText() {
    CModuleConfig::SettingsLock lock(*owner_);
    return Platform::WString(*bound_ != nullptr ? *bound_ : WSTR(""));
}

HRESULT STDMETHODCALLTYPE CParamStr::SetValue(const VARIANT* value, BOOL commit) {
    ScopedVariant local;
    const HRESULT prepared = PrepareWrite(value, *local);
    // Success codes other than S_OK, such as S_FALSE, also end the write here.
    if (prepared != S_OK) return prepared;
    if ((*local).vt != VT_BSTR) return E_FAIL;
    const BSTR text = (*local).bstrVal;
    if (text == nullptr || text[0] == 0) return S_OK;
    if (!commit) {
        pending_ = text;
        changed_ = true;
        return S_OK;
    }
    bool replaced = false;
    {
        // The lock ends with this block, before ApplyOwnChange runs the hook.
        CModuleConfig::SettingsLock lock(*owner_);
        replaced = SysReAllocString(bound_, text) != 0;
    }
    // Read back from the field, not taken from text: if the replacement failed, the pending text
    // returns to the old one, which is still committed.
    pending_ = CommittedText();
    if (!replaced) return E_FAIL;
    const HRESULT applied = ApplyOwnChange();
    if (SUCCEEDED(applied)) changed_ = false;
    return applied;
}

HRESULT STDMETHODCALLTYPE CParamStr::GetValue(VARIANT* value, BOOL committed) {
    if (value == nullptr) return E_POINTER;
    return NewText(value, (!committed && !readOnly_) ? pending_ : CommittedText());
}

HRESULT STDMETHODCALLTYPE CParamStr::GetInfo(VARIANT*, BSTR*, BSTR*, BOOL*, BOOL*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CParamStr::GetDefValue(VARIANT* value) {
    if (value == nullptr) return E_POINTER;
    return NewText(value, default_);
}

HRESULT STDMETHODCALLTYPE CParamStr::QueryValueCheck(VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CParamStr::EnumValidValues(LONG* count, VARIANT* values, BSTR* names) {
    return EnumValid(count, values, names);
}

HRESULT STDMETHODCALLTYPE CParamStr::FindValidValue(VARIANT* value, BSTR* valueName) {
    return FindValid(value, valueName);
}

HRESULT STDMETHODCALLTYPE CParamStr::FindValidValueByName(BSTR valueName, VARIANT* value) {
    return FindValidByName(valueName, value);
}

uint32_t CParamStr::GetSizeMax() {
    // For "abc" this is 3 + 1 = 4 characters, so the result is 44 + 8 + 3 = 55.
    const size_t characters = CommittedText().size() + 1;
    return static_cast<uint32_t>(44 + 2 * characters + 3);
}

HRESULT CParamStr::SetValidValues(int count, VARIANT* values, const WCHAR** names) {
    // Tested before the pointers, so a caller may remove the list with null arrays.
    if (count == 0) {
        validValues_.reset();
        return S_OK;
    }
    if (values == nullptr || names == nullptr) return E_POINTER;
    if (count < 0) return E_INVALIDARG;
    if (!validValues_) {
        validValues_.reset(new (std::nothrow) CValidValues());
        if (!validValues_) return E_OUTOFMEMORY;
    } else {
        validValues_->Clear();
    }
    for (int i = 0; i < count; ++i) {
        // Only a text value carries a string pointer; anything else would be
        // read as one.
        if (values[i].vt != VT_BSTR) continue;
        try {
            auto* entry = new CLimitImpl<BSTR>(values[i].bstrVal, names[i]);
            if (!entry->IsValid()) {
                delete entry;
                continue;
            }
            validValues_->Add(entry);
        } catch (const std::bad_alloc&) {
            // that entry is left out; the others still come
        }
    }
    // Skipped entries do not change the result: three values of which one is VT_I4 give at most
    // two entries and S_OK.
    return S_OK;
}

void CParamStr::RevertPending() {
    pending_ = CommittedText();
    changed_ = true;
}

HRESULT CParamStr::SetPendingToDefault() {
    pending_ = default_;
    changed_ = true;
    return S_OK;
}

}  // namespace ModuleConfig
