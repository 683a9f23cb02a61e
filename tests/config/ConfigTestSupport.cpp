#include "tests/config/ConfigTestSupport.h"

#include <gtest/gtest.h>

#include <new>

#include "config/ScopedVariant.h"

namespace ConfigTest {

namespace Id = DMX::ParamId;

HRESULT STDMETHODCALLTYPE TestDemuxer::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IModuleConfig || riid == IID_IPersistStream || riid == IID_IPersist) {
        *object = static_cast<IModuleConfig*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Without excludeAsFilter nothing is excluded; with it, the stream type, external duration, base
// time and both index paths are.
BOOL TestDemuxer::IsExcludedFromSave(const GUID* id) {
    if (!excludeAsFilter || id == nullptr) return FALSE;
    return *id == Id::StreamType || *id == Id::ExternalDuration || *id == Id::BaseTime || *id == Id::IndexToLoad ||
           *id == Id::IndexToSave;
}

HRESULT TestDemuxer::ApplyChanges(int count, const GUID* ids, VARIANT*) {
    // Logged before either forced failure, so a test sees the call even when it throws or returns
    // an error; the record is then still untouched.
    applied.emplace_back(ids, ids + count);
    if (throwInApply) throw std::bad_alloc();
    if (FAILED(applyResult)) return applyResult;
    // Held to the end, so the whole batch reaches the record under one lock; being recursive, it
    // can be taken again by calls made on this thread.
    std::lock_guard<std::recursive_mutex> guard(ConfigLock());
    DMX::EConfig& record = *GetConfig();
    for (int i = 0; i < count; ++i) {
        const GUID& id = ids[i];
        IParamConfig* param = nullptr;
        if (FAILED(GetParamConfig(&id, &param))) continue;
        ModuleConfig::ScopedVariant value;
        // FALSE asks for the value not yet committed, the counterpart of the committed flag in
        // ParamValue. The VARIANT argument is not used.
        const HRESULT got = param->GetValue(value.get(), FALSE);
        param->Release();
        if (FAILED(got)) continue;
        const VARIANT& v = *value;
        // Read for every id but meaningful only in the boolean branches, since boolVal shares its
        // storage with the other members. VARIANT_TRUE is -1, hence the test against 0.
        const bool on = v.boolVal != 0;
        // StreamType and BaseTime have no branch here, so changing them is logged but leaves the
        // record as it was.
        if (id == Id::SubpictureSupport) record.subpictureSupport = on;
        else if (id == Id::InitMode) record.initMode = static_cast<EInitMode>(v.ulVal);
        else if (id == Id::InitDataLength) record.initDataLength = v.ulVal;
        else if (id == Id::DisableNavigationScan) record.disableNavigationScan = on;
        else if (id == Id::DisableNavigation) record.disableNavigation = on;
        else if (id == Id::AlwaysPTSNavigation) record.alwaysPTSNavigation = on;
        else if (id == Id::DisableNavigationInitScan) record.disableNavigationInitScan = on;
        else if (id == Id::ExternalDuration) record.externalDuration = v.llVal;
        else if (id == Id::PTSJumpThreshold) record.ptsJumpThreshold = v.llVal;
        else if (id == Id::IndexingMode) record.indexingMode = static_cast<EModeIndexing>(v.ulVal);
        else if (id == Id::DisableIDRSearch) record.disableIDRSearch = on;
        else if (id == Id::UsePTSAsMediaTime) record.usePTSAsMediaTime = on;
        else if (id == Id::SupportTSWithoutPSI) record.supportTSWithoutPSI = on;
        else if ((id == Id::IndexToLoad || id == Id::IndexToSave) && v.vt == VT_BSTR) {
            // SysReAllocString frees the old string and stores a copy, so the record's path
            // outlives the scoped value.
            BSTR& field = id == Id::IndexToLoad ? record.indexToLoad : record.indexToSave;
            // A failure keeps the old path and, being a failure, the change marks.
            if (!SysReAllocString(&field, v.bstrVal)) return E_OUTOFMEMORY;
        }
    }
    return applyResult;
}

// VariantInit sets only the type, so llVal is cleared first to leave no stray bits beside the two
// bytes of boolVal. The value is stored as given, not normalised.
VARIANT MakeBool(VARIANT_BOOL value) {
    VARIANT v;
    VariantInit(&v);
    v.llVal = 0;
    v.vt = VT_BOOL;
    v.boolVal = value;
    return v;
}

VARIANT MakeI4(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.llVal = 0;
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT MakeUI4(ULONG value) {
    VARIANT v = MakeI4(0);
    v.vt = VT_UI4;
    v.ulVal = value;
    return v;
}

VARIANT MakeI8(LONGLONG value) {
    VARIANT v = MakeI4(0);
    v.vt = VT_I8;
    v.llVal = value;
    return v;
}

VARIANT MakeR8(double value) {
    VARIANT v = MakeI4(0);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

// The string is allocated here and the caller must free it, as with VariantClear. Null text gives
// a VT_BSTR with a null pointer, which Render tells apart from an empty string.
VARIANT MakeText(const WCHAR* text) {
    VARIANT v = MakeI4(0);
    v.vt = VT_BSTR;
    v.bstrVal = text != nullptr ? SysAllocString(text) : nullptr;
    return v;
}

std::string Utf8(const WCHAR* text) { return text != nullptr ? Platform::Utf8FromWide(text) : std::string(); }

// The type prefix keeps equal numbers of different types apart: "i4:1" is not "ui4:1", and
// VARIANT_TRUE prints as "bool:-1". A type without a case, such as VT_R8, prints only its type
// number.
std::string Render(const VARIANT& value) {
    switch (value.vt) {
        case VT_EMPTY: return "empty";
        case VT_BOOL: return "bool:" + std::to_string(value.boolVal);
        case VT_I4: return "i4:" + std::to_string(value.lVal);
        case VT_UI4: return "ui4:" + std::to_string(value.ulVal);
        case VT_I8: return "i8:" + std::to_string(value.llVal);
        case VT_BSTR: return value.bstrVal == nullptr ? "bstr:(null)" : "bstr:" + Utf8(value.bstrVal);
        default: return "vt:" + std::to_string(value.vt);
    }
}

// The caller owns the returned reference and must release it. EXPECT_EQ does not stop the test, so
// a failed lookup can still return null, which ParamValue checks for.
IParamConfig* Param(ModuleConfig::CModuleConfig& config, const GUID& id) {
    IParamConfig* param = nullptr;
    EXPECT_EQ(config.GetParamConfig(&id, &param), S_OK);
    return param;
}

std::string ParamValue(ModuleConfig::CModuleConfig& config, const GUID& id, bool committed) {
    IParamConfig* param = Param(config, id);
    if (param == nullptr) return "no parameter";
    ModuleConfig::ScopedVariant value;
    const HRESULT hr = param->GetValue(value.get(), committed ? TRUE : FALSE);
    param->Release();
    return SUCCEEDED(hr) ? Render(*value) : "failed";
}

// Built on the first call and kept for the whole run, so the returned reference stays valid.
const std::vector<GUID>& DemuxerParamIds() {
    static const std::vector<GUID> ids = {
        Id::StreamType,       Id::SubpictureSupport,  Id::InitMode,         Id::InitDataLength,
        Id::DisableNavigationScan, Id::DisableNavigation, Id::AlwaysPTSNavigation,
        Id::DisableNavigationInitScan, Id::ExternalDuration, Id::PTSJumpThreshold, Id::BaseTime,
        Id::IndexingMode,     Id::IndexToLoad,        Id::IndexToSave,      Id::DisableIDRSearch,
        Id::UsePTSAsMediaTime, Id::SupportTSWithoutPSI,
    };
    return ids;
}

}  // namespace ConfigTest
