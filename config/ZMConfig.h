#pragma once
// The demultiplexer's configuration object over its settings record: the
// table of seventeen parameters. The version check and the apply hook are
// left to the classes derived from it.

#include "config/CModuleConfig.h"
#include "config/EConfig.h"

class ZMConfig : public ModuleConfig::CModuleConfigImpl<DMX::EConfig> {
public:
    // Settings version 1; builds the parameter table over settings.
    ZMConfig(const CLSID* clsid, DMX::EConfig* settings);

    static constexpr uint32_t kSettingsVersion = 1;

private:
    void CreateParams();
};
