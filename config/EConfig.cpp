/*
 * Copies, compares and transfers the settings record. Numbers and flags are copied plainly, while
 * the two paths are duplicated as BSTRs and freed according to ownsStrings. LoadFromConfig and
 * StoreToConfig pass some of the fields through an IModuleConfig as VARIANTs, one after another,
 * and give up at the first failure, apart from the stream type read.
 */
#include "config/EConfig.h"

#include "config/DemuxerSettingIds.h"

namespace DMX {

namespace {

// Copying by length keeps embedded zero characters, and a null path stays null instead of becoming
// an empty string.
BSTR CopyPath(BSTR path) { return path != nullptr ? SysAllocStringLen(path, SysStringLen(path)) : nullptr; }

// Replaces target with a copy of source in place; on lack of memory the
// old text stays.
void ReplacePath(BSTR& target, BSTR source) {
    // Null needs its own branch: SysReAllocStringLen with a null source and length 0 would leave
    // an empty string, not a null pointer.
    if (source == nullptr) {
        SysFreeString(target);
        target = nullptr;
        return;
    }
    SysReAllocStringLen(&target, source, SysStringLen(source));
}

HRESULT ReadSetting(IModuleConfig* config, const GUID& id, VARIANT& value) {
    // One VARIANT serves a whole series of reads, so the previous result is released first.
    VariantClear(&value);
    return config->GetValue(&id, &value);
}

HRESULT WriteBool(IModuleConfig* config, const GUID& id, bool on) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so the bool cannot simply be assigned.
    value.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
    return config->SetValue(&id, &value);
}

}  // namespace

EConfig::EConfig(bool bound) : ownsStrings(!bound) {}

// ownsStrings is set to true rather than copied, so a copy of a bound record frees its own paths.
// A new field must be added here and in operator=, or copies will miss it. A path that cannot be
// copied for lack of memory becomes null.
EConfig::EConfig(const EConfig& other)
    : streamType(other.streamType),
      subpictureSupport(other.subpictureSupport),
      initMode(other.initMode),
      spare(other.spare),
      initDataLength(other.initDataLength),
      disableNavigation(other.disableNavigation),
      alwaysPTSNavigation(other.alwaysPTSNavigation),
      disableNavigationScan(other.disableNavigationScan),
      disableNavigationInitScan(other.disableNavigationInitScan),
      disableIDRSearch(other.disableIDRSearch),
      usePTSAsMediaTime(other.usePTSAsMediaTime),
      supportTSWithoutPSI(other.supportTSWithoutPSI),
      externalDuration(other.externalDuration),
      ptsJumpThreshold(other.ptsJumpThreshold),
      baseTime(other.baseTime),
      indexingMode(other.indexingMode),
      indexToLoad(CopyPath(other.indexToLoad)),
      indexToSave(CopyPath(other.indexToSave)),
      ownsStrings(true) {}

EConfig& EConfig::operator=(const EConfig& other) {
    // Otherwise each path would be both source and target of its own replacement.
    if (this == &other) return *this;
    streamType = other.streamType;
    subpictureSupport = other.subpictureSupport;
    initMode = other.initMode;
    spare = other.spare;
    initDataLength = other.initDataLength;
    disableNavigation = other.disableNavigation;
    alwaysPTSNavigation = other.alwaysPTSNavigation;
    disableNavigationScan = other.disableNavigationScan;
    disableNavigationInitScan = other.disableNavigationInitScan;
    disableIDRSearch = other.disableIDRSearch;
    usePTSAsMediaTime = other.usePTSAsMediaTime;
    supportTSWithoutPSI = other.supportTSWithoutPSI;
    externalDuration = other.externalDuration;
    ptsJumpThreshold = other.ptsJumpThreshold;
    baseTime = other.baseTime;
    indexingMode = other.indexingMode;
    // In place: a bound record's strings stay its parameters', a free copy's stay its own.
    ReplacePath(indexToLoad, other.indexToLoad);
    ReplacePath(indexToSave, other.indexToSave);
    return *this;
}

EConfig::~EConfig() {
    if (ownsStrings) {
        SysFreeString(indexToLoad);
        SysFreeString(indexToSave);
    }
}

// Left out are the stream type, usePTSAsMediaTime, the base time, the indexing mode and both
// paths: two records that differ only in baseTime count as the same.
bool EConfig::DiffersFrom(const EConfig& other) const {
    return disableNavigation != other.disableNavigation || subpictureSupport != other.subpictureSupport ||
           initMode != other.initMode || spare != other.spare || initDataLength != other.initDataLength ||
           alwaysPTSNavigation != other.alwaysPTSNavigation || disableNavigationScan != other.disableNavigationScan ||
           disableNavigationInitScan != other.disableNavigationInitScan ||
           externalDuration != other.externalDuration || ptsJumpThreshold != other.ptsJumpThreshold ||
           disableIDRSearch != other.disableIDRSearch || supportTSWithoutPSI != other.supportTSWithoutPSI;
}

HRESULT EConfig::LoadFromConfig(IModuleConfig* config) {
    if (config == nullptr) return E_INVALIDARG;
    VARIANT value;
    VariantInit(&value);
    ReadSetting(config, ParamId::StreamType, value);  // a failed read leaves an empty value: 0
    streamType = static_cast<ZM_COMMON::_tStreamType>(static_cast<uint32_t>(value.lVal));
    // From here on, each successful step stores the value just read and starts the next read, so
    // the order of the blocks matters. Fields stored before a failure keep their new values: if
    // InitMode cannot be read, disableNavigation and subpictureSupport are already updated, while
    // initMode and supportTSWithoutPSI are unchanged.
    HRESULT hr = ReadSetting(config, ParamId::DisableNavigation, value);
    if (SUCCEEDED(hr)) {
        disableNavigation = value.boolVal != 0;
        hr = ReadSetting(config, ParamId::SubpictureSupport, value);
    }
    if (SUCCEEDED(hr)) {
        subpictureSupport = value.boolVal != 0;
        hr = ReadSetting(config, ParamId::InitMode, value);
    }
    if (SUCCEEDED(hr)) {
        initMode = static_cast<EInitMode>(static_cast<uint32_t>(value.lVal));
        hr = ReadSetting(config, ParamId::SupportTSWithoutPSI, value);
    }
    if (SUCCEEDED(hr)) supportTSWithoutPSI = value.boolVal != 0;
    VariantClear(&value);
    // Other success codes, such as S_FALSE, are reported as S_OK.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT EConfig::StoreToConfig(IModuleConfig* config) {
    if (config == nullptr) return E_INVALIDARG;
    HRESULT hr = WriteBool(config, ParamId::DisableNavigation, disableNavigation);
    if (SUCCEEDED(hr)) hr = WriteBool(config, ParamId::SubpictureSupport, subpictureSupport);
    if (SUCCEEDED(hr)) {
        VARIANT mode;
        VariantInit(&mode);
        mode.vt = VT_I4;
        mode.lVal = static_cast<LONG>(initMode);
        hr = config->SetValue(&ParamId::InitMode, &mode);
    }
    if (SUCCEEDED(hr)) hr = WriteBool(config, ParamId::SupportTSWithoutPSI, supportTSWithoutPSI);
    // A failed write returns before the commit; values written earlier are not withdrawn here.
    if (FAILED(hr)) return hr;
    VARIANT details;
    VariantInit(&details);
    hr = config->CommitChanges(&details);
    if (FAILED(hr)) return hr;
    VariantClear(&details);
    return S_OK;
}

}  // namespace DMX
