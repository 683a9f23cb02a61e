#pragma once
// The demultiplexer's settings record: one field per parameter.
//
// A bound record (the one inside DMX::DemuxerConfig) has its fields written
// by the parameters, and its two paths belong to them. A free copy (the
// Settings page's copies, the filter's snapshots) owns its two paths.

#include <cstdint>
#include <limits>

#include "config/IModuleConfig.h"
#include "config/SettingEnums.h"
#include "platform/Platform.h"

namespace DMX {

struct EConfig {
    ZM_COMMON::_tStreamType streamType = ZM_COMMON::ST_UNKNOWN;
    bool subpictureSupport = false;
    EInitMode initMode = INIT_MODE_NORMAL;
    uint32_t spare = 0;
    uint32_t initDataLength = 0x400000;
    bool disableNavigation = false;
    bool alwaysPTSNavigation = false;
    bool disableNavigationScan = false;
    bool disableNavigationInitScan = false;
    bool disableIDRSearch = true;
    bool usePTSAsMediaTime = false;
    bool supportTSWithoutPSI = true;
    int64_t externalDuration = std::numeric_limits<int64_t>::max();
    int64_t ptsJumpThreshold = 15000000;
    int64_t baseTime = std::numeric_limits<int64_t>::max();
    EModeIndexing indexingMode = MODE_INDEXING_DISABLED;
    BSTR indexToLoad = nullptr;
    BSTR indexToSave = nullptr;
    bool ownsStrings = true;

    // bound true: a bound record; false: a free copy. Either way every other
    // field holds the table's default and both paths are null.
    explicit EConfig(bool bound);
    // Copies every field and both paths; the copy owns its paths.
    EConfig(const EConfig& other);
    // Copies every field and replaces the paths with copies of the source's;
    // whether the target owns its paths never changes.
    EConfig& operator=(const EConfig& other);
    ~EConfig();

    // Whether any setting that needs the source reopened differs.
    bool DiffersFrom(const EConfig& other) const;
    // The four settings the Settings page shows, and "Stream type", read
    // through config; the first failing read is the result.
    HRESULT LoadFromConfig(IModuleConfig* config);
    // The Settings page's four settings written as pending values, then committed.
    HRESULT StoreToConfig(IModuleConfig* config);
};

}  // namespace DMX
