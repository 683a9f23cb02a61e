#pragma once
// One named valid value of a parameter: the entries of a CValidValues list.

#include <new>

#include "config/VariantConversion.h"
#include "platform/Platform.h"

namespace ModuleConfig {

class CParamLimit {
public:
    explicit CParamLimit(const WCHAR* name);
    CParamLimit(const CParamLimit&) = delete;
    CParamLimit& operator=(const CParamLimit&) = delete;

    // Stores a new BSTR copy of the name (when name is not null) and the
    // entry's value (when value is not null; text as a new BSTR copy).
    virtual HRESULT GetInfo(VARIANT* value, BSTR* name);
    // Reads value with the entry's conversion (in place) and compares:
    // equal numbers, or equal text character by character.
    virtual bool Matches(VARIANT* value) = 0;
    virtual ~CParamLimit();

    const WCHAR* Name() const { return name_; }

protected:
    virtual HRESULT GetValue(VARIANT* value) = 0;

private:
    BSTR name_;
};

template <typename T>
class CLimitImpl : public CParamLimit {
public:
    CLimitImpl(T value, const WCHAR* name) : CParamLimit(name), value_(value) {}

    bool Matches(VARIANT* value) override {
        T read{};
        return SUCCEEDED(FromVariant(&read, value)) && read == value_;
    }

protected:
    HRESULT GetValue(VARIANT* value) override {
        ToVariant(value, &value_);
        return S_OK;
    }

private:
    T value_;
};

// A text entry owns a BSTR copy of its text.
template <>
class CLimitImpl<BSTR> : public CParamLimit {
public:
    CLimitImpl(const WCHAR* value, const WCHAR* name);
    ~CLimitImpl() override;
    bool Matches(VARIANT* value) override;
    // False when the copy of the text could not be made.
    bool IsValid() const { return valid_; }

protected:
    HRESULT GetValue(VARIANT* value) override;

private:
    BSTR value_;
    bool valid_;
};

}  // namespace ModuleConfig
