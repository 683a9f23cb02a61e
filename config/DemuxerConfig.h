#pragma once
// The demultiplexer filter's configuration part: the parameter table over
// its own settings record, the configuration lock that guards the record,
// and the accessors through which the filter reads and writes it.
//
// The filter derives this class and supplies IUnknown, ApplyChanges and
// IsExcludedFromSave.

#include <mutex>

#include "config/EConfig.h"
#include "config/ZMConfig.h"

namespace DMX {

namespace detail {
// Built before the configuration object, so the record exists when the
// parameter table writes its defaults into it, and destroyed after the
// parameters, which free the record's paths.
struct DemuxerConfigRecord {
    std::recursive_mutex lock;
    EConfig record{true};
};
}  // namespace detail

class DemuxerConfig : private detail::DemuxerConfigRecord, public ZMConfig {
public:
    DemuxerConfig();
    ~DemuxerConfig() override;

    // Only settings version 1 is accepted.
    HRESULT CheckVersion() override;

    // The detected source kind, bypassing the parameter's read-only flag and valid values.
    void SetStreamType(uint32_t streamType);
    // The source's base time in 100 ns, likewise.
    void SetBaseTime(int64_t baseTime);
    // Both index paths become copies of path; E_OUTOFMEMORY when a copy fails.
    HRESULT SetIndexNames(const WCHAR* path);
    // Passes the lock once, then hands out the record, whose scalar fields
    // callers read without the lock. Its two paths are replaced by commits
    // and SetIndexNames at any time: read them only through CopyConfig, or
    // while holding ConfigLock().
    EConfig* GetConfig();
    // A complete copy made under the lock; out (a free copy) owns its paths.
    void CopyConfig(EConfig* out);

    // The configuration lock (recursive: the apply hook may run inside a locked call).
    std::recursive_mutex& ConfigLock() { return lock; }

    void EnterSettingsLock() override { lock.lock(); }
    void LeaveSettingsLock() override { lock.unlock(); }
};

}  // namespace DMX
