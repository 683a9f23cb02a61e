#pragma once
// A text parameter. It owns the BSTR in its bound field: it allocates it,
// replaces it on committed writes (under the owner's settings lock, so a
// reader copying the record never sees a freed string) and frees it.

#include "config/CBaseParam.h"

namespace ModuleConfig {

class CParamStr : public CBaseParam {
public:
    CParamStr(CModuleConfig* owner, const GUID* id, bool readOnly, BSTR* boundField, const WCHAR* defaultText,
              const WCHAR* name, bool visible);
    ~CParamStr() override;

    HRESULT STDMETHODCALLTYPE SetValue(const VARIANT* value, BOOL commit) override;
    HRESULT STDMETHODCALLTYPE GetValue(VARIANT* value, BOOL committed) override;
    HRESULT STDMETHODCALLTYPE GetInfo(VARIANT* value, BSTR* valueName, BSTR* name, BOOL* readOnly,
                                      BOOL* visible) override;
    HRESULT STDMETHODCALLTYPE GetDefValue(VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE QueryValueCheck(VARIANT* minimum, VARIANT* maximum, VARIANT* step) override;
    HRESULT STDMETHODCALLTYPE EnumValidValues(LONG* count, VARIANT* values, BSTR* names) override;
    HRESULT STDMETHODCALLTYPE FindValidValue(VARIANT* value, BSTR* valueName) override;
    HRESULT STDMETHODCALLTYPE FindValidValueByName(BSTR valueName, VARIANT* value) override;

    // 44 plus the committed text with its terminator, in UTF-16, plus 3.
    uint32_t GetSizeMax() override;
    HRESULT SetValidValues(int count, VARIANT* values, const WCHAR** names) override;
    // These set the pending text even to an empty one, which SetValue
    // ignores, so a declined or reset path never survives the apply hook.
    void RevertPending() override;
    HRESULT SetPendingToDefault() override;

    const Platform::WString& Pending() const { return pending_; }

private:
    Platform::WString CommittedText();

    BSTR* bound_;
    Platform::WString pending_;
    Platform::WString default_;
};

}  // namespace ModuleConfig
