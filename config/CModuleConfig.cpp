/*
 * Owns a module's parameters and routes calls to them by GUID. SetValue writes a parameter's
 * pending value, while GetValue reads the committed one. CommitChanges, DeclineChanges and
 * ResetToDefaults each gather the affected parameters, pass their ids to ApplyChanges in one call,
 * and clear the change marks only if that succeeds. Sinks are plain pointers called in the order
 * they were added.
 */
#include "config/CModuleConfig.h"

#include <algorithm>
#include <new>

namespace ModuleConfig {

namespace {

// What CommitChanges, DeclineChanges and ResetToDefaults collect.
struct ChangeLists {
    std::vector<GUID> ids;
    std::vector<CBaseParam*> params;

    // Reserving for every parameter up front means Add cannot run out of memory halfway, after
    // pending values have already been altered.
    bool Reserve(size_t count) {
        try {
            ids.reserve(count);
            params.reserve(count);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // Both vectors grow together, so an index refers to the same parameter in each; ids is
    // contiguous because ApplyChanges takes an array.
    void Add(CBaseParam* param) {
        ids.push_back(param->Id());
        params.push_back(param);
    }
    void ClearMarks() {
        for (CBaseParam* param : params) param->SetChanged(false);
    }
};

}  // namespace

// The CLSID is kept by pointer and must outlive this object.
CModuleConfig::CModuleConfig(const CLSID* clsid, uint32_t version) : clsid_(clsid), version_(version) {}

CModuleConfig::~CModuleConfig() {
    params_.clear();  // outright, whatever references hosts still hold
    sinks_.clear();
}

void CModuleConfig::AddParam(CBaseParam* param) {
    // Owned before the list grows, so the parameter is freed if push_back throws.
    std::unique_ptr<CBaseParam> owned(param);
    params_.push_back(std::move(owned));
}

BOOL CModuleConfig::IsExcludedFromSave(const GUID*) { return FALSE; }

HRESULT STDMETHODCALLTYPE CModuleConfig::GetClassID(CLSID* clsid) {
    if (clsid == nullptr) return E_POINTER;
    *clsid = *clsid_;
    return S_OK;
}

// S_FALSE is a success code: callers must compare with S_OK, as SUCCEEDED holds in both cases.
HRESULT STDMETHODCALLTYPE CModuleConfig::IsDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT CModuleConfig::SetDirty(BOOL dirty) {
    dirty_ = dirty != 0;
    return S_OK;
}

// Returns a borrowed pointer without adding a reference. If two parameters share an id, the one
// added first is found.
CBaseParam* CModuleConfig::FindParam(const GUID* id) const {
    if (id == nullptr) return nullptr;
    for (const auto& param : params_) {
        if (IsEqualGUID(param->Id(), *id)) return param.get();
    }
    return nullptr;
}

HRESULT STDMETHODCALLTYPE CModuleConfig::SetValue(const GUID* id, const VARIANT* value) {
    if (id == nullptr || value == nullptr) return E_POINTER;
    CBaseParam* param = FindParam(id);
    if (param == nullptr) return E_UNEXPECTED;
    return param->SetValue(value, FALSE);
}

HRESULT STDMETHODCALLTYPE CModuleConfig::GetValue(const GUID* id, VARIANT* value) {
    if (id == nullptr || value == nullptr) return E_POINTER;
    // The caller's VARIANT is overwritten, not cleared, so it must hold nothing that needs
    // freeing. This comes before the lookup, so an unknown id leaves VT_EMPTY.
    value->vt = VT_EMPTY;
    value->llVal = 0;
    CBaseParam* param = FindParam(id);
    if (param == nullptr) return E_INVALIDARG;
    return param->GetValue(value, TRUE);
}

HRESULT STDMETHODCALLTYPE CModuleConfig::GetParamConfig(const GUID* id, IParamConfig** param) {
    if (param == nullptr) return E_POINTER;
    *param = nullptr;
    CBaseParam* found = FindParam(id);
    if (found == nullptr) return E_INVALIDARG;
    // The caller must release this reference, but it does not keep the parameter alive once the
    // configuration object is gone.
    found->AddRef();
    *param = found;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CModuleConfig::IsSupported(const GUID* id) {
    if (id == nullptr) return E_POINTER;
    return FindParam(id) != nullptr ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CModuleConfig::EnumParams(LONG* count, GUID* ids) {
    if (count == nullptr) return E_POINTER;
    const auto total = static_cast<LONG>(params_.size());
    // All or nothing: with 5 parameters and room for 3, count becomes 5, no id is written and
    // S_FALSE asks for a larger array.
    if (ids == nullptr || *count < total) {
        *count = total;
        return S_FALSE;
    }
    for (size_t i = 0; i < params_.size(); ++i) ids[i] = params_[i]->Id();
    *count = total;
    return S_OK;
}

// Splits the parameters into those to apply and those to announce. With A writable and changed, B
// writable and unchanged and C read-only, ApplyChanges gets A while the sinks hear of A and C.
HRESULT STDMETHODCALLTYPE CModuleConfig::CommitChanges(VARIANT* details) {
    ChangeLists apply;
    std::vector<GUID> notify;
    if (!apply.Reserve(params_.size())) return E_OUTOFMEMORY;
    try {
        notify.reserve(params_.size());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    HRESULT recorded = S_OK;
    try {
        for (const auto& param : params_) {
            // Read-only parameters are announced at every commit, marked or not.
            if (!param->IsChanged() && !param->ReadOnly()) continue;
            if (!param->ReadOnly()) apply.Add(param.get());
            notify.push_back(param->Id());
        }
        if (!apply.ids.empty()) {
            recorded = ApplyChanges(static_cast<int>(apply.ids.size()), apply.ids.data(), details);
            if (SUCCEEDED(recorded)) {
                apply.ClearMarks();
                // After a success the details are cleared; after a failure they are left for the
                // caller to read.
                if (details != nullptr) VariantClear(details);
            }
        }
        // Runs even when ApplyChanges failed; the result returned is still that failure.
        if (!notify.empty()) NotifySinks(static_cast<uint32_t>(notify.size()), notify.data());
        return recorded;
    } catch (...) {
        // No exception may cross the COM boundary. An earlier failure takes precedence; otherwise,
        // even after a successful apply, the result is E_FAIL.
        return FAILED(recorded) ? recorded : E_FAIL;
    }
}

// Puts marked parameters back to their committed values, then applies those. Unlike CommitChanges
// it does not call NotifySinks itself.
HRESULT STDMETHODCALLTYPE CModuleConfig::DeclineChanges() {
    ChangeLists declined;
    if (!declined.Reserve(params_.size())) return E_OUTOFMEMORY;
    HRESULT recorded = S_OK;
    try {
        for (const auto& param : params_) {
            if (!param->IsChanged()) continue;
            // A read-only parameter can be marked through its visible flag; its value is left
            // alone, but its id is still passed on.
            if (!param->ReadOnly()) param->RevertPending();
            declined.Add(param.get());
        }
        if (declined.ids.empty()) return S_OK;
        recorded = ApplyChanges(static_cast<int>(declined.ids.size()), declined.ids.data(), nullptr);
        if (SUCCEEDED(recorded)) declined.ClearMarks();
        return recorded;
    } catch (...) {
        return FAILED(recorded) ? recorded : E_FAIL;
    }
}

// Covers every writable parameter, whether marked or not. One that refuses its default is skipped,
// and its error is returned only if no parameter accepted a default and it was the last one tried.
HRESULT STDMETHODCALLTYPE CModuleConfig::ResetToDefaults() {
    ChangeLists reset;
    if (!reset.Reserve(params_.size())) return E_OUTOFMEMORY;
    HRESULT recorded = S_OK;
    try {
        HRESULT last = S_OK;
        for (const auto& param : params_) {
            if (param->ReadOnly()) continue;
            last = param->SetPendingToDefault();
            if (SUCCEEDED(last)) reset.Add(param.get());
        }
        if (reset.ids.empty()) return last;
        recorded = ApplyChanges(static_cast<int>(reset.ids.size()), reset.ids.data(), nullptr);
        if (SUCCEEDED(recorded)) reset.ClearMarks();
        return recorded;
    } catch (...) {
        return FAILED(recorded) ? recorded : E_FAIL;
    }
}

HRESULT STDMETHODCALLTYPE CModuleConfig::SaveToRegistry(HKEY root, LPCWSTR keyName, BOOL readable) {
    return readable ? SaveToRegistryAsValues(root, keyName) : SaveToRegistryAsStream(root, keyName);
}

HRESULT STDMETHODCALLTYPE CModuleConfig::LoadFromRegistry(HKEY root, LPCWSTR keyName, BOOL readable) {
    return readable ? LoadFromRegistryAsValues(root, keyName) : LoadFromRegistryAsStream(root, keyName);
}

// No reference is taken, so a sink must be removed before it is destroyed. Adding it twice makes
// it called twice.
HRESULT STDMETHODCALLTYPE CModuleConfig::AddNotifySink(IParamNotifySink* sink) {
    try {
        sinks_.push_back(sink);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CModuleConfig::RemoveNotifySink(IParamNotifySink* sink) {
    // Drops every entry for this sink; removing one that was not added also succeeds.
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
    return S_OK;
}

HRESULT CModuleConfig::NotifySinks(uint32_t count, const GUID* ids) {
    // Walks the live list, so a sink must not add or remove sinks from within OnParamsChanged.
    for (IParamNotifySink* sink : sinks_) {
        if (sink != nullptr) sink->OnParamsChanged(count, ids);
    }
    return S_OK;
}

HRESULT CModuleConfig::SetValidValues(const GUID* id, int count, VARIANT* values, const WCHAR** names) {
    if (id == nullptr) return E_POINTER;
    CBaseParam* param = FindParam(id);
    if (param == nullptr) return E_UNEXPECTED;
    return param->SetValidValues(count, values, names);
}

bool CModuleConfig::IsSaved(CBaseParam& param) { return !param.ReadOnly() && !IsExcludedFromSave(&param.Id()); }

}  // namespace ModuleConfig
