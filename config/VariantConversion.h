#pragma once
// The conversions between a parameter's value type and a VARIANT: one pair
// (ToVariant, FromVariant) per value kind.
//
// ToVariant stores the value with its kind's VARIANT type (a true bool as 1,
// not VARIANT_TRUE; text as the pointer itself, not a copy). FromVariant
// reads a value of the kind's type as it is (S_OK); any other type it first
// converts in place with VariantChangeType (S_FALSE on success; on failure
// the conversion's code, with the value untouched). A negative signed
// integer never becomes an unsigned value (DISP_E_OVERFLOW): Windows'
// VariantChangeType would keep its bits, turning -1 into 4294967295.

#include <cstdint>
#include <type_traits>

#include "platform/Platform.h"

namespace ModuleConfig {

template <typename T, typename Enable = void>
struct VariantKind;

#define MODULECONFIG_VARIANT_KIND(Type, Vt, Field)                                      \
    template <>                                                                         \
    struct VariantKind<Type> {                                                          \
        static constexpr VARTYPE kType = Vt;                                            \
        static void Store(VARIANT& v, Type value) { v.Field = value; }                  \
        static Type Read(const VARIANT& v) { return static_cast<Type>(v.Field); }        \
    }

MODULECONFIG_VARIANT_KIND(uint32_t, VT_UI4, ulVal);
MODULECONFIG_VARIANT_KIND(int64_t, VT_I8, llVal);
MODULECONFIG_VARIANT_KIND(int32_t, VT_I4, lVal);
MODULECONFIG_VARIANT_KIND(int16_t, VT_I2, iVal);
MODULECONFIG_VARIANT_KIND(uint16_t, VT_UI2, uiVal);
MODULECONFIG_VARIANT_KIND(uint8_t, VT_UI1, bVal);
MODULECONFIG_VARIANT_KIND(double, VT_R8, dblVal);
MODULECONFIG_VARIANT_KIND(uint64_t, VT_UI8, ullVal);
#undef MODULECONFIG_VARIANT_KIND

template <>
struct VariantKind<int8_t> {
    static constexpr VARTYPE kType = VT_I1;
    static void Store(VARIANT& v, int8_t value) { v.cVal = static_cast<CHAR>(value); }
    static int8_t Read(const VARIANT& v) { return static_cast<int8_t>(v.cVal); }
};

template <>
struct VariantKind<bool> {
    static constexpr VARTYPE kType = VT_BOOL;
    static void Store(VARIANT& v, bool value) { v.boolVal = value ? 1 : 0; }
    static bool Read(const VARIANT& v) { return v.boolVal != 0; }
};

// Enumerations travel as VT_I4.
template <typename E>
struct VariantKind<E, std::enable_if_t<std::is_enum_v<E>>> {
    static_assert(sizeof(E) == 4, "enumerations are 32-bit");
    static constexpr VARTYPE kType = VT_I4;
    static void Store(VARIANT& v, E value) { v.lVal = static_cast<LONG>(value); }
    static E Read(const VARIANT& v) { return static_cast<E>(static_cast<std::underlying_type_t<E>>(v.lVal)); }
};

template <typename T>
void ToVariant(VARIANT* variant, const T* value) {
    variant->vt = VariantKind<T>::kType;
    variant->llVal = 0;
    VariantKind<T>::Store(*variant, *value);
}

// True for a signed integer VARIANT holding a value below 0.
inline bool IsNegativeInteger(const VARIANT& variant) {
    switch (variant.vt) {
        case VT_I1: return variant.cVal < 0;
        case VT_I2: return variant.iVal < 0;
        case VT_I4: return variant.lVal < 0;
        case VT_INT: return variant.intVal < 0;
        case VT_I8: return variant.llVal < 0;
        default: return false;
    }
}

template <typename T>
HRESULT FromVariant(T* value, VARIANT* variant) {
    if (variant->vt == VariantKind<T>::kType) {
        *value = VariantKind<T>::Read(*variant);
        return S_OK;
    }
    if constexpr (std::is_unsigned_v<T> && !std::is_same_v<T, bool>) {
        if (IsNegativeInteger(*variant)) {
            return DISP_E_OVERFLOW;
        }
    }
    const HRESULT converted = VariantChangeType(variant, variant, 0, VariantKind<T>::kType);
    if (FAILED(converted)) {
        return converted;
    }
    *value = VariantKind<T>::Read(*variant);
    return S_FALSE;
}

// Text: the VARIANT borrows the pointer.
inline void ToVariant(VARIANT* variant, const BSTR* value) {
    variant->vt = VT_BSTR;
    variant->llVal = 0;
    variant->bstrVal = *value;
}

// Reads a borrowed pointer to the VARIANT's text (owned by the VARIANT).
inline HRESULT FromVariant(BSTR* value, VARIANT* variant) {
    if (variant->vt == VT_BSTR) {
        *value = variant->bstrVal;
        return S_OK;
    }
    const HRESULT converted = VariantChangeType(variant, variant, 0, VT_BSTR);
    if (FAILED(converted)) {
        return converted;
    }
    *value = variant->bstrVal;
    return S_FALSE;
}

}  // namespace ModuleConfig
