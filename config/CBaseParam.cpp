/*
 * Carries out the operations of a parameter that do not depend on its value type. Writes pass
 * through PrepareWrite, which tests a private copy against the valid values and then the value
 * check. Reverting and resetting go through the type's own GetValue and SetValue, where TRUE
 * selects the committed value and FALSE the pending one. Visibility changes and applying go to the
 * owner, which must therefore outlive the parameter.
 */
#include "config/CBaseParam.h"

#include "config/CModuleConfig.h"

namespace ModuleConfig {

// The GUID is kept by pointer, not copied, so it must outlive the parameter.
CBaseParam::CBaseParam(CModuleConfig* owner, const GUID* id, bool readOnly, const WCHAR* name, bool visible)
    : CUnknown("CBaseParam", nullptr),
      owner_(owner),
      id_(id),
      readOnly_(readOnly),
      name_(name != nullptr ? name : WSTR("")),
      visible_(visible) {
    NonDelegatingAddRef();  // the configuration object's reference
}

CBaseParam::~CBaseParam() = default;

// Works on read-only parameters too. Sinks hear of it at once, without waiting for a commit, under
// one shared GUID that does not say which parameter changed.
HRESULT STDMETHODCALLTYPE CBaseParam::SetVisibleFlag(BOOL visible) {
    changed_ = true;
    visible_ = visible != 0;
    owner_->NotifySinks(1, &GUID_ParamVisibilityChanged);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseParam::IsVisible(BOOL* visible) {
    if (visible == nullptr) return E_POINTER;
    *visible = visible_ ? TRUE : FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseParam::GetGUID(GUID* id) {
    if (id == nullptr) return E_POINTER;
    *id = *id_;
    return S_OK;
}

// The caller frees the string. A parameter without a name yields a null BSTR and still S_OK.
HRESULT STDMETHODCALLTYPE CBaseParam::GetName(BSTR* name) {
    if (name == nullptr) return E_POINTER;
    *name = name_.empty() ? nullptr : SysAllocString(name_.c_str());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseParam::IsReadOnly(BOOL* readOnly) {
    if (readOnly == nullptr) return E_POINTER;
    *readOnly = readOnly_ ? TRUE : FALSE;
    return S_OK;
}

uint32_t CBaseParam::GetSizeMax() { return 44; }

HRESULT CBaseParam::SetValidValues(int, VARIANT*, const WCHAR**) { return E_NOTIMPL; }

void CBaseParam::RevertPending() {
    ScopedVariant committed;
    // If the committed value cannot be read, the pending one stays as it is.
    if (SUCCEEDED(GetValue(committed.get(), TRUE))) {
        SetValue(committed.get(), FALSE);
    }
}

HRESULT CBaseParam::SetPendingToDefault() {
    ScopedVariant value;
    const HRESULT got = GetDefValue(value.get());
    if (FAILED(got)) return got;
    return SetValue(value.get(), FALSE);
}

void CBaseParam::AddValidValue(CParamLimit* entry) {
    // Ownership is taken first, so the entry is freed if creating the list throws.
    std::unique_ptr<CParamLimit> owned(entry);
    if (!validValues_) {
        validValues_ = std::make_unique<CValidValues>();
    }
    validValues_->Add(owned.release());
}

// The caller must pass an initialized local, because VariantCopy clears its destination first, and
// must clear it afterwards even when the value is refused.
HRESULT CBaseParam::PrepareWrite(const VARIANT* value, VARIANT& local) {
    if (value == nullptr) return E_POINTER;
    if (readOnly_) return E_ACCESSDENIED;
    // The caller keeps (and frees) its VARIANT: every conversion below works
    // on a copy. VariantCopy only reads its source.
    const HRESULT copied = VariantCopy(&local, const_cast<VARIANT*>(value));
    if (FAILED(copied)) return copied;
    if (validValues_ && !validValues_->Contains(&local)) return E_INVALIDARG;
    // Runs after the list test, so it sees local in whatever form that test left it.
    if (valueCheck_ && !valueCheck_->Accepts(local)) return E_INVALIDARG;
    return S_OK;
}

HRESULT CBaseParam::EnumValid(LONG* count, VARIANT* values, BSTR* names) {
    if (count == nullptr) return E_POINTER;
    if (!validValues_) {
        *count = 0;
        return E_UNEXPECTED;
    }
    // With both arrays null this is a size query, answered with S_FALSE.
    if (values == nullptr && names == nullptr) {
        *count = static_cast<LONG>(validValues_->GetCount());
        return S_FALSE;
    }
    // Otherwise count is the capacity of the arrays and is not updated. With room for 5 and 3
    // entries, three slots are filled, the other two stay untouched and count remains 5.
    if (*count < 1) return S_OK;
    const size_t wanted = static_cast<size_t>(*count);
    for (size_t i = 0; i < wanted; ++i) {
        CParamLimit* entry = validValues_->GetAt(i);
        if (entry == nullptr) break;
        entry->GetInfo(values != nullptr ? &values[i] : nullptr, names != nullptr ? &names[i] : nullptr);
    }
    return S_OK;
}

// A missing list and a value without a match give the same E_UNEXPECTED.
HRESULT CBaseParam::FindValid(VARIANT* value, BSTR* valueName) {
    if (value == nullptr || valueName == nullptr) return E_POINTER;
    if (!validValues_) return E_UNEXPECTED;
    // From the last entry: when two match, the one added later wins.
    for (size_t i = validValues_->GetCount(); i-- > 0;) {
        CParamLimit* entry = validValues_->GetAt(i);
        if (entry != nullptr && entry->Matches(value)) {
            return entry->GetInfo(nullptr, valueName);
        }
    }
    return E_UNEXPECTED;
}

HRESULT CBaseParam::FindValidByName(BSTR valueName, VARIANT* value) {
    if (value == nullptr) return E_POINTER;
    if (!validValues_) return E_UNEXPECTED;
    // A null name is looked up as the empty string.
    const Platform::WString wanted(valueName != nullptr ? valueName : WSTR(""));
    // The index is tested before it is decremented: three entries are visited as 2, 1, 0, and an
    // empty list skips the body without wrapping.
    for (size_t i = validValues_->GetCount(); i-- > 0;) {
        CParamLimit* entry = validValues_->GetAt(i);
        if (entry != nullptr && Platform::WStrCmp(entry->Name(), wanted.c_str()) == 0) {
            return entry->GetInfo(value, nullptr);
        }
    }
    return E_UNEXPECTED;
}

HRESULT CBaseParam::DescribeValueCheck(VARIANT* minimum, VARIANT* maximum, VARIANT* step) {
    if (!valueCheck_) return E_UNEXPECTED;
    valueCheck_->Describe(minimum, maximum, step);
    return S_OK;
}

// The single GUID serves as an array of one.
HRESULT CBaseParam::ApplyOwnChange() { return owner_->ApplyChanges(1, id_, nullptr); }

}  // namespace ModuleConfig
