/*
 * Implements the life cycle of a VARIANT and conversion between its types. VariantChangeType
 * strips any by-reference layer, then Convert copies, formats text, queries an interface, or
 * reduces the source to a Number and fits that to the target type. The intermediate plain value
 * only borrows strings and interfaces, while the converted result owns its own. That result
 * replaces the target only after everything has succeeded, so a failed conversion leaves the
 * target as it was and source and target may be the same variable.
 */
#include "platform/linux/Variant.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// Lists the types that can stand alone in a VARIANT. VT_VARIANT is left out on purpose, as it is
// valid only by reference.
bool IsScalarType(VARTYPE type) {
    switch (type) {
        case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE:
        case VT_BSTR: case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN: case VT_DECIMAL: case VT_I1:
        case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT: case VT_RECORD:
            return true;
        default:
            return false;
    }
}

// Whether a value of this type may sit in a VARIANT at all (arrays are
// recognised but never owned here).
bool IsKnownType(VARTYPE type) {
    if ((type & VT_BYREF) != 0) {
        const VARTYPE base = type & ~VT_BYREF;
        // By reference, VT_EMPTY and VT_NULL are refused because they have no value to point at,
        // while VT_VARIANT becomes valid.
        return ((base & VT_ARRAY) != 0 && IsScalarType(base & ~VT_ARRAY)) ||
               (IsScalarType(base) && base != VT_EMPTY && base != VT_NULL) || base == VT_VARIANT;
    }
    return IsScalarType(type) || ((type & VT_ARRAY) != 0 && IsScalarType(type & ~VT_ARRAY));
}

// The by-reference value as a plain one (a BSTR or interface is borrowed,
// not copied). False for a by-reference type that cannot be read.
bool Dereference(const VARIANT& source, VARIANT& plain) {
    plain = {};
    const VARTYPE base = source.vt & ~VT_BYREF;
    // All the by-reference members share the union's storage, so this one test covers every
    // pointer read below.
    if (source.byref == nullptr) {
        return false;
    }
    plain.vt = base;
    switch (base) {
        case VT_I1: plain.cVal = *source.pcVal; return true;
        case VT_UI1: plain.bVal = *source.pbVal; return true;
        case VT_I2: plain.iVal = *source.piVal; return true;
        case VT_UI2: plain.uiVal = *source.puiVal; return true;
        case VT_I4: plain.lVal = *source.plVal; return true;
        case VT_UI4: plain.ulVal = *source.pulVal; return true;
        case VT_INT: plain.intVal = *source.pintVal; return true;
        case VT_UINT: plain.uintVal = *source.puintVal; return true;
        case VT_I8: plain.llVal = *source.pllVal; return true;
        case VT_UI8: plain.ullVal = *source.pullVal; return true;
        case VT_R4: plain.fltVal = *source.pfltVal; return true;
        case VT_R8: plain.dblVal = *source.pdblVal; return true;
        case VT_BOOL: plain.boolVal = *source.pboolVal; return true;
        case VT_ERROR: plain.scode = *source.pscode; return true;
        case VT_BSTR: plain.bstrVal = *source.pbstrVal; return true;
        case VT_UNKNOWN: plain.punkVal = *source.ppunkVal; return true;
        case VT_DISPATCH: plain.pdispVal = *source.ppdispVal; return true;
        case VT_VARIANT:
            // Follows only one level: a reference to a VARIANT that is itself a reference is
            // refused, which also rules out endless chains.
            if ((source.pvarVal->vt & VT_BYREF) != 0) return false;
            plain = *source.pvarVal;
            return true;
        default:
            return false;
    }
}

// A source value reduced to what numeric targets need.
struct Number {
    // Tells which field holds the value: s for Signed and Bool, u for Unsigned, d for Real. Two
    // integer fields are needed because no single 64-bit type spans both INT64_MIN and UINT64_MAX.
    enum class Kind { Signed, Unsigned, Real, Bool } kind = Kind::Signed;
    int64_t s = 0;
    uint64_t u = 0;
    double d = 0;
};

