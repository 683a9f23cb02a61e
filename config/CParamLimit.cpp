/*
 * Holds a valid value's name and, in the text form, its text as owned BSTR copies. GetInfo copies
 * out the name itself and leaves the value to the derived GetValue.
 */
#include "config/CParamLimit.h"

namespace ModuleConfig {

CParamLimit::CParamLimit(const WCHAR* name) : name_(SysAllocString(name)) {}

CParamLimit::~CParamLimit() { SysFreeString(name_); }

HRESULT CParamLimit::GetInfo(VARIANT* value, BSTR* name) {
    if (name != nullptr) {
        *name = SysAllocString(name_);
    }
    if (value != nullptr) {
        return GetValue(value);
    }
    return S_OK;
}

// A null text is a valid entry and stays null; valid_ is false only when a non-null text could not
// be copied.
CLimitImpl<BSTR>::CLimitImpl(const WCHAR* value, const WCHAR* name)
    : CParamLimit(name), value_(SysAllocString(value)), valid_(value == nullptr || value_ != nullptr) {}

CLimitImpl<BSTR>::~CLimitImpl() { SysFreeString(value_); }

bool CLimitImpl<BSTR>::Matches(VARIANT* value) {
    BSTR text = nullptr;
    return SUCCEEDED(FromVariant(&text, value)) && Platform::WStrCmp(text, value_) == 0;
}

HRESULT CLimitImpl<BSTR>::GetValue(VARIANT* value) {
    value->vt = VT_BSTR;
    value->llVal = 0;
    value->bstrVal = SysAllocString(value_);
    return value->bstrVal != nullptr || value_ == nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace ModuleConfig
