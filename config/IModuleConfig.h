#pragma once
// The configuration interfaces a host sees: IModuleConfig on a component,
// IParamConfig on each of its parameters, and IParamNotifySink, which a host
// implements to hear of committed changes.

#include "platform/Platform.h"

PLATFORM_DEFINE_GUID(IID_IModuleConfig, "{7A41C9E2-35B8-4D6F-9E02-B4C7D18A6F53}");

// The identifier sent to the sinks when a parameter's visible flag changes
// (not the parameter's own).
PLATFORM_DEFINE_GUID(GUID_ParamVisibilityChanged, "{F28389A0-8D48-4FAC-87DC-4A457678CC4B}");

// One parameter. It has no interface identifier of its own: hosts reach it
// only through IModuleConfig::GetParamConfig.
struct IParamConfig : public IUnknown {
    // Sets the pending value (commit FALSE) or the committed one (TRUE).
    virtual HRESULT STDMETHODCALLTYPE SetValue(const VARIANT* value, BOOL commit) = 0;
    // The pending value (committed FALSE, writable parameters) or the committed one.
    virtual HRESULT STDMETHODCALLTYPE GetValue(VARIANT* value, BOOL committed) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVisibleFlag(BOOL visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsVisible(BOOL* visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGUID(GUID* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetName(BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsReadOnly(BOOL* readOnly) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInfo(VARIANT* value, BSTR* valueName, BSTR* name, BOOL* readOnly,
                                              BOOL* visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefValue(VARIANT* value) = 0;
    // Describes the parameter's value check (a range: minimum, maximum, step).
    virtual HRESULT STDMETHODCALLTYPE QueryValueCheck(VARIANT* minimum, VARIANT* maximum, VARIANT* step) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumValidValues(LONG* count, VARIANT* values, BSTR* names) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindValidValue(VARIANT* value, BSTR* valueName) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindValidValueByName(BSTR valueName, VARIANT* value) = 0;
};

struct IParamNotifySink : public IUnknown {
    // ids points to count identifiers, valid only during the call. The result is ignored.
    virtual HRESULT STDMETHODCALLTYPE OnParamsChanged(ULONG count, const GUID* ids) = 0;
};

struct IModuleConfig : public IPersistStream {
    virtual HRESULT STDMETHODCALLTYPE SetValue(const GUID* id, const VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetValue(const GUID* id, VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetParamConfig(const GUID* id, IParamConfig** param) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsSupported(const GUID* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetToDefaults() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumParams(LONG* count, GUID* ids) = 0;
    virtual HRESULT STDMETHODCALLTYPE CommitChanges(VARIANT* details) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeclineChanges() = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveToRegistry(HKEY root, LPCWSTR keyName, BOOL readable) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadFromRegistry(HKEY root, LPCWSTR keyName, BOOL readable) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddNotifySink(IParamNotifySink* sink) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveNotifySink(IParamNotifySink* sink) = 0;
};