std::string TrimmedAscii(BSTR text, bool& ascii) {
    ascii = true;
    std::string out;
    const UINT length = SysStringLen(text);
    for (UINT i = 0; i < length; ++i) {
        const auto c = static_cast<uint16_t>(text[i]);
        // An embedded null is refused too, because strtod would stop there and take "12" for the
        // whole of a longer string.
        if (c >= 0x80 || c == 0) {
            ascii = false;
            return {};
        }
        out.push_back(static_cast<char>(c));
    }
    const size_t first = out.find_first_not_of(" \t");
    // Blank text, and a null BSTR, whose length is 0, end here with ascii still true; ParseText
    // then rejects the empty result.
    if (first == std::string::npos) return {};
    const size_t last = out.find_last_not_of(" \t");
    return out.substr(first, last - first + 1);
}

// Expects word in lower case, since only the letters of text are folded.
bool EqualsIgnoringCase(const std::string& text, const char* word) {
    size_t i = 0;
    for (; word[i] != 0; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    // The word has matched in full, so text must end here as well; otherwise "trueish" would pass
    // for "true".
    return i == text.size();
}

// Decimal text: an integer when it is one (exact across the 64-bit range),
// else a floating-point number; "True"/"False" for booleans.
HRESULT ParseText(BSTR text, Number& number) {
    bool ascii = false;
    const std::string trimmed = TrimmedAscii(text, ascii);
    if (!ascii || trimmed.empty()) {
        return DISP_E_TYPEMISMATCH;
    }
    if (EqualsIgnoringCase(trimmed, "true") || EqualsIgnoringCase(trimmed, "false")) {
        number.kind = Number::Kind::Bool;
        // True becomes -1, the value of VARIANT_TRUE, so text and real booleans convert alike from
        // here on.
        number.s = EqualsIgnoringCase(trimmed, "true") ? -1 : 0;
        return S_OK;
    }
    size_t pos = 0;
    const bool negative = trimmed[0] == '-';
    if (trimmed[0] == '-' || trimmed[0] == '+') pos = 1;
    // The position check keeps a lone sign from counting as an integer. It falls through to
    // strtod, which consumes nothing, and ends as a type mismatch.
    const bool allDigits = pos < trimmed.size() && trimmed.find_first_not_of("0123456789", pos) == std::string::npos;
    if (allDigits) {
        uint64_t magnitude = 0;
        for (size_t i = pos; i < trimmed.size(); ++i) {
            const auto digit = static_cast<uint64_t>(trimmed[i] - '0');
            // Tests before multiplying, so the magnitude cannot wrap. After 1844674407370955161 a
            // digit 5 still fits and gives the 64-bit maximum, while a 6 lowers the limit to
            // ...160 and overflows.
            if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) return DISP_E_OVERFLOW;
            magnitude = magnitude * 10 + digit;
        }
        if (!negative) {
            number.kind = Number::Kind::Unsigned;
            number.u = magnitude;
            return S_OK;
        }
        // The negative side reaches one further than the positive, so 2^63 itself is allowed and
        // becomes INT64_MIN.
        if (magnitude > (uint64_t{1} << 63)) return DISP_E_OVERFLOW;
        number.kind = Number::Kind::Signed;
        // Negates in unsigned arithmetic, where wrapping is defined; negating a signed 2^63 would
        // not be possible.
        number.s = static_cast<int64_t>(0 - magnitude);
        return S_OK;
    }
    char* end = nullptr;
    const double value = std::strtod(trimmed.c_str(), &end);
    // The whole text must have been consumed, so "1.5x" is a mismatch and not 1.5.
    if (end != trimmed.c_str() + trimmed.size() || std::isnan(value)) {
        return DISP_E_TYPEMISMATCH;
    }
    // Reached by numbers too large for a double, such as "1e999", and by a literal "inf".
    if (std::isinf(value)) {
        return DISP_E_OVERFLOW;
    }
    number.kind = Number::Kind::Real;
    number.d = value;
    return S_OK;
}

