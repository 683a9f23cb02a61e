/*
 * Checks single parameters: conversion and validation in SetValue, lists of valid values, value
 * checks, flags, reference counts and size bounds. The table-driven suite runs SetValue on a new
 * configuration per case and compares the result with the pending and committed values. The
 * ParamTest fixture keeps one configuration and collects the references it hands out, releasing
 * them before the configuration goes. Interface parameters have no example in the demultiplexer,
 * so UnknownOwner supplies one, and Probe makes its reference count visible.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "config/CParamImpl.h"
#include "config/CParamStr.h"
#include "config/CParamUnk.h"
#include "config/ScopedVariant.h"
#include "platform/com/CUnknown.h"
#include "tests/config/ConfigTestSupport.h"

namespace {

using namespace ConfigTest;
using ModuleConfig::ScopedVariant;
namespace Id = DMX::ParamId;

// One SetValue case: parameter x VARIANT x valid values x commit, with the
// result and the pending and committed values afterwards.
struct SetValueCase {
    const char* label;
    // Points at one of the namespace-level identifiers, which outlive the table.
    const GUID* id;
    // A maker and not a VARIANT, because a text value owns a BSTR: each run makes its own and
    // clears it.
    std::function<VARIANT()> make;
    // Drops the parameter's list first, so that the conversion to the stored type is tested
    // without the list check before it.
    bool removeValidValues;
    BOOL commit;
    HRESULT result;
    // Expected values afterwards, in Render's notation. When the value is refused, both must equal
    // the default.
    const char* pending;
    const char* committed;
};

class ParamSetValueTest : public ::testing::TestWithParam<SetValueCase> {};

TEST_P(ParamSetValueTest, ResultPendingAndCommitted) {
    const SetValueCase& c = GetParam();
    TestDemuxer config;
    // A count of zero removes the list; the arrays may then be null.
    if (c.removeValidValues) {
        ASSERT_EQ(config.SetValidValues(c.id, 0, nullptr, nullptr), S_OK);
    }
    IParamConfig* param = Param(config, *c.id);
    ASSERT_NE(param, nullptr);
    VARIANT value = c.make();
    // Rendered before the call, since a conversion in place would otherwise go unnoticed.
    const std::string before = Render(value);
    EXPECT_EQ(param->SetValue(&value, c.commit), c.result);
    // The caller's VARIANT is the caller's: never converted in place.
    EXPECT_EQ(Render(value), before);
    // Cleared before the values are read back, so the parameter must hold its own copy of a text.
    VariantClear(&value);
    EXPECT_EQ(ParamValue(config, *c.id, false), c.pending);
    EXPECT_EQ(ParamValue(config, *c.id, true), c.committed);
    param->Release();
}

// VARIANT_TRUE is -1, yet the table expects bool:1: a parameter stores true and answers 1.
const VARIANT_BOOL kTrue = VARIANT_TRUE;

// S_OK means the value arrived at the store in the stored type, S_FALSE that it was converted
// there. The list check comes first and converts to the list's type. EnumInList: VT_I4 2 becomes
// VT_UI4 to match, then VT_I4 again, so S_FALSE; without a list VT_I4 3 is S_OK. BoolFromI4 is the
// reverse: the list already makes it VT_BOOL. Text that cannot convert is E_INVALIDARG with a list
// and DISP_E_TYPEMISMATCH without. 2.5 becomes 2 because halves round to even.
INSTANTIATE_TEST_SUITE_P(
    Table, ParamSetValueTest,
    ::testing::Values(
        // bool with "On"/"Off"
        SetValueCase{"BoolTruePending", &Id::SubpictureSupport, [] { return MakeBool(kTrue); }, false, FALSE, S_OK,
                     "bool:1", "bool:0"},
        SetValueCase{"BoolTrueCommitted", &Id::SubpictureSupport, [] { return MakeBool(kTrue); }, false, TRUE, S_OK,
                     "bool:1", "bool:1"},
        SetValueCase{"BoolFromI4ConvertedByTheListTest", &Id::SubpictureSupport, [] { return MakeI4(5); }, false,
                     FALSE, S_OK, "bool:1", "bool:0"},
        SetValueCase{"BoolFromI4WithoutList", &Id::SubpictureSupport, [] { return MakeI4(5); }, true, FALSE, S_FALSE,
                     "bool:1", "bool:0"},
        SetValueCase{"BoolZeroCommitted", &Id::DisableIDRSearch, [] { return MakeI4(0); }, false, TRUE, S_OK,
                     "bool:0", "bool:0"},
        SetValueCase{"BoolFromText", &Id::SubpictureSupport, [] { return MakeText(WSTR("abc")); }, false, FALSE,
                     E_INVALIDARG, "bool:0", "bool:0"},
        SetValueCase{"BoolFromTextWithoutList", &Id::SubpictureSupport, [] { return MakeText(WSTR("abc")); }, true,
                     FALSE, DISP_E_TYPEMISMATCH, "bool:0", "bool:0"},
        // enumeration: the list holds VT_UI4 entries, the value is VT_I4
        SetValueCase{"EnumInList", &Id::InitMode, [] { return MakeI4(2); }, false, FALSE, S_FALSE, "i4:2", "i4:0"},
        SetValueCase{"EnumOutsideList", &Id::InitMode, [] { return MakeI4(3); }, false, FALSE, E_INVALIDARG, "i4:0",
                     "i4:0"},
        SetValueCase{"EnumOutsideListWithoutList", &Id::InitMode, [] { return MakeI4(3); }, true, FALSE, S_OK,
                     "i4:3", "i4:0"},
        SetValueCase{"EnumFromUI4Committed", &Id::IndexingMode, [] { return MakeUI4(1); }, false, TRUE, S_FALSE,
                     "i4:1", "i4:1"},
        SetValueCase{"EnumFromText", &Id::InitMode, [] { return MakeText(WSTR("1")); }, false, FALSE, S_FALSE, "i4:1",
                     "i4:0"},
        SetValueCase{"EnumNegative", &Id::InitMode, [] { return MakeI4(-1); }, false, FALSE, E_INVALIDARG, "i4:0",
                     "i4:0"},
        // 32-bit unsigned without a list
        SetValueCase{"U32Pending", &Id::InitDataLength, [] { return MakeUI4(1234); }, false, FALSE, S_OK, "ui4:1234",
                     "ui4:4194304"},
        // Refused on Windows too, whose VariantChangeType would keep the bits
        // of VT_I4 -1 as VT_UI4 4294967295 (see VariantTest).
        SetValueCase{"U32Negative", &Id::InitDataLength, [] { return MakeI4(-1); }, false, FALSE, DISP_E_OVERFLOW,
                     "ui4:4194304", "ui4:4194304"},
        SetValueCase{"U32NegativeCommitted", &Id::InitDataLength, [] { return MakeI4(INT32_MIN); }, false, TRUE,
                     DISP_E_OVERFLOW, "ui4:4194304", "ui4:4194304"},
        SetValueCase{"U32NegativeI8", &Id::InitDataLength, [] { return MakeI8(-1); }, false, TRUE, DISP_E_OVERFLOW,
                     "ui4:4194304", "ui4:4194304"},
        SetValueCase{"U32TooLarge", &Id::InitDataLength, [] { return MakeI8(LONGLONG{1} << 32); }, false, TRUE,
                     DISP_E_OVERFLOW, "ui4:4194304", "ui4:4194304"},
        SetValueCase{"U32FromTextCommitted", &Id::InitDataLength, [] { return MakeText(WSTR("77")); }, false, TRUE,
                     S_FALSE, "ui4:77", "ui4:77"},
        SetValueCase{"U32FromEmptyText", &Id::InitDataLength, [] { return MakeText(WSTR("")); }, false, FALSE,
                     DISP_E_TYPEMISMATCH, "ui4:4194304", "ui4:4194304"},
        // 64-bit signed without a list
        SetValueCase{"I64Committed", &Id::PTSJumpThreshold, [] { return MakeI8(5); }, false, TRUE, S_OK, "i8:5",
                     "i8:5"},
        SetValueCase{"I64FromText", &Id::ExternalDuration, [] { return MakeText(WSTR("-42")); }, false, FALSE,
                     S_FALSE, "i8:-42", "i8:9223372036854775807"},
        SetValueCase{"I64FromDoubleRounds", &Id::PTSJumpThreshold, [] { return MakeR8(2.5); }, false, FALSE, S_FALSE,
                     "i8:2", "i8:15000000"},
        // read-only: committed value both ways
        SetValueCase{"ReadOnlyEnumEvenInList", &Id::StreamType, [] { return MakeI4(1); }, false, FALSE,
                     E_ACCESSDENIED, "i4:0", "i4:0"},
        SetValueCase{"ReadOnlyI64", &Id::BaseTime, [] { return MakeI8(1); }, false, TRUE, E_ACCESSDENIED,
                     "i8:9223372036854775807", "i8:9223372036854775807"},
        // text
        SetValueCase{"TextPending", &Id::IndexToLoad, [] { return MakeText(WSTR("a.inx")); }, false, FALSE, S_OK,
                     "bstr:a.inx", "bstr:"},
        SetValueCase{"TextCommitted", &Id::IndexToSave, [] { return MakeText(WSTR("b.inx")); }, false, TRUE, S_OK,
                     "bstr:b.inx", "bstr:b.inx"},
        SetValueCase{"TextRefusesI4", &Id::IndexToLoad, [] { return MakeI4(4); }, false, FALSE, E_FAIL, "bstr:",
                     "bstr:"},
        SetValueCase{"TextEmptyIgnored", &Id::IndexToLoad, [] { return MakeText(WSTR("")); }, false, TRUE, S_OK,
                     "bstr:", "bstr:"},
        SetValueCase{"TextNullIgnored", &Id::IndexToLoad, [] { return MakeText(nullptr); }, false, FALSE, S_OK,
                     "bstr:", "bstr:"}),
    [](const ::testing::TestParamInfo<SetValueCase>& info) { return std::string(info.param.label); });

class ParamTest : public ::testing::Test {
protected:
    // Each call takes one more reference and keeps it for TearDown, so tests need no Release of
    // their own, but a test that counts references must count these.
    IParamConfig* Get(const GUID& id) {
        IParamConfig* param = Param(config_, id);
        held_.push_back(param);
        return param;
    }
    // Runs before the fixture's members are destroyed. The parameters die with config_, so
    // releasing later would touch freed objects.
    void TearDown() override {
        for (IParamConfig* param : held_) param->Release();
    }
    TestDemuxer config_;
    std::vector<IParamConfig*> held_;
};

TEST_F(ParamTest, NullValueIsRefused) {
    EXPECT_EQ(Get(Id::SubpictureSupport)->SetValue(nullptr, TRUE), E_POINTER);
    EXPECT_EQ(Get(Id::IndexToLoad)->SetValue(nullptr, TRUE), E_POINTER);
    EXPECT_EQ(Get(Id::InitMode)->GetValue(nullptr, TRUE), E_POINTER);
}

TEST_F(ParamTest, BoolWithoutListAnswersOneForTrue) {
    ASSERT_EQ(config_.SetValidValues(&Id::SubpictureSupport, 0, nullptr, nullptr), S_OK);
    VARIANT five = MakeI4(5);
    // S_FALSE reports the conversion of 5 to a boolean, which no list check has done beforehand.
    EXPECT_EQ(Get(Id::SubpictureSupport)->SetValue(&five, TRUE), S_FALSE);
    ScopedVariant value;
    ASSERT_EQ(config_.GetValue(&Id::SubpictureSupport, value.get()), S_OK);
    EXPECT_EQ((*value).vt, VT_BOOL);
    EXPECT_EQ((*value).boolVal, 1);  // 1, not VARIANT_TRUE
    EXPECT_TRUE(config_.GetConfig()->subpictureSupport);
}

TEST_F(ParamTest, EnumValidValues) {
    IParamConfig* mode = Get(Id::InitMode);
    // Starts at a value no list can have, to show that the call writes it.
    LONG count = -1;
    EXPECT_EQ(mode->EnumValidValues(&count, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(mode->EnumValidValues(nullptr, nullptr, nullptr), E_POINTER);

    VARIANT values[5];
    BSTR names[5] = {};
    // A marker that is not in the list, so entries left alone can be recognised.
    for (VARIANT& v : values) v = MakeI4(-7);
    count = 5;
    ASSERT_EQ(mode->EnumValidValues(&count, values, names), S_OK);
    // The capacity does not come back as the number of entries filled; a caller learns that from a
    // first call with null arrays.
    EXPECT_EQ(count, 5);  // not changed
    const char* expected[] = {"ui4:0", "ui4:1", "ui4:2"};
    const char* expectedNames[] = {"Normal", "Simple", "Simplest"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Render(values[i]), expected[i]);
        EXPECT_EQ(Utf8(names[i]), expectedNames[i]);
        SysFreeString(names[i]);
    }
    EXPECT_EQ(Render(values[3]), "i4:-7");  // beyond the entries: untouched
    EXPECT_EQ(names[3], nullptr);

    // With arrays given, a capacity of zero is S_OK, unlike EnumParams, which answers S_FALSE for
    // it.
    count = 0;
    EXPECT_EQ(mode->EnumValidValues(&count, values, names), S_OK);

    // InitDataLength has no list: the call fails and still sets the count to 0.
    count = 9;
    EXPECT_EQ(Get(Id::InitDataLength)->EnumValidValues(&count, values, names), E_UNEXPECTED);
    EXPECT_EQ(count, 0);
}

TEST_F(ParamTest, BooleanListIsOnThenOff) {
    VARIANT values[2];
    BSTR names[2] = {};
    LONG count = 2;
    ASSERT_EQ(Get(Id::DisableNavigation)->EnumValidValues(&count, values, names), S_OK);
    // True is listed as 1, the same form the parameter answers, not as VARIANT_TRUE.
    EXPECT_EQ(Render(values[0]), "bool:1");
    EXPECT_EQ(Utf8(names[0]), "On");
    EXPECT_EQ(Render(values[1]), "bool:0");
    EXPECT_EQ(Utf8(names[1]), "Off");
    for (BSTR name : names) SysFreeString(name);
}

TEST_F(ParamTest, FindValidValuePrefersTheLaterOfEqualEntries) {
    // The value 1 stands at positions 0 and 2 under different names, and the search must return
    // the name at position 2.
    VARIANT values[3] = {MakeUI4(1), MakeUI4(2), MakeUI4(1)};
    const WCHAR* names[3] = {WSTR("first"), WSTR("two"), WSTR("later")};
    ASSERT_EQ(config_.SetValidValues(&Id::InitMode, 3, values, names), S_OK);
    VARIANT one = MakeI4(1);
    BSTR name = nullptr;
    ASSERT_EQ(Get(Id::InitMode)->FindValidValue(&one, &name), S_OK);
    EXPECT_EQ(Utf8(name), "later");
    SysFreeString(name);
    VARIANT nine = MakeI4(9);
    // A value missing from the list and a parameter without a list give the same code, so the
    // caller cannot tell them apart.
    EXPECT_EQ(Get(Id::InitMode)->FindValidValue(&nine, &name), E_UNEXPECTED);
    EXPECT_EQ(Get(Id::InitDataLength)->FindValidValue(&nine, &name), E_UNEXPECTED);
}

TEST_F(ParamTest, FindValidValueByNameIsExact) {
    IParamConfig* mode = Get(Id::IndexingMode);
    // This name is also the beginning of the entry "Auto load, create if need, store", whose value
    // is 3. Matching by prefix could return that one; the exact match returns 2.
    BSTR wanted = SysAllocString(WSTR("Auto load, create if need"));
    ScopedVariant value;
    ASSERT_EQ(mode->FindValidValueByName(wanted, value.get()), S_OK);
    EXPECT_EQ(Render(*value), "ui4:2");
    SysFreeString(wanted);
    BSTR otherCase = SysAllocString(WSTR("auto load"));
    EXPECT_EQ(mode->FindValidValueByName(otherCase, value.get()), E_UNEXPECTED);
    SysFreeString(otherCase);
    // A null BSTR counts as empty text, and no entry has an empty name.
    EXPECT_EQ(mode->FindValidValueByName(nullptr, value.get()), E_UNEXPECTED);  // the empty name
    EXPECT_EQ(Get(Id::PTSJumpThreshold)->FindValidValueByName(nullptr, value.get()), E_UNEXPECTED);
}

TEST_F(ParamTest, StreamTypeTwentyTwoHasNoName) {
    // The filter's setter does not consult the list, which ends at 21, so a stream type can be in
    // force without having a name.
    config_.SetStreamType(ZM_COMMON::ST_AVS);
    ScopedVariant value;
    ASSERT_EQ(config_.GetValue(&Id::StreamType, value.get()), S_OK);
    EXPECT_EQ(Render(*value), "i4:22");
    BSTR name = nullptr;
    EXPECT_EQ(Get(Id::StreamType)->FindValidValue(value.get(), &name), E_UNEXPECTED);
    VARIANT three = MakeI4(3);
    ASSERT_EQ(Get(Id::StreamType)->FindValidValue(&three, &name), S_OK);
    EXPECT_EQ(Utf8(name), "TRANSPORT");
    SysFreeString(name);
}

TEST_F(ParamTest, RemovingTheListAcceptsAnyValue) {
    ASSERT_EQ(config_.SetValidValues(&Id::InitMode, 0, nullptr, nullptr), S_OK);
    LONG count = 5;
    EXPECT_EQ(Get(Id::InitMode)->EnumValidValues(&count, nullptr, nullptr), E_UNEXPECTED);
    EXPECT_EQ(count, 0);
    // 7 was outside the list of 0 to 2. With the list gone it is accepted, and VT_I4 is the stored
    // type, hence S_OK.
    VARIANT seven = MakeI4(7);
    EXPECT_EQ(Get(Id::InitMode)->SetValue(&seven, FALSE), S_OK);
}

TEST_F(ParamTest, SetValidValuesChecksItsArguments) {
    // Null arrays are allowed just with a count of zero, which removes the list.
    EXPECT_EQ(config_.SetValidValues(&Id::InitMode, 2, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(config_.SetValidValues(nullptr, 0, nullptr, nullptr), E_POINTER);
    const GUID unknown = {1, 2, 3, {4}};
    EXPECT_EQ(config_.SetValidValues(&unknown, 0, nullptr, nullptr), E_UNEXPECTED);
}

TEST_F(ParamTest, TextValidValuesTakeOnlyText) {
    // A value that is not text carries no string pointer: it is left out.
    VARIANT values[3] = {MakeText(WSTR("a.inx")), MakeI4(0x1234), MakeText(WSTR("b.inx"))};
    // "bad" is dropped together with its value, so the remaining names still belong to their
    // texts.
    const WCHAR* names[3] = {WSTR("A"), WSTR("bad"), WSTR("B")};
    ASSERT_EQ(config_.SetValidValues(&Id::IndexToLoad, 3, values, names), S_OK);
    LONG count = 0;
    EXPECT_EQ(Get(Id::IndexToLoad)->EnumValidValues(&count, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(count, 2);
    VARIANT other = MakeText(WSTR("c.inx"));
    EXPECT_EQ(Get(Id::IndexToLoad)->SetValue(&other, FALSE), E_INVALIDARG);
    // A separate string with the same characters as the listed one: texts are compared by content,
    // not by pointer.
    VARIANT listed = MakeText(WSTR("b.inx"));
    EXPECT_EQ(Get(Id::IndexToLoad)->SetValue(&listed, FALSE), S_OK);
    // values[1] holds a number and owns nothing, so it is left out.
    for (VARIANT* v : {&values[0], &values[2], &other, &listed}) VariantClear(v);
}

// Limits VT_I8 values to at most 100 and lets other types through, so 99 passes and 101 is
// refused.
class RangeCheck : public ModuleConfig::IValueCheck {
public:
    bool Accepts(const VARIANT& value) override { return value.vt == VT_I8 ? value.llVal <= 100 : true; }
    // The order is minimum, maximum, step, which is why the test finds 100 in b.
    void Describe(VARIANT* minimum, VARIANT* maximum, VARIANT* step) override {
        *minimum = MakeI8(0);
        *maximum = MakeI8(100);
        *step = MakeI8(1);
    }
};

TEST_F(ParamTest, ValueCheck) {
    VARIANT a, b, c;
    // A numeric parameter without a check answers E_UNEXPECTED, a text parameter E_NOTIMPL because
    // it does not offer the query.
    EXPECT_EQ(Get(Id::PTSJumpThreshold)->QueryValueCheck(&a, &b, &c), E_UNEXPECTED);
    EXPECT_EQ(Get(Id::IndexToLoad)->QueryValueCheck(&a, &b, &c), E_NOTIMPL);
    // The parameter takes ownership of the check through the unique_ptr.
    config_.FindParam(&Id::PTSJumpThreshold)->SetValueCheck(std::make_unique<RangeCheck>());
    ASSERT_EQ(Get(Id::PTSJumpThreshold)->QueryValueCheck(&a, &b, &c), S_OK);
    EXPECT_EQ(Render(b), "i8:100");
    VARIANT big = MakeI8(101);
    EXPECT_EQ(Get(Id::PTSJumpThreshold)->SetValue(&big, FALSE), E_INVALIDARG);
    VARIANT fine = MakeI8(99);
    EXPECT_EQ(Get(Id::PTSJumpThreshold)->SetValue(&fine, FALSE), S_OK);
}

TEST_F(ParamTest, GetInfoFillsEverythingAndAnswersNotImplemented) {
    ScopedVariant value;
    BSTR valueName = nullptr;
    BSTR name = nullptr;
    // 7 is neither TRUE nor FALSE, so an output that was not written would show.
    BOOL readOnly = 7;
    BOOL visible = 7;
    // The outputs are filled although the code is a failure, so the caller still has to free both
    // names.
    EXPECT_EQ(Get(Id::StreamType)->GetInfo(value.get(), &valueName, &name, &readOnly, &visible), E_NOTIMPL);
    EXPECT_EQ(Render(*value), "ui4:0");  // converted in place by the valid-value search
    EXPECT_EQ(Utf8(valueName), "UNKNOWN");
    EXPECT_EQ(Utf8(name), "Stream type");
    EXPECT_EQ(readOnly, TRUE);
    EXPECT_EQ(visible, TRUE);
    SysFreeString(valueName);
    SysFreeString(name);

    BSTR untouched = nullptr;
    // Each output may be null, and is then skipped.
    EXPECT_EQ(Get(Id::IndexToLoad)->GetInfo(nullptr, &untouched, nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(untouched, nullptr);
}

TEST_F(ParamTest, FlagsNameAndIdentity) {
    IParamConfig* param = Get(Id::AlwaysPTSNavigation);
    // Preset to a value that is neither flag, to show that IsVisible writes it.
    BOOL flag = 7;
    ASSERT_EQ(param->IsVisible(&flag), S_OK);
    EXPECT_EQ(flag, FALSE);
    ASSERT_EQ(param->IsReadOnly(&flag), S_OK);
    EXPECT_EQ(flag, FALSE);
    GUID id{};
    ASSERT_EQ(param->GetGUID(&id), S_OK);
    EXPECT_TRUE(id == Id::AlwaysPTSNavigation);
    BSTR name = nullptr;
    ASSERT_EQ(param->GetName(&name), S_OK);
    EXPECT_EQ(Utf8(name), "Always PTS navigation");
    SysFreeString(name);
    EXPECT_EQ(param->GetName(nullptr), E_POINTER);
    EXPECT_EQ(param->IsVisible(nullptr), E_POINTER);
    EXPECT_EQ(param->GetGUID(nullptr), E_POINTER);
}

TEST_F(ParamTest, SetVisibleFlagMarksAndNotifiesOnce) {
    RecordingSink sink;
    config_.AddNotifySink(&sink);
    ModuleConfig::CBaseParam* param = config_.FindParam(&Id::AlwaysPTSNavigation);
    EXPECT_FALSE(param->IsChanged());
    // Takes effect without a commit: the sinks hear of it during the call, and the parameter gets
    // the same mark as a changed value.
    ASSERT_EQ(param->SetVisibleFlag(TRUE), S_OK);
    EXPECT_TRUE(param->IsChanged());
    EXPECT_TRUE(param->Visible());
    ASSERT_EQ(sink.calls.size(), 1u);
    ASSERT_EQ(sink.calls[0].size(), 1u);
    // The notice carries a special identifier in place of the parameter's own, so a sink learns
    // that some visibility changed but not whose.
    EXPECT_TRUE(sink.calls[0][0] == GUID_ParamVisibilityChanged);
}

TEST_F(ParamTest, QueryInterfaceAnswersOnlyUnknown) {
    // Fetched once and reused, since a second Get would add a reference and upset the counts
    // below.
    IParamConfig* param = Get(Id::InitMode);
    // Starts non-null, to show that a refusal writes null.
    void* object = reinterpret_cast<void*>(param);
    EXPECT_EQ(param->QueryInterface(IID_IModuleConfig, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(param->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(param->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    IUnknown* again = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&again)), S_OK);
    // COM requires one IUnknown pointer per object, because callers compare it to tell whether two
    // interfaces belong together.
    EXPECT_EQ(unknown, again);
    // One count behind both: the configuration's reference, the test's, and these two.
    EXPECT_EQ(param->AddRef(), 5u);
    EXPECT_EQ(param->Release(), 4u);
    again->Release();
    unknown->Release();
}

TEST_F(ParamTest, SizeBounds) {
    EXPECT_EQ(config_.FindParam(&Id::PTSJumpThreshold)->GetSizeMax(), 44u);
    EXPECT_EQ(config_.FindParam(&Id::IndexToLoad)->GetSizeMax(), 49u);
    VARIANT path = MakeText(WSTR("abc"));
    ASSERT_EQ(Get(Id::IndexToLoad)->SetValue(&path, TRUE), S_OK);
    VariantClear(&path);
    // The bound follows the text: empty gives 44 + 2 * 1 + 3 = 49 and "abc" gives 44 + 2 * 4 + 3 =
    // 55. It has to be asked for again after a path changes.
    EXPECT_EQ(config_.FindParam(&Id::IndexToLoad)->GetSizeMax(), 44u + 2 * 4 + 3);
}

TEST_F(ParamTest, FailingHookKeepsTheMark) {
    config_.applyResult = E_FAIL;
    VARIANT value = MakeI8(7);
    EXPECT_EQ(Get(Id::PTSJumpThreshold)->SetValue(&value, TRUE), S_OK);  // the conversion's result
    // The parameter writes the record itself before the hook answers, so a failing hook does not
    // undo the value.
    EXPECT_EQ(config_.GetConfig()->ptsJumpThreshold, 7);
    VARIANT path = MakeText(WSTR("x.inx"));
    EXPECT_EQ(Get(Id::IndexToLoad)->SetValue(&path, TRUE), E_FAIL);  // the hook's
    VariantClear(&path);
    EXPECT_EQ(Utf8(config_.GetConfig()->indexToLoad), "x.inx");
    EXPECT_TRUE(config_.FindParam(&Id::IndexToLoad)->IsChanged() == false);  // it was never marked
    // A pending 8 sets the mark; committing 7 with the hook still failing must not remove it.
    // After a hook that succeeds it would be gone.
    VARIANT pending = MakeI8(8);
    Get(Id::PTSJumpThreshold)->SetValue(&pending, FALSE);
    Get(Id::PTSJumpThreshold)->SetValue(&value, TRUE);
    EXPECT_TRUE(config_.FindParam(&Id::PTSJumpThreshold)->IsChanged());
}

// An owner with an interface parameter (the demultiplexer has none).
struct UnknownRecord {
    // The bound field is a raw pointer; the parameter holds the reference behind it and releases
    // it when it is destroyed.
    IUnknown* object = nullptr;
};

class UnknownOwner : public ModuleConfig::CModuleConfigImpl<UnknownRecord> {
public:
    // The base class gets the address of record_ before that member is constructed. The parameter
    // is added in the body, when record_.object is already null, so its initialiser cannot
    // overwrite anything the parameter stored.
    UnknownOwner() : CModuleConfigImpl(&GUID_NULL, 1, &record_) {
        AddParam(new ModuleConfig::CParamUnk(this, &kId, false, &record_.object, WSTR("Object"), true));
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT CheckVersion() override { return S_OK; }
    HRESULT ApplyChanges(int, const GUID*, VARIANT*) override { return S_OK; }

    // Static, so the address given to the parameter stays valid beyond any one owner.
    static constexpr GUID kId = {0x1111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
    UnknownRecord record_;
};

// Makes the protected reference count readable, so the test can follow who holds the object.
class Probe : public CUnknown, public IUnknown {
public:
    Probe() : CUnknown("Probe", nullptr) {}
    DECLARE_IUNKNOWN
    ULONG Count() const { return RefCount(); }
};

TEST(ParamUnknownTest, HoldsOneReference) {
    auto* probe = new Probe();
    // A new object starts with a count of 0, so this makes the test's own reference the first.
    probe->AddRef();
    {
        UnknownOwner owner;
        IParamConfig* param = Param(owner, UnknownOwner::kId);
        ScopedVariant value;
        // The field is still null, and an absent object is reported as a failure, not as a null
        // VT_UNKNOWN.
        EXPECT_EQ(param->GetValue(value.get(), TRUE), E_FAIL);
        VARIANT wrong = MakeI4(1);
        EXPECT_EQ(param->SetValue(&wrong, FALSE), E_FAIL);

        // Starts as a plain number to have an initialised VARIANT, then gets the interface type by
        // hand. No reference is added for it, so it must not be passed to VariantClear.
        VARIANT object = MakeI4(0);
        object.vt = VT_UNKNOWN;
        object.punkVal = static_cast<IUnknown*>(probe);
        ASSERT_EQ(param->SetValue(&object, FALSE), S_OK);  // taken at once, commit or not
        // The stored pointer is the one QueryInterface gives for IUnknown, not the Probe pointer
        // that was passed in.
        EXPECT_EQ(owner.record_.object, probe->NonDelegatingUnknown());  // its identity
        EXPECT_EQ(probe->Count(), 2u);
        ASSERT_EQ(param->GetValue(value.get(), FALSE), S_OK);
        // The VARIANT handed out carries its own reference, which VariantClear gives back.
        EXPECT_EQ(probe->Count(), 3u);
        VariantClear(value.get());
        LONG count = 0;
        EXPECT_EQ(param->EnumValidValues(&count, nullptr, nullptr), E_NOTIMPL);
        EXPECT_EQ(owner.SetValidValues(&UnknownOwner::kId, 0, nullptr, nullptr), E_NOTIMPL);
        // Given back while owner is alive, as the parameter is destroyed with it at the end of
        // this block.
        param->Release();
    }
    EXPECT_EQ(probe->Count(), 1u);  // the parameter released its reference
    // Drops the last reference, which destroys the probe.
    probe->Release();
}

}  // namespace
