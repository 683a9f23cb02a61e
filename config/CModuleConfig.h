#pragma once
// The configuration object of a component: it owns the component's
// parameters, answers IModuleConfig (set, get, commit, decline, reset,
// enumerate, notify) and persists the parameters in three forms (a stream
// image, readable registry values, and the image as one registry value).
//
// The class is abstract: the component derives it (through
// CModuleConfigImpl<T>), supplies IUnknown and the hooks CheckVersion and
// ApplyChanges, and may exclude parameters from saving.

#include <cstdint>
#include <memory>
#include <vector>

#include "config/CBaseParam.h"
#include "config/IModuleConfig.h"
#include "platform/Platform.h"

namespace ModuleConfig {

class CModuleConfig : public IModuleConfig {
public:
    CModuleConfig(const CLSID* clsid, uint32_t version);
    CModuleConfig(const CModuleConfig&) = delete;
    CModuleConfig& operator=(const CModuleConfig&) = delete;

    // IPersist / IPersistStream
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    // Reads a stream image: S_OK; S_FALSE when the image ends early (the
    // entries read before are kept); E_FAIL for a foreign image or a
    // version CheckVersion refuses (nothing changes then).
    HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
    // Writes the stream image; the first failing or short write is the result.
    HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;

    // IModuleConfig
    HRESULT STDMETHODCALLTYPE SetValue(const GUID* id, const VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE GetValue(const GUID* id, VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE GetParamConfig(const GUID* id, IParamConfig** param) override;
    HRESULT STDMETHODCALLTYPE IsSupported(const GUID* id) override;
    HRESULT STDMETHODCALLTYPE ResetToDefaults() override;
    HRESULT STDMETHODCALLTYPE EnumParams(LONG* count, GUID* ids) override;
    HRESULT STDMETHODCALLTYPE CommitChanges(VARIANT* details) override;
    HRESULT STDMETHODCALLTYPE DeclineChanges() override;
    HRESULT STDMETHODCALLTYPE SaveToRegistry(HKEY root, LPCWSTR keyName, BOOL readable) override;
    HRESULT STDMETHODCALLTYPE LoadFromRegistry(HKEY root, LPCWSTR keyName, BOOL readable) override;
    HRESULT STDMETHODCALLTYPE AddNotifySink(IParamNotifySink* sink) override;
    HRESULT STDMETHODCALLTYPE RemoveNotifySink(IParamNotifySink* sink) override;

    // Hooks, after the interface. Nonzero leaves a parameter out of every save.
    virtual BOOL IsExcludedFromSave(const GUID* id);
    virtual ~CModuleConfig();
    // S_OK accepts the settings version a loader has just read.
    virtual HRESULT CheckVersion() = 0;
    // Makes the pending values of the listed parameters current.
    virtual HRESULT ApplyChanges(int count, const GUID* ids, VARIANT* details) = 0;
    // The lock under which the settings record's fields are replaced; none by default.
    virtual void EnterSettingsLock() {}
    virtual void LeaveSettingsLock() {}

    class SettingsLock {
    public:
        explicit SettingsLock(CModuleConfig& config) : config_(config) { config_.EnterSettingsLock(); }
        ~SettingsLock() { config_.LeaveSettingsLock(); }
        SettingsLock(const SettingsLock&) = delete;
        SettingsLock& operator=(const SettingsLock&) = delete;

    private:
        CModuleConfig& config_;
    };

    // The first parameter with this identifier; null for none (or a null id).
    CBaseParam* FindParam(const GUID* id) const;
    HRESULT NotifySinks(uint32_t count, const GUID* ids);
    HRESULT SetValidValues(const GUID* id, int count, VARIANT* values, const WCHAR** names);
    HRESULT SetDirty(BOOL dirty);

    // The readable registry form: one value per parameter under root\keyName.
    HRESULT SaveToRegistryAsValues(HKEY root, LPCWSTR keyName);
    HRESULT LoadFromRegistryAsValues(HKEY root, LPCWSTR keyName);
    // The stream image as the one REG_BINARY value "SaveToRegistry".
    HRESULT SaveToRegistryAsStream(HKEY root, LPCWSTR keyName);
    HRESULT LoadFromRegistryAsStream(HKEY root, LPCWSTR keyName);

    uint32_t GetSettingsVersion() const { return version_; }
    size_t ParamCount() const { return params_.size(); }
    CBaseParam* ParamAt(size_t index) const { return params_[index].get(); }

protected:
    void SetSettingsVersion(uint32_t version) { version_ = version; }
    // Appends a parameter; the configuration object owns it from here.
    void AddParam(CBaseParam* param);

private:
    bool IsSaved(CBaseParam& param);
    bool HoldsOnlyOwnValues(HKEY key);

    std::vector<std::unique_ptr<CBaseParam>> params_;
    std::vector<IParamNotifySink*> sinks_;
    const CLSID* clsid_;
    bool dirty_ = false;
    uint32_t version_;
};

// Binds the configuration to its settings record of type T.
template <typename T>
class CModuleConfigImpl : public CModuleConfig {
public:
    CModuleConfigImpl(const CLSID* clsid, uint32_t version, T* settings)
        : CModuleConfig(clsid, version), settings_(settings) {}

protected:
    T* settings_;
};

}  // namespace ModuleConfig
