#pragma once
// The part every parameter shares: identity, name, flags, valid values,
// and the IParamConfig operations that do not depend on the value type.
//
// A parameter is its own controlling unknown: QueryInterface answers only
// IID_IUnknown. It starts with one reference, which belongs to its
// configuration object; that object destroys it outright when it goes.

#include <memory>

#include "config/CValidValues.h"
#include "config/IModuleConfig.h"
#include "config/IValueCheck.h"
#include "config/ScopedVariant.h"
#include "platform/Platform.h"
#include "platform/com/CUnknown.h"

namespace ModuleConfig {

class CModuleConfig;

class CBaseParam : public CUnknown, public IParamConfig {
public:
    CBaseParam(CModuleConfig* owner, const GUID* id, bool readOnly, const WCHAR* name, bool visible);
    ~CBaseParam() override;
    DECLARE_IUNKNOWN

    HRESULT STDMETHODCALLTYPE SetVisibleFlag(BOOL visible) override;
    HRESULT STDMETHODCALLTYPE IsVisible(BOOL* visible) override;
    HRESULT STDMETHODCALLTYPE GetGUID(GUID* id) override;
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE IsReadOnly(BOOL* readOnly) override;

    // Upper bound of this parameter's entry in a stream image, in bytes.
    virtual uint32_t GetSizeMax();
    // Replaces the valid values; E_NOTIMPL for kinds that have none.
    virtual HRESULT SetValidValues(int count, VARIANT* values, const WCHAR** names);
    // Sets the pending value back to the committed one and marks the change.
    virtual void RevertPending();
    // Sets the pending value to the default and marks the change.
    virtual HRESULT SetPendingToDefault();

    // Appends one valid value, creating the list when there is none.
    void AddValidValue(CParamLimit* entry);
    void SetValueCheck(std::unique_ptr<IValueCheck> check) { valueCheck_ = std::move(check); }

    const GUID& Id() const { return *id_; }
    bool IsChanged() const { return changed_; }
    void SetChanged(bool changed) { changed_ = changed; }
    bool ReadOnly() const { return readOnly_; }
    bool Visible() const { return visible_; }
    // The visible flag as a stored image gives it: no change mark, no notification.
    void RestoreVisibleFlag(bool visible) { visible_ = visible; }
    // The name; empty when the parameter has none.
    const Platform::WString& Name() const { return name_; }

protected:
    // Steps every write shares: E_POINTER, E_ACCESSDENIED, then the valid
    // values and the value check (E_INVALIDARG), tested on local, a copy of
    // the caller's value that the tests may convert in place.
    HRESULT PrepareWrite(const VARIANT* value, VARIANT& local);

    HRESULT EnumValid(LONG* count, VARIANT* values, BSTR* names);
    HRESULT FindValid(VARIANT* value, BSTR* valueName);
    HRESULT FindValidByName(BSTR valueName, VARIANT* value);
    HRESULT DescribeValueCheck(VARIANT* minimum, VARIANT* maximum, VARIANT* step);

    // The owner's apply hook for this parameter alone.
    HRESULT ApplyOwnChange();

    CModuleConfig* owner_;
    const GUID* id_;
    bool changed_ = false;
    bool readOnly_;
    Platform::WString name_;
    bool visible_;
    std::unique_ptr<CValidValues> validValues_;
    std::unique_ptr<IValueCheck> valueCheck_;
};

}  // namespace ModuleConfig
