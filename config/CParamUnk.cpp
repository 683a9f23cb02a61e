/*
 * Keeps one interface reference in the bound field, with no pending copy and no value check.
 * SetValue swaps the reference and GetValue hands out a further one, both under the owner's
 * settings lock.
 */
#include "config/CParamUnk.h"

#include "config/CModuleConfig.h"

namespace ModuleConfig {

// Clears the field without a Release, so it must not hold a reference on entry.
CParamUnk::CParamUnk(CModuleConfig* owner, const GUID* id, bool readOnly, IUnknown** boundField, const WCHAR* name,
                     bool visible)
    : CBaseParam(owner, id, readOnly, name, visible), bound_(boundField) {
    *bound_ = nullptr;
}

CParamUnk::~CParamUnk() {
    if (*bound_ != nullptr) {
        (*bound_)->Release();
        *bound_ = nullptr;
    }
}

HRESULT STDMETHODCALLTYPE CParamUnk::SetValue(const VARIANT* value, BOOL) {
    ScopedVariant local;
    const HRESULT prepared = PrepareWrite(value, *local);
    if (prepared != S_OK) return prepared;
    if ((*local).vt != VT_UNKNOWN) return E_FAIL;
    IUnknown* identity = nullptr;
    if ((*local).punkVal != nullptr) {
        void* queried = nullptr;
        // Asking for IID_IUnknown gives the object's COM identity, and the reference it adds is
        // the one the field will own.
        const HRESULT hr = (*local).punkVal->QueryInterface(IID_IUnknown, &queried);
        if (FAILED(hr)) return hr;
        identity = static_cast<IUnknown*>(queried);
    }
    // The old interface is released only after the lock is gone, because Release may destroy the
    // object and run its code.
    IUnknown* previous = nullptr;
    {
        CModuleConfig::SettingsLock lock(*owner_);
        previous = *bound_;
        *bound_ = identity;
    }
    if (previous != nullptr) previous->Release();
    changed_ = true;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CParamUnk::GetValue(VARIANT* value, BOOL) {
    if (value == nullptr) return E_POINTER;
    CModuleConfig::SettingsLock lock(*owner_);
    if (bound_ == nullptr || *bound_ == nullptr) return E_FAIL;
    value->vt = VT_UNKNOWN;
    value->llVal = 0;
    value->punkVal = *bound_;
    // Counted while the lock is held, so a concurrent SetValue cannot drop the field's reference
    // first.
    value->punkVal->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CParamUnk::GetInfo(VARIANT*, BSTR*, BSTR*, BOOL*, BOOL*) { return E_NOTIMPL; }

// No default is stored; the current interface is reported instead.
HRESULT STDMETHODCALLTYPE CParamUnk::GetDefValue(VARIANT* value) { return GetValue(value, TRUE); }

HRESULT STDMETHODCALLTYPE CParamUnk::QueryValueCheck(VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CParamUnk::EnumValidValues(LONG*, VARIANT*, BSTR*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CParamUnk::FindValidValue(VARIANT* value, BSTR* valueName) {
    return FindValid(value, valueName);
}

HRESULT STDMETHODCALLTYPE CParamUnk::FindValidValueByName(BSTR valueName, VARIANT* value) {
    return FindValidByName(valueName, value);
}

}  // namespace ModuleConfig
