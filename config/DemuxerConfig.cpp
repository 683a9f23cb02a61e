/*
 * Gives the filter direct, locked access to the settings record behind the parameter table. The
 * setters write the record itself, past the parameter objects and their pending values.
 */
#include "config/DemuxerConfig.h"

#include "config/DemuxerSettingIds.h"

namespace DMX {

DemuxerConfig::DemuxerConfig() : detail::DemuxerConfigRecord(), ZMConfig(&CLSID_MpegDemultiplexer, &record) {}

DemuxerConfig::~DemuxerConfig() = default;

HRESULT DemuxerConfig::CheckVersion() { return GetSettingsVersion() == kSettingsVersion ? S_OK : E_FAIL; }

void DemuxerConfig::SetStreamType(uint32_t streamType) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    record.streamType = static_cast<ZM_COMMON::_tStreamType>(streamType);
}

void DemuxerConfig::SetBaseTime(int64_t baseTime) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    record.baseTime = baseTime;
}

HRESULT DemuxerConfig::SetIndexNames(const WCHAR* path) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Both copies are tried even if the first fails, so after E_OUTOFMEMORY one path may be new
    // and the other old.
    const bool loaded = SysReAllocString(&record.indexToLoad, path) != 0;
    const bool saved = SysReAllocString(&record.indexToSave, path) != 0;
    return loaded && saved ? S_OK : E_OUTOFMEMORY;
}

EConfig* DemuxerConfig::GetConfig() {
    {
        // Waits for a writer that holds the lock now, such as SetIndexNames between its two paths.
        std::lock_guard<std::recursive_mutex> guard(lock);
    }
    return &record;
}

void DemuxerConfig::CopyConfig(EConfig* out) {
    if (out == nullptr) return;
    std::lock_guard<std::recursive_mutex> guard(lock);
    *out = record;
}

}  // namespace DMX
