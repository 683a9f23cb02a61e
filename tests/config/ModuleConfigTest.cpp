/*
 * Exercises a whole configuration through its public calls: setting, committing, declining,
 * resetting, enumerating and notifying. The fixture gives each test a new TestDemuxer, whose apply
 * hook records the identifiers it receives. A value set here is first pending; CommitChanges
 * passes the changed identifiers to the hook, which copies the values into the record, and then
 * the sinks are told. If the hook fails, the change marks stay, so a later commit offers the same
 * parameters again.
 */
#include <gtest/gtest.h>

#include "config/ScopedVariant.h"
#include "tests/config/ConfigTestSupport.h"

namespace {

using namespace ConfigTest;
using ModuleConfig::ScopedVariant;
namespace Id = DMX::ParamId;

class ModuleConfigTest : public ::testing::Test {
protected:
    // Takes ownership of the VARIANT and clears it, so a test can pass MakeText directly without
    // leaking its string.
    HRESULT Set(const GUID& id, VARIANT value) {
        const HRESULT hr = config_.SetValue(&id, &value);
        VariantClear(&value);
        return hr;
    }
    // GetValue answers the committed value, so a pending one does not show here; ParamValue with
    // false reads that. "failed" cannot be confused with a rendered value.
    std::string Committed(const GUID& id) {
        ScopedVariant value;
        const HRESULT hr = config_.GetValue(&id, value.get());
        return SUCCEEDED(hr) ? Render(*value) : "failed";
    }
    TestDemuxer config_;
};

TEST_F(ModuleConfigTest, SetIsPendingUntilCommitted) {
    ASSERT_EQ(Set(Id::PTSJumpThreshold, MakeI8(42)), S_OK);
    // The default is still in force: 42 is pending until the commit.
    EXPECT_EQ(Committed(Id::PTSJumpThreshold), "i8:15000000");
    EXPECT_EQ(ParamValue(config_, Id::PTSJumpThreshold, false), "i8:42");
    ASSERT_EQ(config_.CommitChanges(nullptr), S_OK);
    EXPECT_EQ(Committed(Id::PTSJumpThreshold), "i8:42");
    EXPECT_EQ(config_.GetConfig()->ptsJumpThreshold, 42);
    ASSERT_EQ(config_.applied.size(), 1u);
    EXPECT_EQ(config_.applied[0], std::vector<GUID>{Id::PTSJumpThreshold});
    EXPECT_FALSE(config_.FindParam(&Id::PTSJumpThreshold)->IsChanged());
}

TEST_F(ModuleConfigTest, DeclineReturnsToTheCommittedValue) {
    // S_FALSE is a success. The list check turns the VT_I4 into the list's VT_UI4, and converting
    // it back for storage is what gets reported.
    ASSERT_EQ(Set(Id::InitMode, MakeI4(2)), S_FALSE);
    ASSERT_EQ(config_.DeclineChanges(), S_OK);
    EXPECT_EQ(ParamValue(config_, Id::InitMode, false), "i4:0");
    // Declining also runs the apply hook, with the pending value first put back to the committed
    // one.
    ASSERT_EQ(config_.applied.size(), 1u);
    EXPECT_EQ(config_.applied[0], std::vector<GUID>{Id::InitMode});
    EXPECT_FALSE(config_.FindParam(&Id::InitMode)->IsChanged());
    EXPECT_EQ(config_.GetConfig()->initMode, INIT_MODE_NORMAL);
}

TEST_F(ModuleConfigTest, DeclinedPathNeverTakesEffect) {
    // The committed path is empty; declining must empty the pending one too,
    // or the apply hook would take the declined path.
    ASSERT_EQ(Set(Id::IndexToLoad, MakeText(WSTR("declined.inx"))), S_OK);
    ASSERT_EQ(config_.DeclineChanges(), S_OK);
    EXPECT_EQ(ParamValue(config_, Id::IndexToLoad, false), "bstr:");
    EXPECT_EQ(Utf8(config_.GetConfig()->indexToLoad), "");
    // A later commit must not bring the declined path back.
    ASSERT_EQ(config_.CommitChanges(nullptr), S_OK);
    EXPECT_EQ(Utf8(config_.GetConfig()->indexToLoad), "");
}

TEST_F(ModuleConfigTest, NothingToDeclineIsOk) {
    EXPECT_EQ(config_.DeclineChanges(), S_OK);
    EXPECT_TRUE(config_.applied.empty());
}

TEST_F(ModuleConfigTest, CommitWithNothingChangedNotifiesTheReadOnlyParameters) {
    RecordingSink sink;
    config_.AddNotifySink(&sink);
    EXPECT_EQ(config_.CommitChanges(nullptr), S_OK);
    EXPECT_TRUE(config_.applied.empty());
    ASSERT_EQ(sink.calls.size(), 1u);
    // These two are read-only and written by the filter without a change mark, so a commit reports
    // them whether they changed or not.
    EXPECT_EQ(sink.calls[0], (std::vector<GUID>{Id::StreamType, Id::BaseTime}));
}

TEST_F(ModuleConfigTest, CommitNotifiesChangedThenReadOnlyInListOrder) {
    RecordingSink sink;
    config_.AddNotifySink(&sink);
    // Set in the reverse of table order, to show that the hook and the sinks get table order
    // instead.
    ASSERT_EQ(Set(Id::SupportTSWithoutPSI, MakeBool(VARIANT_FALSE)), S_OK);
    ASSERT_EQ(Set(Id::SubpictureSupport, MakeBool(VARIANT_TRUE)), S_OK);
    VARIANT details = MakeText(WSTR("details"));
    EXPECT_EQ(config_.CommitChanges(&details), S_OK);
    EXPECT_EQ(details.vt, VT_EMPTY);  // cleared on success
    ASSERT_EQ(config_.applied.size(), 1u);
    EXPECT_EQ(config_.applied[0], (std::vector<GUID>{Id::SubpictureSupport, Id::SupportTSWithoutPSI}));
    ASSERT_EQ(sink.calls.size(), 1u);
    // Changed and read-only parameters are merged into one list by table position, not placed in
    // two groups. The hook's list above leaves out the read-only ones.
    EXPECT_EQ(sink.calls[0],
              (std::vector<GUID>{Id::StreamType, Id::SubpictureSupport, Id::BaseTime, Id::SupportTSWithoutPSI}));
    EXPECT_TRUE(config_.GetConfig()->subpictureSupport);
    EXPECT_FALSE(config_.GetConfig()->supportTSWithoutPSI);
}

TEST_F(ModuleConfigTest, FailedCommitKeepsMarksAndDetailsButStillNotifies) {
    RecordingSink sink;
    config_.AddNotifySink(&sink);
    ASSERT_EQ(Set(Id::DisableNavigation, MakeBool(VARIANT_TRUE)), S_OK);
    config_.applyResult = E_ACCESSDENIED;
    VARIANT details = MakeI4(9);
    EXPECT_EQ(config_.CommitChanges(&details), E_ACCESSDENIED);
    // The details are cleared on success alone; after a failure they remain the caller's to read
    // and clear.
    EXPECT_EQ(Render(details), "i4:9");
    EXPECT_TRUE(config_.FindParam(&Id::DisableNavigation)->IsChanged());
    EXPECT_EQ(sink.calls.size(), 1u);
    // The next commit offers the same parameter again.
    config_.applyResult = S_OK;
    EXPECT_EQ(config_.CommitChanges(nullptr), S_OK);
    ASSERT_EQ(config_.applied.size(), 2u);
    EXPECT_EQ(config_.applied[1], std::vector<GUID>{Id::DisableNavigation});
    EXPECT_TRUE(config_.GetConfig()->disableNavigation);
}

TEST_F(ModuleConfigTest, ResetAppliesEveryDefaultAtOnce) {
    ASSERT_EQ(Set(Id::InitDataLength, MakeUI4(1)), S_OK);
    ASSERT_EQ(Set(Id::IndexToSave, MakeText(WSTR("kept.inx"))), S_OK);
    ASSERT_EQ(config_.CommitChanges(nullptr), S_OK);
    ASSERT_EQ(Utf8(config_.GetConfig()->indexToSave), "kept.inx");
    // Forgets the commit above, so the reset's single call can be counted.
    config_.applied.clear();

    EXPECT_EQ(config_.ResetToDefaults(), S_OK);
    EXPECT_EQ(config_.GetConfig()->initDataLength, 0x400000u);
    EXPECT_EQ(Utf8(config_.GetConfig()->indexToSave), "");  // an empty default resets too
    ASSERT_EQ(config_.applied.size(), 1u);
    // Seventeen parameters less the read-only StreamType and BaseTime.
    EXPECT_EQ(config_.applied[0].size(), 15u);  // every writable parameter, the excluded ones included
    for (size_t i = 0; i < config_.ParamCount(); ++i) EXPECT_FALSE(config_.ParamAt(i)->IsChanged());
}

TEST_F(ModuleConfigTest, ExceptionsInTheHookBecomeFailures) {
    ASSERT_EQ(Set(Id::DisableNavigation, MakeBool(VARIANT_TRUE)), S_OK);
    config_.throwInApply = true;
    // An exception must not cross the interface, so each entry point that runs the hook turns it
    // into E_FAIL.
    EXPECT_EQ(config_.CommitChanges(nullptr), E_FAIL);
    EXPECT_EQ(config_.DeclineChanges(), E_FAIL);
    EXPECT_EQ(config_.ResetToDefaults(), E_FAIL);
    // The mark survives three failed attempts, so the change can still be committed.
    EXPECT_TRUE(config_.FindParam(&Id::DisableNavigation)->IsChanged());
}

TEST_F(ModuleConfigTest, EnumParams) {
    LONG count = 0;
    GUID ids[17];
    // Too small a count gives S_FALSE and the needed number, even when an array is passed.
    EXPECT_EQ(config_.EnumParams(&count, ids), S_FALSE);
    EXPECT_EQ(count, 17);
    count = 3;
    EXPECT_EQ(config_.EnumParams(&count, nullptr), S_FALSE);
    EXPECT_EQ(count, 17);
    EXPECT_EQ(config_.EnumParams(nullptr, ids), E_POINTER);
    count = 17;
    ASSERT_EQ(config_.EnumParams(&count, ids), S_OK);
    EXPECT_EQ(std::vector<GUID>(ids, ids + 17), DemuxerParamIds());
}

TEST_F(ModuleConfigTest, UnknownIdentifiers) {
    const GUID unknown = {0xDEADBEEF, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    VARIANT value = MakeI4(1);
    // The codes differ by call: an unknown identifier is E_UNEXPECTED for SetValue, E_INVALIDARG
    // for GetValue and S_FALSE for IsSupported.
    EXPECT_EQ(config_.SetValue(&unknown, &value), E_UNEXPECTED);
    EXPECT_EQ(config_.SetValue(nullptr, &value), E_POINTER);
    EXPECT_EQ(config_.SetValue(&unknown, nullptr), E_POINTER);
    // Starts with a value, to show that a failed GetValue empties type and payload.
    VARIANT out = MakeI8(77);
    EXPECT_EQ(config_.GetValue(&unknown, &out), E_INVALIDARG);
    EXPECT_EQ(out.vt, VT_EMPTY);
    EXPECT_EQ(out.llVal, 0);
    // A non-null pointer that is not a parameter: it shows that failure writes null, and is not
    // followed.
    IParamConfig* param = reinterpret_cast<IParamConfig*>(&config_);
    EXPECT_EQ(config_.GetParamConfig(&unknown, &param), E_INVALIDARG);
    EXPECT_EQ(param, nullptr);
    EXPECT_EQ(config_.GetParamConfig(nullptr, &param), E_INVALIDARG);
    EXPECT_EQ(config_.GetParamConfig(&Id::InitMode, nullptr), E_POINTER);
    EXPECT_EQ(config_.IsSupported(&unknown), S_FALSE);
    EXPECT_EQ(config_.IsSupported(&Id::InitMode), S_OK);
    EXPECT_EQ(config_.IsSupported(nullptr), E_POINTER);
}

TEST_F(ModuleConfigTest, DirtyMarkAndClass) {
    // Both answers are success codes, so callers must compare with S_OK; SUCCEEDED would be true
    // either way.
    EXPECT_EQ(config_.IsDirty(), S_FALSE);
    config_.SetDirty(TRUE);
    EXPECT_EQ(config_.IsDirty(), S_OK);
    CLSID clsid{};
    ASSERT_EQ(config_.GetClassID(&clsid), S_OK);
    EXPECT_TRUE(clsid == DMX::CLSID_MpegDemultiplexer);
    EXPECT_EQ(config_.GetClassID(nullptr), E_POINTER);
}

TEST_F(ModuleConfigTest, SinksRegisteredTwiceHearTwiceAndLeaveTogether) {
    RecordingSink sink;
    config_.AddNotifySink(&sink);
    config_.AddNotifySink(&sink);
    // A null sink is ignored: the commit makes two calls, one for each registration of sink.
    config_.AddNotifySink(nullptr);
    config_.CommitChanges(nullptr);
    EXPECT_EQ(sink.calls.size(), 2u);
    // One removal drops both registrations, and removing an absent sink is still S_OK.
    EXPECT_EQ(config_.RemoveNotifySink(&sink), S_OK);
    config_.CommitChanges(nullptr);
    EXPECT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(config_.RemoveNotifySink(&sink), S_OK);
}

}  // namespace