// Loads any numeric source, or text, into a Number without loss. Types with no case here, such as
// VT_DATE, VT_CY and VT_DECIMAL, are mismatches.
HRESULT ReadNumber(const VARIANT& source, Number& number) {
    using Kind = Number::Kind;
    switch (source.vt) {
        case VT_EMPTY: number = {Kind::Signed, 0, 0, 0}; return S_OK;
        // The cast forces a signed reading, because plain char is unsigned on some Linux targets
        // and -1 would arrive as 255.
        case VT_I1: number = {Kind::Signed, static_cast<signed char>(source.cVal), 0, 0}; return S_OK;
        case VT_I2: number = {Kind::Signed, source.iVal, 0, 0}; return S_OK;
        case VT_I4: number = {Kind::Signed, source.lVal, 0, 0}; return S_OK;
        case VT_INT: number = {Kind::Signed, source.intVal, 0, 0}; return S_OK;
        case VT_I8: number = {Kind::Signed, source.llVal, 0, 0}; return S_OK;
        case VT_UI1: number = {Kind::Unsigned, 0, source.bVal, 0}; return S_OK;
        case VT_UI2: number = {Kind::Unsigned, 0, source.uiVal, 0}; return S_OK;
        case VT_UI4: number = {Kind::Unsigned, 0, source.ulVal, 0}; return S_OK;
        case VT_UINT: number = {Kind::Unsigned, 0, source.uintVal, 0}; return S_OK;
        case VT_UI8: number = {Kind::Unsigned, 0, source.ullVal, 0}; return S_OK;
        case VT_BOOL: number = {Kind::Bool, source.boolVal, 0, 0}; return S_OK;
        case VT_R4: number = {Kind::Real, 0, 0, source.fltVal}; return S_OK;
        case VT_R8: number = {Kind::Real, 0, 0, source.dblVal}; return S_OK;
        case VT_BSTR: return ParseText(source.bstrVal, number);
        default: return DISP_E_TYPEMISMATCH;
    }
}

struct Range {
    int64_t min;
    // Unsigned so that it can hold UINT64_MAX; min is signed so that it can hold INT64_MIN.
    uint64_t max;
    unsigned bits;
    bool isSigned;
};

bool IntegerRange(VARTYPE type, Range& range) {
    switch (type) {
        case VT_I1: range = {INT8_MIN, INT8_MAX, 8, true}; return true;
        case VT_I2: range = {INT16_MIN, INT16_MAX, 16, true}; return true;
        case VT_I4: case VT_INT: range = {INT32_MIN, INT32_MAX, 32, true}; return true;
        case VT_I8: range = {INT64_MIN, INT64_MAX, 64, true}; return true;
        case VT_UI1: range = {0, UINT8_MAX, 8, false}; return true;
        case VT_UI2: range = {0, UINT16_MAX, 16, false}; return true;
        case VT_UI4: case VT_UINT: range = {0, UINT32_MAX, 32, false}; return true;
        case VT_UI8: range = {0, UINT64_MAX, 64, false}; return true;
        default: return false;
    }
}

// The number as an integer of the range: its two's-complement bits, or
// DISP_E_OVERFLOW. Booleans keep their bits (VARIANT_TRUE is all ones).
HRESULT ToInteger(const Number& number, const Range& range, uint64_t& bits) {
    // Shifting a 64-bit value by 64 is undefined, hence the separate full-width case. For 8 bits
    // the mask is 0xFF.
    const uint64_t mask = range.bits == 64 ? ~uint64_t{0} : (uint64_t{1} << range.bits) - 1;
    switch (number.kind) {
        case Number::Kind::Bool:
            // No range check here: true is -1, so VT_UI1 receives 255 and VT_I4 receives -1,
            // whereas an ordinary -1 is an overflow for VT_UI1.
            bits = static_cast<uint64_t>(number.s) & mask;
            return S_OK;
        case Number::Kind::Signed:
            // The test for a positive value comes before the cast, since a negative number turned
            // unsigned would look far too large.
            if (number.s < range.min || (number.s > 0 && static_cast<uint64_t>(number.s) > range.max)) {
                return DISP_E_OVERFLOW;
            }
            bits = static_cast<uint64_t>(number.s) & mask;
            return S_OK;
        case Number::Kind::Unsigned:
            if (number.u > range.max) return DISP_E_OVERFLOW;
            bits = number.u & mask;
            return S_OK;
        case Number::Kind::Real: {
            // So 2.5 gives 2 and 3.5 gives 4. The range check works on the rounded value: 255.4
            // fits VT_UI1, but 255.5 becomes 256 and overflows.
            const double rounded = std::nearbyint(number.d);  // half to even, as OLE rounds
            constexpr double kTwo63 = 9223372036854775808.0;
            if (std::isnan(rounded) || rounded < static_cast<double>(range.min) ||
                rounded >= (range.max == UINT64_MAX ? 2 * kTwo63 : static_cast<double>(range.max) + 1)) {
                return DISP_E_OVERFLOW;
            }
            if (rounded < 0) {
                // Goes through int64_t, because casting a negative double straight to an unsigned
                // type is undefined.
                bits = static_cast<uint64_t>(static_cast<int64_t>(rounded)) & mask;
            } else {
                bits = static_cast<uint64_t>(rounded) & mask;
            }
            return S_OK;
        }
    }
    return DISP_E_TYPEMISMATCH;
}

