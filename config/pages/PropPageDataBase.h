#pragma once
// One row of the Settings page's list: a parameter, and how its value in
// the page's copy of the settings is read and written. The row holds one
// reference to the parameter for its life.

#include <cstdint>

#include "config/IModuleConfig.h"
#include "config/zmstring.h"

class PropPageDataBase {
public:
    explicit PropPageDataBase(IParamConfig* param);
    virtual ~PropPageDataBase();
    PropPageDataBase(const PropPageDataBase&) = delete;
    PropPageDataBase& operator=(const PropPageDataBase&) = delete;

    // The free text an edit editor starts with.
    virtual Zelmora::BaseUtils::zmstring GetText() = 0;
    // The text of the value column.
    virtual Zelmora::BaseUtils::zmstring GetValueText() = 0;
    // The text an edit editor ends with.
    virtual void SetText(const Zelmora::BaseUtils::zmstring& text) = 0;
    // The value a combo editor starts from.
    virtual uint32_t GetValue() = 0;
    // The value a combo editor ends with.
    virtual void SetValue(uint32_t value) = 0;

    IParamConfig* Param() const { return param_; }

private:
    IParamConfig* param_;
};
