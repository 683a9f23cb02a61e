// The filter's settings binding: the hooks of its configuration part, the
// index parameters' side effects and the per-host load and save.

#include <mutex>
#include <new>

#include "config/DemuxerSettingIds.h"
#include "config/ScopedVariant.h"
#include "config/SettingsKeyPath.h"
#include "filter/DemuxerFilter.h"
#include "filter/HostProgramName.h"
#include "navigation/index/IDXIndexReader10X.h"
#include "navigation/index/IDXIndexator.h"

namespace DMX {

namespace {

namespace Id = ParamId;

// Subkey read when the host program has no key of its own; LoadSettings also writes it back.
constexpr const WCHAR* kDefaultKeyName = WSTR("Default");

// Both registry copies of parameters: a value when its parameter was applied.
struct RegistryFlags {
    // Each value counts only while its Set flag is true: a plain false could not tell "applied as
    // false" from "not in the change list", and the registry copy would be overwritten by mistake.
    bool alwaysPTSSet = false;
    bool alwaysPTS = false;
    bool sliceTestSet = false;
    bool sliceTest = false;
};

// The settings key path plus name; empty when the path cannot be built.
Platform::WString SettingsKey(const Platform::WString& name) {
    // The path comes back as a BSTR owned here, so an allocation failure is caught inside the
    // function and the string is freed on both ways out. The name is appended without a separator,
    // because the path already ends in a backslash.
    const BSTR path = GetSettingsKeyPath();
    if (path == nullptr) return {};
    Platform::WString key;
    try {
        key.assign(path, SysStringLen(path));
        key += name;
    } catch (const std::bad_alloc&) {
        // If assign succeeded and the append failed, key would hold the bare parent path, and a
        // caller would read or write settings there. Callers test for empty.
        key.clear();
    }
    SysFreeString(path);
    return key;
}

// Opens without creating, so asking leaves no key behind. A key that exists but cannot be opened
// for reading counts as absent.
bool KeyExists(const Platform::WString& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

}  // namespace

// Adds five parameters to those the base class already leaves out; a null id goes straight to the
// base class.
BOOL DemuxerFilter::IsExcludedFromSave(const GUID* id) {
    if (id != nullptr && (*id == Id::StreamType || *id == Id::ExternalDuration || *id == Id::BaseTime ||
                          *id == Id::IndexToLoad || *id == Id::IndexToSave)) {
        return TRUE;
    }
    return CModuleConfig::IsExcludedFromSave(id);
}

bool DemuxerFilter::CopyPath(BSTR* field, const OLECHAR* text) { return SysReAllocString(field, text) != 0; }

// Copies the current value of each listed parameter into the configuration record, in one hold of
// the configuration lock. An id without a parameter, or one whose value cannot be read, is skipped
// without an error. The first path that cannot be copied ends the loop; values applied before it
// stay applied. A count of 0 with null ids is accepted.
HRESULT DemuxerFilter::ApplyChanges(int count, const GUID* ids, VARIANT* /*details*/) {
    if (count > 0 && ids == nullptr) return E_POINTER;
    HRESULT result = S_OK;
    RegistryFlags flags;
    {
        std::lock_guard<std::recursive_mutex> guard(ConfigLock());
        EConfig& record = *GetConfig();
        for (int i = 0; i < count && result == S_OK; ++i) {
            const GUID& id = ids[i];
            IParamConfig* param = nullptr;
            if (FAILED(GetParamConfig(&id, &param)) || param == nullptr) continue;
            ModuleConfig::ScopedVariant value;
            const HRESULT got = param->GetValue(value.get(), FALSE);
            param->Release();
            if (FAILED(got)) continue;
            const VARIANT& v = *value;
            // VARIANT is a union: this is computed for every parameter but used only in the
            // boolean branches, while the others take ulVal or llVal.
            const bool on = v.boolVal != 0;
            if (id == Id::SubpictureSupport) {
                record.subpictureSupport = on;
            } else if (id == Id::InitMode) {
                record.initMode = static_cast<EInitMode>(v.ulVal);
            } else if (id == Id::InitDataLength) {
                record.initDataLength = v.ulVal;
            } else if (id == Id::DisableNavigationScan) {
                record.disableNavigationScan = on;
            } else if (id == Id::DisableNavigation) {
                record.disableNavigation = on;
            } else if (id == Id::AlwaysPTSNavigation) {
                // This setting lives in two places, the record and srRoot_. The flags carry it out
                // of the locked block to the second one.
                record.alwaysPTSNavigation = on;
                flags.alwaysPTSSet = true;
                flags.alwaysPTS = on;
            } else if (id == Id::DisableNavigationInitScan) {
                record.disableNavigationInitScan = on;
            } else if (id == Id::ExternalDuration) {
                record.externalDuration = v.llVal;
            } else if (id == Id::PTSJumpThreshold) {
                record.ptsJumpThreshold = v.llVal;
            } else if (id == Id::IndexingMode) {
                record.indexingMode = static_cast<EModeIndexing>(v.ulVal);
            } else if (id == Id::DisableIDRSearch) {
                record.disableIDRSearch = on;
                // The sense is not inverted on the way: true here becomes SetH264SliceTest(true).
                flags.sliceTestSet = true;
                flags.sliceTest = on;
            } else if (id == Id::UsePTSAsMediaTime) {
                record.usePTSAsMediaTime = on;
            } else if (id == Id::SupportTSWithoutPSI) {
                record.supportTSWithoutPSI = on;
            } else if ((id == Id::IndexToLoad || id == Id::IndexToSave) && v.vt == VT_BSTR) {
                // A failure leaves the old path and the change pending, so it is not lost.
                BSTR& field = id == Id::IndexToLoad ? record.indexToLoad : record.indexToSave;
                if (!CopyPath(&field, v.bstrVal)) result = E_OUTOFMEMORY;
            }
        }
    }
    // The configuration lock is a leaf: the registry's copies are written after it.
    if (flags.alwaysPTSSet || flags.sliceTestSet) {
        // Runs even when a path copy failed, since the record already holds the new flags and
        // srRoot_ must agree with it. Without a navigation manager there is no navigation lock to
        // take.
        NavManager* navigation = navManager_.get();
        if (navigation != nullptr) navigation->Lock();
        if (flags.alwaysPTSSet) srRoot_.SetAlwaysPTSNavigation(flags.alwaysPTS);
        if (flags.sliceTestSet) srRoot_.SetH264SliceTest(flags.sliceTest);
        if (navigation != nullptr) navigation->Unlock();
    }
    return result;
}

// Stores the value through the base class, then acts at once on the two index parameters: setting
// IndexToLoad reads an index file and setting IndexToSave writes one. The result then also reports
// the file operation, so a failure can come back although the value was stored.
HRESULT STDMETHODCALLTYPE DemuxerFilter::SetValue(const GUID* id, const VARIANT* value) {
    if (id == nullptr) return E_POINTER;
    const bool loadIndex = *id == Id::IndexToLoad;
    const bool saveIndex = *id == Id::IndexToSave;
    Platform::WString path;
    {
        std::lock_guard<std::recursive_mutex> guard(ConfigLock());
        const HRESULT stored = CModuleConfig::SetValue(id, value);
        if (FAILED(stored)) return stored;
        if (!loadIndex && !saveIndex) return S_OK;
        if (value == nullptr || value->vt != VT_BSTR) return E_INVALIDARG;
        try {
            // A null BSTR stands for an empty string. An empty path is valid here and makes
            // IndexFileName choose the default name.
            path = value->bstrVal != nullptr ? Platform::WString(value->bstrVal) : Platform::WString();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    // The file is read or written outside the configuration lock.
    if (saveIndex) return SaveIndex(path.c_str());
    const HRESULT loaded = LoadIndex(path.c_str());
    if (FAILED(loaded)) return loaded;
    if (navManager_ != nullptr) {
        CAutoLock navigation(navManager_.get());
        navManager_->SetIndexed(true);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DemuxerFilter::GetValue(const GUID* id, VARIANT* value) {
    std::lock_guard<std::recursive_mutex> guard(ConfigLock());
    return CModuleConfig::GetValue(id, value);
}

// Resolves the index file's name. The source name is fetched even when path is given, because
// SaveIndex passes it on; so loading and saving both fail without a connected file source. With
// source "D:\a.ts", an empty path gives "D:\a.ts.inx", while a path that is not empty is used as
// it stands. The source buffer must hold kMaxPathChars characters.
HRESULT DemuxerFilter::IndexFileName(const WCHAR* path, WCHAR* source, Platform::WString& file) {
    if (path == nullptr) return E_POINTER;
    const HRESULT hr = GetSourceFileName(source);
    if (FAILED(hr)) return hr;
    try {
        file = path[0] != 0 ? Platform::WString(path) : Platform::WString(source) + Platform::WideFromUtf8(".inx");
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT DemuxerFilter::LoadIndex(const WCHAR* path) {
    WCHAR source[kMaxPathChars];
    Platform::WString file;
    HRESULT hr = IndexFileName(path, source, file);
    if (FAILED(hr)) return hr;
    // Read outside every lock; the entries change hands under the
    // navigation lock, which the seeks reading them hold.
    IDXIndexReader10X reader(&srRoot_);
    try {
        hr = reader.Read(file.c_str());
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    // A failed read ends here, before Apply and before the navigation lock is taken.
    if (FAILED(hr)) return hr;
    NavManager* navigation = navManager_.get();
    if (navigation != nullptr) navigation->Lock();
    reader.Apply();
    if (navigation != nullptr) {
        // Set in the same hold of the lock as Apply, so a seek waiting for the lock finds the new
        // entries and the flag together.
        navigation->SetIndexed(true);
        navigation->Unlock();
    }
    return S_OK;
}

HRESULT DemuxerFilter::SaveIndex(const WCHAR* path) {
    WCHAR source[kMaxPathChars];
    Platform::WString file;
    const HRESULT hr = IndexFileName(path, source, file);
    if (FAILED(hr)) return hr;
    try {
        return IDXIndexReader10X(&srRoot_).Save(source, file.c_str());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// Builds an index by running a navigation parser over the reader, with the indexator listening to
// what it parses. The parser and its kind come from the dispatcher, so the data parser must have
// been chosen before this call. Exceptions of every type become E_FAIL, and the indexed flag is
// set only after success.
HRESULT DemuxerFilter::BuildIndex(const InputStreamReader& reader) {
    DataParser* parser = dispatcher_.GetDataParser();
    HRESULT hr = S_OK;
    try {
        IDXIndexator indexator;
        SPL::ParserProcessorBase* loop = parser->CreateNavigationParser(indexator.Listener());
        if (loop == nullptr) {
            return E_OUTOFMEMORY;
        }
        hr = indexator.Indexate(reader, loop, parser->GetKind(), srRoot_);
    } catch (...) {
        hr = E_FAIL;
    }
    if (FAILED(hr)) {
        return hr;
    }
    if (navManager_ != nullptr) {
        CAutoLock navigation(navManager_.get());
        navManager_->SetIndexed(true);
    }
    return S_OK;
}

// Tries the cheapest source first: the default index file, then a new index if the mode allows
// building one, then a file for the next run. With MODE_INDEXING_AUTO_LOAD_CREATE the new index is
// used but not written; with MODE_INDEXING_AUTO_LOAD_CREATE_STORE it is also saved.
void DemuxerFilter::ApplyIndexingMode() {
    // A private copy of the settings, so the mode stays the same through all the steps and no
    // configuration lock is held during the file work.
    EConfig config(false);
    CopyConfig(&config);
    if (config.indexingMode == MODE_INDEXING_DISABLED || sourceReader_ == nullptr) {
        return;
    }
    if (SUCCEEDED(LoadIndex(WSTR("")))) {
        return;
    }
    if (config.indexingMode != MODE_INDEXING_AUTO_LOAD_CREATE && config.indexingMode != MODE_INDEXING_AUTO_LOAD_CREATE_STORE) {
        return;
    }
    if (SUCCEEDED(BuildIndex(*sourceReader_)) && config.indexingMode == MODE_INDEXING_AUTO_LOAD_CREATE_STORE) {
        // The result is ignored: the index is already in use, and a folder that cannot be written
        // costs only the stored copy.
        SaveIndex(WSTR(""));
    }
}

// A host with its own key gets those settings; others start from Default. SaveSettings later
// writes under the host's name, so a host that began with Default finds its own key next time and
// no longer follows changes to Default.
void DemuxerFilter::LoadSettings() {
    try {
        hostName_ = HostProgramName();
        if (!hostName_.empty()) {
            const Platform::WString hostKey = SettingsKey(hostName_);
            if (!hostKey.empty() && KeyExists(hostKey)) {
                LoadFromRegistryAsValues(HKEY_CURRENT_USER, hostKey.c_str());
                CommitChanges(nullptr);
                settingsLoaded_ = true;
                return;
            }
        }
        const Platform::WString defaultKey = SettingsKey(kDefaultKeyName);
        if (defaultKey.empty()) return;  // no key path: nothing loaded, so nothing saved either
        LoadFromRegistryAsValues(HKEY_CURRENT_USER, defaultKey.c_str());
        // Only the Default key is written back while loading; a host's own key is written by
        // SaveSettings alone.
        SaveToRegistryAsValues(HKEY_CURRENT_USER, defaultKey.c_str());
        CommitChanges(nullptr);
        // Set last, so an allocation failure on the way leaves it false and SaveSettings does not
        // replace stored settings with defaults.
        settingsLoaded_ = true;
    } catch (const std::bad_alloc&) {
        // The defaults stay.
    }
}

void DemuxerFilter::SaveSettings() {
    // Without a host name the key would be the parent of all the hosts' keys, so nothing is
    // written.
    if (!settingsLoaded_ || hostName_.empty()) return;
    try {
        const Platform::WString hostKey = SettingsKey(hostName_);
        if (!hostKey.empty()) SaveToRegistryAsValues(HKEY_CURRENT_USER, hostKey.c_str());
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace DMX
