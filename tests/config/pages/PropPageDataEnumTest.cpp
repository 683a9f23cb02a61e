/*
 * Checks the list row that ties a configuration parameter to a variable of the caller: the row
 * works on that variable through a pointer, so SetValue shows up in it at once and GetValue reads
 * it back. The value text comes from looking the number up among the valid values of the
 * parameter, which a test demuxer supplies. Enumeration and bool variables are covered, then the
 * reference the row holds on its parameter.
 */
#include "config/pages/PropPageDataEnum.h"

#include <gtest/gtest.h>

#include "tests/config/ConfigTestSupport.h"
#include "tests/config/pages/PageTestSupport.h"

namespace {

namespace Id = DMX::ParamId;
using ConfigTest::TestDemuxer;
using ConfigTest::Utf8;

struct TextCase {
    uint32_t value;
    const char* text;
};

class StreamTypeTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(StreamTypeTextTest, NamesTheValueAmongTheValidValues) {
    TestDemuxer filter;
    IParamConfig* param = ConfigTest::Param(filter, Id::StreamType);
    ZM_COMMON::_tStreamType field = static_cast<ZM_COMMON::_tStreamType>(GetParam().value);
    PropPageDataEnum<ZM_COMMON::_tStreamType> row(param, &field);
    param->Release();
    EXPECT_EQ(Utf8(row.GetValueText()), GetParam().text);
    EXPECT_EQ(row.GetValue(), GetParam().value);
}

// 22 and 1000 have no name among the valid values: the text comes back empty while GetValue still
// returns the number.
INSTANTIATE_TEST_SUITE_P(Table, StreamTypeTextTest,
                         ::testing::Values(TextCase{0, "UNKNOWN"}, TextCase{3, "TRANSPORT"},
                                           TextCase{21, "DVD Subpictures"}, TextCase{22, ""}, TextCase{1000, ""}));

TEST(PropPageDataEnumTest, EnumerationRowReadsAndWritesItsField) {
    TestDemuxer filter;
    IParamConfig* param = ConfigTest::Param(filter, Id::InitMode);
    EInitMode field = INIT_MODE_NORMAL;
    PropPageDataEnum<EInitMode> row(param, &field);
    param->Release();
    EXPECT_EQ(Utf8(row.GetValueText()), "Normal");
    row.SetValue(2);
    EXPECT_EQ(field, INIT_MODE_SIMPLEST);
    EXPECT_EQ(Utf8(row.GetValueText()), "Simplest");
    // A row of this kind carries no free text: GetText is empty and SetText leaves the field as it
    // was.
    EXPECT_EQ(row.GetText().GetLength(), 0u);
    row.SetText(Zelmora::BaseUtils::zmstring(WSTR("ignored")));
    EXPECT_EQ(field, INIT_MODE_SIMPLEST);
}

TEST(PropPageDataEnumTest, BooleanRowHoldsZeroOrOne) {
    TestDemuxer filter;
    IParamConfig* param = ConfigTest::Param(filter, Id::SubpictureSupport);
    bool field = false;
    PropPageDataEnum<bool> row(param, &field);
    param->Release();
    EXPECT_EQ(Utf8(row.GetValueText()), "Off");
    // 7 becomes true in the bool, so it reads back as 1 and shows as "On".
    row.SetValue(7);
    EXPECT_TRUE(field);
    EXPECT_EQ(row.GetValue(), 1u);
    EXPECT_EQ(Utf8(row.GetValueText()), "On");
    row.SetValue(0);
    EXPECT_FALSE(field);
}

TEST(PropPageDataEnumTest, TheRowHoldsOneReferenceForItsLife) {
    TestDemuxer filter;
    IParamConfig* param = ConfigTest::Param(filter, Id::InitMode);
    const ULONG before = PageTest::RefCount(param);
    EInitMode field = INIT_MODE_NORMAL;
    {
        // The inner block destroys the row while param is still held, so the count can be read
        // once more afterwards.
        PropPageDataEnum<EInitMode> row(param, &field);
        EXPECT_EQ(PageTest::RefCount(param), before + 1);
    }
    EXPECT_EQ(PageTest::RefCount(param), before);
    param->Release();
}

}  // namespace
