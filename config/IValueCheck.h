#pragma once
// A check a parameter can apply to values beyond its valid-value list: a
// range with a step. Nothing in this system attaches one yet.

#include "platform/Platform.h"

namespace ModuleConfig {

class IValueCheck {
public:
    virtual ~IValueCheck() = default;
    // Whether SetValue may take value.
    virtual bool Accepts(const VARIANT& value) = 0;
    // What IParamConfig::QueryValueCheck reports.
    virtual void Describe(VARIANT* minimum, VARIANT* maximum, VARIANT* step) = 0;
};

}  // namespace ModuleConfig