// Expects bits that ToInteger has already checked and masked. The narrowing casts restore the
// sign: 0xFF stored as VT_I1 reads back as -1.
void StoreInteger(VARIANT& target, VARTYPE type, uint64_t bits) {
    target.vt = type;
    switch (type) {
        case VT_I1: target.cVal = static_cast<CHAR>(static_cast<int8_t>(bits)); break;
        case VT_I2: target.iVal = static_cast<SHORT>(bits); break;
        case VT_I4: target.lVal = static_cast<LONG>(bits); break;
        case VT_INT: target.intVal = static_cast<INT>(bits); break;
        case VT_I8: target.llVal = static_cast<LONGLONG>(bits); break;
        case VT_UI1: target.bVal = static_cast<BYTE>(bits); break;
        case VT_UI2: target.uiVal = static_cast<USHORT>(bits); break;
        case VT_UI4: target.ulVal = static_cast<ULONG>(bits); break;
        case VT_UINT: target.uintVal = static_cast<UINT>(bits); break;
        case VT_UI8: target.ullVal = bits; break;
        default: break;
    }
}

double AsDouble(const Number& number) {
    switch (number.kind) {
        // A true boolean comes out as -1.0, in line with the integer targets. Integers beyond 2^53
        // may be rounded to the nearest double.
        case Number::Kind::Signed: case Number::Kind::Bool: return static_cast<double>(number.s);
        case Number::Kind::Unsigned: return static_cast<double>(number.u);
        case Number::Kind::Real: return number.d;
    }
    return 0;
}

// Widens each char to one UTF-16 unit, which is right only for ASCII; the caller passes just
// printf output and fixed words.
BSTR AllocAscii(const char* text) {
    std::u16string wide;
    for (; *text != 0; ++text) wide.push_back(static_cast<char16_t>(*text));
    return SysAllocStringLen(wide.c_str(), static_cast<UINT>(wide.size()));
}

HRESULT ToText(const VARIANT& source, USHORT flags, VARIANT& target) {
    // Ample for every branch: a 64-bit integer needs at most 20 characters, and the floating
    // formats stay well below 64.
    char buffer[64] = {};
    switch (source.vt) {
        // An empty variant becomes a string of length zero, not a null BSTR.
        case VT_EMPTY: buffer[0] = 0; break;
        case VT_BOOL:
            if ((flags & VARIANT_ALPHABOOL) != 0) {
                std::snprintf(buffer, sizeof buffer, "%s", source.boolVal != 0 ? "True" : "False");
            } else {
                std::snprintf(buffer, sizeof buffer, "%d", source.boolVal != 0 ? -1 : 0);
            }
            break;
        // Seven digits are what a float reliably holds. Widened to double, 0.1f would otherwise
        // print as 0.100000001490116.
        case VT_R4: std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(source.fltVal)); break;
        case VT_R8: std::snprintf(buffer, sizeof buffer, "%.15g", source.dblVal); break;
        default: {
            Number number;
            // Reals and booleans have their own cases above, so only integer kinds get past this
            // test and s or u is the right field to print.
            if (source.vt == VT_BSTR || FAILED(ReadNumber(source, number))) {
                return DISP_E_TYPEMISMATCH;
            }
            if (number.kind == Number::Kind::Unsigned) {
                std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(number.u));
            } else {
                std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(number.s));
            }
        }
    }
    target.vt = VT_BSTR;
    target.bstrVal = AllocAscii(buffer);
    return target.bstrVal != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Hands back a counted reference in target. A null interface is a valid value and converts to a
