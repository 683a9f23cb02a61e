/*
 * Keeps one scalar setting in two places: the pending value inside the parameter and the committed
 * value in the owner's settings record, reached through a pointer. Writes pass through
 * PrepareWrite and a conversion to T, then go either to the pending value alone or to both, with
 * the record's field replaced under the owner's settings lock. Reads choose between the two and
 * convert back to a VARIANT. The record and the owner must outlive the parameter, since neither is
 * owned here.
 */
#pragma once
// A parameter whose value has a fixed scalar type T (bool, an integer, an
// enumeration). Its committed value is the bound field of the owner's
// settings record; beside it the parameter keeps a pending value.

#include <new>

#include "config/CBaseParam.h"
#include "config/CModuleConfig.h"
#include "config/VariantConversion.h"

namespace ModuleConfig {

template <typename T>
class CParamImpl : public CBaseParam {
public:
    // Writes the default into the bound field, and the bound field into the pending value.
    CParamImpl(CModuleConfig* owner, const GUID* id, bool readOnly, T* boundField, T defaultValue, const WCHAR* name,
               bool visible)
        : CBaseParam(owner, id, readOnly, name, visible), bound_(boundField), default_(defaultValue) {
        *bound_ = default_;
        pending_ = *bound_;
    }

    HRESULT STDMETHODCALLTYPE SetValue(const VARIANT* value, BOOL commit) override {
        ScopedVariant local;
        // Only S_OK lets the write go on; any other code, even a success code, is returned with
        // nothing changed.
        const HRESULT prepared = PrepareWrite(value, *local);
        if (prepared != S_OK) return prepared;
        HRESULT converted = S_OK;
        if (commit) {
            // Converts into a local first, so a value that does not fit T leaves the record
            // untouched and the lock is held for the assignment alone.
            T committed{};
            converted = FromVariant(&committed, local.get());
            if (FAILED(converted)) return converted;
            {
                CModuleConfig::SettingsLock lock(*owner_);
                *bound_ = committed;
            }
            pending_ = committed;
            // The field is already replaced by now. If applying fails, it keeps the new value and
            // changed_ stays as it was, while the caller still receives the conversion's result.
            if (SUCCEEDED(ApplyOwnChange())) changed_ = false;
            return converted;
        }
        converted = FromVariant(&pending_, local.get());
        if (FAILED(converted)) return converted;
        changed_ = true;
        return converted;
    }

    HRESULT STDMETHODCALLTYPE GetValue(VARIANT* value, BOOL committed) override {
        if (value == nullptr) return E_POINTER;
        // A read-only parameter reports the bound field whichever value is asked for; its pending
        // value is not consulted.
        const T current = (!committed && !readOnly_) ? pending_ : *bound_;
        ToVariant(value, &current);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetInfo(VARIANT* value, BSTR* valueName, BSTR* name, BOOL* readOnly,
                                      BOOL* visible) override {
        if (value != nullptr) {
            GetValue(value, TRUE);
            // The value's name is looked up from the value just fetched, so it is filled in only
            // when the caller asks for both.
            if (valueName != nullptr) FindValidValue(value, valueName);
        }
        if (name != nullptr) GetName(name);
        if (readOnly != nullptr) *readOnly = readOnly_ ? TRUE : FALSE;
        if (visible != nullptr) *visible = visible_ ? TRUE : FALSE;
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE GetDefValue(VARIANT* value) override {
        if (value == nullptr) return E_POINTER;
        ToVariant(value, &default_);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryValueCheck(VARIANT* minimum, VARIANT* maximum, VARIANT* step) override {
        return DescribeValueCheck(minimum, maximum, step);
    }

    HRESULT STDMETHODCALLTYPE EnumValidValues(LONG* count, VARIANT* values, BSTR* names) override {
        return EnumValid(count, values, names);
    }

    HRESULT STDMETHODCALLTYPE FindValidValue(VARIANT* value, BSTR* valueName) override {
        return FindValid(value, valueName);
    }

    HRESULT STDMETHODCALLTYPE FindValidValueByName(BSTR valueName, VARIANT* value) override {
        return FindValidByName(valueName, value);
    }

    HRESULT SetValidValues(int count, VARIANT* values, const WCHAR** names) override {
        // Tested before the pointers, so a count of 0 with null arrays is the way to drop the
        // list.
        if (count == 0) {
            validValues_.reset();
            return S_OK;
        }
        if (values == nullptr || names == nullptr) return E_POINTER;
        if (count < 0) return E_INVALIDARG;
        if (!validValues_) {
            validValues_.reset(new (std::nothrow) CValidValues());
            if (!validValues_) return E_OUTOFMEMORY;
        } else {
            // The old entries go before the new ones are converted. Of five values with one that
            // does not convert, four remain and the result is still S_OK.
            validValues_->Clear();
        }
        for (int i = 0; i < count; ++i) {
            T entryValue{};
            if (FAILED(FromVariant(&entryValue, &values[i]))) continue;  // not a value of this kind
            try {
                validValues_->Add(new CLimitImpl<T>(entryValue, names[i]));
            } catch (const std::bad_alloc&) {
                // that entry is left out; the others still come
            }
        }
        return S_OK;
    }

    const T& Pending() const { return pending_; }

private:
    T* bound_;
    T pending_{};
    T default_;
};

}  // namespace ModuleConfig
