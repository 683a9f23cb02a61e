/*
 * Builds the path in a temporary string, then copies it by length into a new BSTR.
 */
#include "config/SettingsKeyPath.h"

#include "config/FilterNames.h"

namespace DMX {

BSTR GetSettingsKeyPath() {
    const Platform::WString path = Platform::WString(WSTR("Software\\Zelmora\\")) + kDemuxerFriendlyName + WSTR("\\");
    return SysAllocStringLen(path.c_str(), static_cast<UINT>(path.size()));
}

}  // namespace DMX
