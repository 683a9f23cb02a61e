#pragma once
// A row over an enumeration or boolean field of the page's copy of the
// settings: its value text is the name of the field's value among the
// parameter's valid values. These rows have no free text.

#include <type_traits>

#include "config/ScopedVariant.h"
#include "config/pages/PropPageDataBase.h"

template <typename T>
class PropPageDataEnum : public PropPageDataBase {
    static_assert(std::is_same_v<T, bool> || sizeof(T) == 4, "a bool or a 32-bit enumeration");

public:
    PropPageDataEnum(IParamConfig* param, T* field) : PropPageDataBase(param), field_(field) {}

    Zelmora::BaseUtils::zmstring GetText() override { return {}; }

    // The name of the field's value; empty when no valid value matches it.
    Zelmora::BaseUtils::zmstring GetValueText() override {
        if (Param() == nullptr) return {};
        // A value of the parameter's own type, to carry the field's value.
        ModuleConfig::ScopedVariant value;
        Param()->GetValue(value.get(), FALSE);
        value.get()->ulVal = GetValue();
        BSTR name = nullptr;
        Zelmora::BaseUtils::zmstring text;
        if (Param()->FindValidValue(value.get(), &name) == S_OK) text = Zelmora::BaseUtils::zmstring(name);
        SysFreeString(name);
        return text;
    }

    void SetText(const Zelmora::BaseUtils::zmstring&) override {}

    uint32_t GetValue() override { return static_cast<uint32_t>(*field_); }

    void SetValue(uint32_t value) override {
        if constexpr (std::is_same_v<T, bool>) {
            *field_ = value != 0;
        } else {
            *field_ = static_cast<T>(value);
        }
    }

private:
    T* field_;
};
