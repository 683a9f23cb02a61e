/*
 * Exercises VARIANT conversion, copying and clearing through VariantChangeType, VariantCopy and
 * VariantClear. Small builders make a source value, and table-driven loops convert it into a
 * freshly initialised output, then compare the result code, the type tag and the payload member
 * that belongs to that tag. Text and interface payloads own a resource, so the tests that use them
 * also follow who has to clear the value or release the reference.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/Platform.h"
#include "platform/com/CUnknown.h"

namespace {

// Zeroing the eight-byte llVal also clears the narrower union members that share its storage. The
// result can be used as it is for tags without a payload, such as VT_EMPTY and VT_NULL.
VARIANT Make(VARTYPE type) {
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    v.llVal = 0;
    return v;
}
VARIANT I4(LONG value) { VARIANT v = Make(VT_I4); v.lVal = value; return v; }
VARIANT UI4(ULONG value) { VARIANT v = Make(VT_UI4); v.ulVal = value; return v; }
VARIANT I8(LONGLONG value) { VARIANT v = Make(VT_I8); v.llVal = value; return v; }
VARIANT Bool(VARIANT_BOOL value) { VARIANT v = Make(VT_BOOL); v.boolVal = value; return v; }
VARIANT R8(double value) { VARIANT v = Make(VT_R8); v.dblVal = value; return v; }
// SysAllocString allocates the text, so the caller owns it and must end its life with VariantClear
// or by converting the value in place.
VARIANT Text(const WCHAR* text) { VARIANT v = Make(VT_BSTR); v.bstrVal = SysAllocString(text); return v; }

// Exposes the reference count. A new object starts at zero, so a test calls AddRef once to own it,
// and the matching last Release destroys it.
class Probe : public CUnknown, public IUnknown {
public:
    Probe() : CUnknown("Probe", nullptr) {}
    DECLARE_IUNKNOWN
    ULONG Count() const { return RefCount(); }
};

TEST(VariantTest, IntegerConversionsCheckRange) {
    struct Case {
        VARIANT from;
        VARTYPE to;
        HRESULT result;
        LONGLONG expected;  // read back as the target's signed or unsigned value
    };
    Case cases[] = {
        {I4(5), VT_UI4, S_OK, 5},
#ifndef _WIN32
        // Windows' own conversion keeps the bits between VT_I4 and VT_UI4
        // (Wine's does, under test), so these two overflow only in ours.
        {I4(-1), VT_UI4, DISP_E_OVERFLOW, 0},
        {UI4(0xFFFFFFFFu), VT_I4, DISP_E_OVERFLOW, 0},
#endif
        {I4(-1), VT_I8, S_OK, -1},
        {I4(300), VT_UI1, DISP_E_OVERFLOW, 0},
        {I4(-129), VT_I1, DISP_E_OVERFLOW, 0},
        {I4(-128), VT_I1, S_OK, -128},
        {I4(40000), VT_I2, DISP_E_OVERFLOW, 0},
        {I4(65535), VT_UI2, S_OK, 65535},
        {UI4(0xFFFFFFFFu), VT_I8, S_OK, 0xFFFFFFFFll},
        {I8(0x100000000ll), VT_UI4, DISP_E_OVERFLOW, 0},
        {I8(0xFFFFFFFFll), VT_UI4, S_OK, 0xFFFFFFFFll},
        {I8(std::numeric_limits<LONGLONG>::min()), VT_I4, DISP_E_OVERFLOW, 0},
        {R8(2.5), VT_I4, S_OK, 2},   // half to even
        {R8(3.5), VT_I4, S_OK, 4},
        {R8(-0.5), VT_UI4, S_OK, 0},
        {R8(4294967296.0), VT_UI4, DISP_E_OVERFLOW, 0},
        {Bool(VARIANT_TRUE), VT_I4, S_OK, -1},
        {Bool(VARIANT_FALSE), VT_UI4, S_OK, 0},
        {Make(VT_EMPTY), VT_I4, S_OK, 0},
    };
    for (Case& c : cases) {
        VARIANT out;
        VariantInit(&out);
        EXPECT_EQ(VariantChangeType(&out, &c.from, 0, c.to), c.result) << c.from.vt << "->" << c.to;
        if (c.result == S_OK) {
            EXPECT_EQ(out.vt, c.to);
            LONGLONG value = 0;
            // The member read must match the target, because its signedness decides how the bits
            // widen: 0xFFFFFFFF is 4294967295 through ulVal but -1 through lVal. The cast on cVal
            // makes the byte 0x80 read as -128 even where plain char is unsigned. A new row that
            // succeeds with another target type needs its own case here, or value stays 0.
            switch (c.to) {
                case VT_I1: value = static_cast<signed char>(out.cVal); break;
                case VT_I2: value = out.iVal; break;
                case VT_UI2: value = out.uiVal; break;
                case VT_I4: value = out.lVal; break;
                case VT_UI4: value = out.ulVal; break;
                case VT_I8: value = out.llVal; break;
                default: break;
            }
            EXPECT_EQ(value, c.expected) << c.from.vt << "->" << c.to;
        } else {
            // A refused conversion must leave the output as VariantInit made it.
            EXPECT_EQ(out.vt, VT_EMPTY);
        }
    }
}

// A nonzero number becomes VARIANT_TRUE, which is -1 and not 1. The test is made on the unrounded
// value: 0.25 is true, although rounding it to an integer first would give 0.
TEST(VariantTest, BooleanConversions) {
    struct Case {
        VARIANT from;
        VARIANT_BOOL expected;
    };
    Case cases[] = {{I4(5), VARIANT_TRUE}, {I4(0), VARIANT_FALSE}, {UI4(1), VARIANT_TRUE},
                          {R8(0.25), VARIANT_TRUE}, {Bool(1), 1}};  // the same type is copied unchanged
    for (Case& c : cases) {
        VARIANT out;
        VariantInit(&out);
        ASSERT_EQ(VariantChangeType(&out, &c.from, 0, VT_BOOL), S_OK);
        EXPECT_EQ(out.vt, VT_BOOL);
        EXPECT_EQ(out.boolVal, c.expected);
    }
}

TEST(VariantTest, DecimalTextBothWays) {
    struct ToText {
        VARIANT from;
        const WCHAR* text;
    };
    ToText toText[] = {{I4(-42), WSTR("-42")},
                             {UI4(4294967295u), WSTR("4294967295")},
                             {I8(std::numeric_limits<LONGLONG>::max()), WSTR("9223372036854775807")},
                             {Bool(VARIANT_TRUE), WSTR("-1")},
                             {R8(1.5), WSTR("1.5")}};
    for (ToText& c : toText) {
        VARIANT out;
        VariantInit(&out);
        ASSERT_EQ(VariantChangeType(&out, &c.from, 0, VT_BSTR), S_OK);
        ASSERT_EQ(out.vt, VT_BSTR);
        // Wrapping both sides in WString compares the characters; the bare pointers would differ.
        EXPECT_EQ(Platform::WString(out.bstrVal), Platform::WString(c.text));
        VariantClear(&out);
    }

    struct FromText {
        const WCHAR* text;
        VARTYPE to;
        HRESULT result;
        LONGLONG expected;
    };
    // Surrounding spaces are accepted, but trailing letters and empty text are a type mismatch. A
    // well-formed number outside the target's range is an overflow instead, so "-1" to VT_UI4
    // fails and does not wrap to 4294967295. "2.5" gives 2, the same half-to-even result as the R8
    // source above.
    const FromText fromText[] = {
        {WSTR("123"), VT_I4, S_OK, 123},
        {WSTR(" -7 "), VT_I4, S_OK, -7},
        {WSTR("4294967295"), VT_UI4, S_OK, 4294967295ll},
        {WSTR("4294967296"), VT_UI4, DISP_E_OVERFLOW, 0},
        {WSTR("-1"), VT_UI4, DISP_E_OVERFLOW, 0},
        {WSTR("9223372036854775807"), VT_I8, S_OK, std::numeric_limits<LONGLONG>::max()},
        {WSTR("99999999999999999999"), VT_I8, DISP_E_OVERFLOW, 0},
        {WSTR("2.5"), VT_I4, S_OK, 2},
        {WSTR("abc"), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {WSTR(""), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {WSTR("12abc"), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {WSTR("true"), VT_BOOL, S_OK, VARIANT_TRUE},
        {WSTR("False"), VT_BOOL, S_OK, VARIANT_FALSE},
        {WSTR("0"), VT_BOOL, S_OK, VARIANT_FALSE},
    };
    for (const FromText& c : fromText) {
        VARIANT in = Text(c.text);
        VARIANT out;
        VariantInit(&out);
        EXPECT_EQ(VariantChangeType(&out, &in, 0, c.to), c.result) << Platform::Utf8FromWide(c.text);
        if (c.result == S_OK) {
            // The last operand is a LONGLONG, so the whole expression has that type and ulVal
            // widens without turning negative.
            const LONGLONG value = c.to == VT_I4 ? out.lVal : c.to == VT_UI4 ? out.ulVal : c.to == VT_BOOL ? out.boolVal
                                                                                                       : out.llVal;
            EXPECT_EQ(value, c.expected) << Platform::Utf8FromWide(c.text);
        }
        // The input owns its text on success and on failure alike. The output needs no clearing,
        // since its targets here are numbers and a boolean.
        VariantClear(&in);
    }
}

TEST(VariantTest, InPlaceConversionReplacesTheText) {
    VARIANT v = Text(WSTR("17"));
    // Source and destination are the same object, so the text has to be parsed before it is freed
    // and overwritten. Afterwards v holds a plain number and owns nothing.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_UI4), S_OK);
    EXPECT_EQ(v.vt, VT_UI4);
    EXPECT_EQ(v.ulVal, 17u);
    // A failed conversion leaves the value as it was.
    VARIANT t = Text(WSTR("x"));
    EXPECT_EQ(VariantChangeType(&t, &t, 0, VT_UI4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(t.vt, VT_BSTR);
    VariantClear(&t);
}

TEST(VariantTest, ByReferenceSourceIsRead) {
    LONG value = 9;
    // With VT_BYREF the variant holds a pointer, so the 9 is fetched through plVal, and the LONG
    // must outlive the conversion.
    VARIANT ref = Make(VT_I4 | VT_BYREF);
    ref.plVal = &value;
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Platform::WString(out.bstrVal), Platform::WString(WSTR("9")));
    VariantClear(&out);
}

TEST(VariantTest, CopyAndClearOwnTextAndReferences) {
    auto* probe = new Probe();
    probe->AddRef();
    VARIANT object = Make(VT_UNKNOWN);
    object.punkVal = static_cast<IUnknown*>(probe);
    // This second reference belongs to the variant, while the first stays with the test.
    // VariantCopy adds a third, the two clears take the count from 3 back to 1, and the final
    // Release drops the test's own.
    probe->AddRef();
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &object), S_OK);
    EXPECT_EQ(probe->Count(), 3u);
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(VariantClear(&object), S_OK);
    EXPECT_EQ(object.vt, VT_EMPTY);
    EXPECT_EQ(probe->Count(), 1u);
    probe->Release();

    VARIANT text = Text(WSTR("abc"));
    VARIANT textCopy;
    VariantInit(&textCopy);
    ASSERT_EQ(VariantCopy(&textCopy, &text), S_OK);
    // Copying text allocates a new string, so both variants have to be cleared separately.
    EXPECT_NE(textCopy.bstrVal, text.bstrVal);
    EXPECT_EQ(Platform::WString(textCopy.bstrVal), Platform::WString(WSTR("abc")));
    VariantClear(&text);
    VariantClear(&textCopy);
}

TEST(VariantTest, InterfacesAndNullDoNotBecomeNumbers) {
    auto* probe = new Probe();
    probe->AddRef();
    VARIANT object = Make(VT_UNKNOWN);
    // Here the variant borrows the test's reference and is never cleared. The count of 1 at the
    // end shows that the failed conversions kept no reference.
    object.punkVal = static_cast<IUnknown*>(probe);
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &object, VARIANT_NOVALUEPROP, VT_BSTR), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&out, &object, 0, VT_I4), DISP_E_TYPEMISMATCH);
    VARIANT null = Make(VT_NULL);
    EXPECT_EQ(VariantChangeType(&out, &null, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(probe->Count(), 1u);
    probe->Release();
}

TEST(VariantTest, UnknownTypeIsRefused) {
    VARIANT bad = Make(0x0FFF);
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &bad, 0, VT_I4), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
}

}  // namespace