// null of the requested type.
HRESULT ToInterface(const VARIANT& source, VARTYPE type, VARIANT& target) {
    if (source.vt != VT_UNKNOWN && source.vt != VT_DISPATCH) {
        return DISP_E_TYPEMISMATCH;
    }
    IUnknown* object = source.punkVal;
    target.vt = type;
    target.punkVal = nullptr;
    if (object == nullptr) {
        return S_OK;
    }
    if (type == VT_UNKNOWN) {
        // The source pointer is only borrowed, so the result needs its own reference. The
        // VT_DISPATCH path has no AddRef because QueryInterface already adds one.
        object->AddRef();
        target.punkVal = object;
        return S_OK;
    }
    void* dispatch = nullptr;
    if (FAILED(object->QueryInterface(IID_IDispatch, &dispatch))) {
        // Undoes the type set above, so that a failed query does not leave target claiming to hold
        // an interface.
        target.vt = VT_EMPTY;
        return DISP_E_TYPEMISMATCH;
    }
    target.pdispVal = static_cast<IDispatch*>(dispatch);
    return S_OK;
}

// Expects target to be empty and source to be free of references. The order of the tests matters:
// identical types are settled first, so the later branches see only real changes of type.
HRESULT Convert(const VARIANT& source, USHORT flags, VARTYPE type, VARIANT& target) {
    if (type == source.vt) {
        // Also serves types that have no numeric reading, such as VT_DATE. It gives target its own
        // string or reference in place of the borrowed one.
        VARIANT copy = source;  // VariantCopy does not change its source
        return VariantCopy(&target, &copy);
    }
    if (type == VT_EMPTY) {
        target.vt = VT_EMPTY;
        return S_OK;
    }
    if (type == VT_NULL) {
        // A VT_NULL source was handled by the identical-type branch, so VT_EMPTY is the only
        // source left that may become null.
        if (source.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
        target.vt = VT_NULL;
        return S_OK;
    }
    if (type == VT_BSTR) {
        return ToText(source, flags, target);
    }
    if (type == VT_UNKNOWN || type == VT_DISPATCH) {
        return ToInterface(source, type, target);
    }
    Number number;
    Range range{};
    const bool integer = IntegerRange(type, range);
    // Stops targets such as VT_CY, VT_DATE and VT_ERROR, which can be produced only from their own
    // type.
    if (!integer && type != VT_BOOL && type != VT_R4 && type != VT_R8) {
        return DISP_E_TYPEMISMATCH;
    }
    const HRESULT read = ReadNumber(source, number);
    if (FAILED(read)) {
        return read;
    }
    if (integer) {
        uint64_t bits = 0;
        const HRESULT fit = ToInteger(number, range, bits);
        if (FAILED(fit)) return fit;
        StoreInteger(target, type, bits);
        return S_OK;
    }
    if (type == VT_BOOL) {
        // Tests the value unrounded, so 0.3 is true here although it would become 0 as an integer.
        const bool truth = number.kind == Number::Kind::Real ? number.d != 0
                           : number.kind == Number::Kind::Unsigned ? number.u != 0
                                                                    : number.s != 0;
        target.vt = VT_BOOL;
        target.boolVal = truth ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    const double value = AsDouble(number);
    if (type == VT_R4) {
        // Only finite values are checked: 1e39 overflows, while infinity and NaN have float
        // counterparts and pass through.
        if (std::isfinite(value) && std::fabs(value) > FLT_MAX) return DISP_E_OVERFLOW;
        target.vt = VT_R4;
        target.fltVal = static_cast<FLOAT>(value);
        return S_OK;
    }
    target.vt = VT_R8;
    target.dblVal = value;
    return S_OK;
}

}  // namespace

// Sets the type without looking at the old contents, which suits uninitialised memory. On a live
// variant it would leak the string or interface; VariantClear is for those.
void VariantInit(VARIANTARG* value) {
    if (value != nullptr) {
        value->vt = VT_EMPTY;
    }
}

// Frees what the variant owns and leaves it empty, so a second call does no harm. An error returns
// before anything has been changed.
HRESULT VariantClear(VARIANTARG* value) {
    if (value == nullptr) {
        return E_INVALIDARG;
    }
    if (!IsKnownType(value->vt)) {
        return DISP_E_BADVARTYPE;
    }
    if ((value->vt & (VT_BYREF | VT_ARRAY)) == VT_ARRAY) {
        return DISP_E_BADVARTYPE;  // no array is ever built here, so none is freed
    }
    // Switches on the complete type, flags included. VT_BYREF | VT_BSTR therefore matches no case,
    // and the string, which belongs to someone else, is not freed.
    switch (value->vt) {
        case VT_BSTR:
            SysFreeString(value->bstrVal);
            break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            if (value->punkVal != nullptr) value->punkVal->Release();
            break;
        default:
            break;
    }
    value->vt = VT_EMPTY;
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* target, VARIANTARG* source) {
    if (target == nullptr || source == nullptr) {
        return E_INVALIDARG;
    }
    // Without this, clearing the target would destroy the source before it could be copied.
    if (target == source) {
        return S_OK;
    }
    // Checks the source before the target is cleared, so a bad source costs the target nothing.
    if (!IsKnownType(source->vt) || (source->vt & (VT_BYREF | VT_ARRAY)) == VT_ARRAY) {
        return DISP_E_BADVARTYPE;
    }
    const HRESULT cleared = VariantClear(target);
    if (FAILED(cleared)) {
        return cleared;
    }
    // Enough by itself for plain values and for references, which go on pointing at the same
    // outside storage. Strings and interfaces still share their pointer here and are fixed up
    // below.
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal != nullptr) {
        // Copies by byte length, which keeps embedded nulls and an odd last byte that a copy by
        // characters would lose.
        copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(source->bstrVal),
                                             SysStringByteLen(source->bstrVal));
        if (copy.bstrVal == nullptr) {
            // The target has been cleared by now, so after this failure it is empty and does not
            // hold its former value.
            return E_OUTOFMEMORY;
        }
    } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal != nullptr) {
        source->punkVal->AddRef();
    }
    *target = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* target, VARIANTARG* source, USHORT flags, VARTYPE type) {
    if (target == nullptr || source == nullptr) {
        return E_INVALIDARG;
    }
    // The requested type must be a scalar: arrays, references and VT_VARIANT are refused as
    // targets.
    if (!IsKnownType(source->vt) || (type != VT_EMPTY && !IsScalarType(type))) {
        return DISP_E_BADVARTYPE;
    }
    VARIANT plain{};
    if ((source->vt & VT_BYREF) != 0) {
        if (!Dereference(*source, plain)) return DISP_E_TYPEMISMATCH;
    } else if ((source->vt & VT_ARRAY) != 0) {
        return DISP_E_TYPEMISMATCH;
    } else {
        // A shallow copy that owns nothing, so plain must never be passed to VariantClear; that
        // would free the source's string or interface.
        plain = *source;
    }
    // Null converts only to null, whereas an empty variant counts as 0 or as an empty string. This
    // also catches a null reached through a reference.
    if (plain.vt == VT_NULL && type != VT_NULL) {
        return DISP_E_TYPEMISMATCH;
    }
    VARIANT result{};
    const HRESULT converted = Convert(plain, flags, type, result);
    if (FAILED(converted)) {
        return converted;
    }
    // Comes after the conversion because target may be source: for "12" changed to VT_I4 in place,
    // the string has to be read before it is freed.
    const HRESULT cleared = VariantClear(target);
    if (FAILED(cleared)) {
        // The result may own a new string or reference that nobody else will release once the
        // target has refused it.
        VariantClear(&result);
        return cleared;
    }
    *target = result;
    return S_OK;
}
