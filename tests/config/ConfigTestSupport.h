#pragma once
// Owners and helpers for the configuration tests: a stand-in for the
// demultiplexer filter's configuration part (its apply hook and the
// parameters it never saves), a recording notification sink, and VARIANT
// makers and renderers.

#include <string>
#include <vector>

#include "config/CModuleConfig.h"
#include "config/DemuxerConfig.h"
#include "config/DemuxerSettingIds.h"
#include "platform/Platform.h"

namespace ConfigTest {

// The filter's side of DMX::DemuxerConfig: IUnknown, the apply hook that
// copies pending values into the record, and the five parameters that are
// never saved.
class TestDemuxer : public DMX::DemuxerConfig {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    BOOL IsExcludedFromSave(const GUID* id) override;
    HRESULT ApplyChanges(int count, const GUID* ids, VARIANT* details) override;

    // Every ApplyChanges call's identifiers, in order.
    std::vector<std::vector<GUID>> applied;
    // What ApplyChanges answers (after applying, when it succeeds).
    HRESULT applyResult = S_OK;
    // When set, ApplyChanges throws as an allocation would.
    bool throwInApply = false;
    // When false, nothing is excluded from saving.
    bool excludeAsFilter = true;
};

class RecordingSink : public IParamNotifySink {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        if (object != nullptr) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE OnParamsChanged(ULONG count, const GUID* ids) override {
        calls.emplace_back(ids, ids + count);
        return S_OK;
    }
    std::vector<std::vector<GUID>> calls;
};

VARIANT MakeBool(VARIANT_BOOL value);
VARIANT MakeI4(LONG value);
VARIANT MakeUI4(ULONG value);
VARIANT MakeI8(LONGLONG value);
VARIANT MakeR8(double value);
// A new BSTR (null for null text); the caller clears it.
VARIANT MakeText(const WCHAR* text);

// "bool:1", "i4:2", "ui4:7", "i8:5", "bstr:text", "empty", "vt:N": enough
// to compare values in tables.
std::string Render(const VARIANT& value);

// A parameter's pending (committed FALSE) or committed value, rendered.
std::string ParamValue(ModuleConfig::CModuleConfig& config, const GUID& id, bool committed);

std::string Utf8(const WCHAR* text);

// The IParamConfig of id (a reference the caller releases).
IParamConfig* Param(ModuleConfig::CModuleConfig& config, const GUID& id);

// The seventeen identifiers in table order.
const std::vector<GUID>& DemuxerParamIds();

}  // namespace ConfigTest
