#pragma once
// A parameter that holds an interface pointer. It owns one reference on
// the interface in its bound field. No parameter of the demultiplexer is
// of this kind; other components may use it.

#include "config/CBaseParam.h"

namespace ModuleConfig {

class CParamUnk : public CBaseParam {
public:
    CParamUnk(CModuleConfig* owner, const GUID* id, bool readOnly, IUnknown** boundField, const WCHAR* name,
              bool visible);
    ~CParamUnk() override;

    // Takes the interface at once, whatever commit says (a VT_UNKNOWN with no
    // interface empties the field).
    HRESULT STDMETHODCALLTYPE SetValue(const VARIANT* value, BOOL commit) override;
    // The bound interface with a reference for the caller; E_FAIL when empty.
    HRESULT STDMETHODCALLTYPE GetValue(VARIANT* value, BOOL committed) override;
    HRESULT STDMETHODCALLTYPE GetInfo(VARIANT* value, BSTR* valueName, BSTR* name, BOOL* readOnly,
                                      BOOL* visible) override;
    HRESULT STDMETHODCALLTYPE GetDefValue(VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE QueryValueCheck(VARIANT* minimum, VARIANT* maximum, VARIANT* step) override;
    HRESULT STDMETHODCALLTYPE EnumValidValues(LONG* count, VARIANT* values, BSTR* names) override;
    HRESULT STDMETHODCALLTYPE FindValidValue(VARIANT* value, BSTR* valueName) override;
    HRESULT STDMETHODCALLTYPE FindValidValueByName(BSTR valueName, VARIANT* value) override;

    // The interface is what it is: there is no pending value to move.
    void RevertPending() override {}

private:
    IUnknown** bound_;
};

}  // namespace ModuleConfig
