/*
 * Runs one test over the two factory functions of PropPageAbout, taking a page through creation, a
 * refused connection, a successful one, an Apply with nothing to store and the disconnect. A
 * second test pins down the text of the settings key path, whose final backslash belongs to the
 * string.
 */
#include "config/pages/PropPageAbout.h"

#include <gtest/gtest.h>

#include "config/SettingsKeyPath.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/config/pages/PageTestSupport.h"

namespace {

struct Created {
    CUnknown* (*create)(LPUNKNOWN, HRESULT*);
};

class PropPageAboutTest : public ::testing::TestWithParam<Created> {};

TEST_P(PropPageAboutTest, ConnectsToAConfigurationAndHasNothingToApply) {
    EXPECT_EQ(GetParam().create(nullptr, nullptr), nullptr);
    HRESULT hr = E_FAIL;
    CUnknown* made = GetParam().create(nullptr, &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_NE(made, nullptr);
    // Holds the object for the test itself, so page->Release() below does not end its life before
    // NonDelegatingRelease().
    made->NonDelegatingAddRef();
    IPropertyPage* page = nullptr;
    ASSERT_EQ(made->NonDelegatingQueryInterface(IID_IPropertyPage, reinterpret_cast<void**>(&page)), S_OK);
    auto* about = static_cast<PropPageAbout*>(made);

    // The refusal comes first and must leave the page unconnected, so the true after the second
    // SetObjects is owed to filter.
    PageTest::PlainObject plain;
    IUnknown* object = &plain;
    EXPECT_EQ(page->SetObjects(1, &object), E_NOINTERFACE);
    EXPECT_FALSE(about->IsConnected());

    ConfigTest::TestDemuxer filter;
    object = static_cast<IModuleConfig*>(&filter);
    PageTest::RecordingPageSite site;
    ASSERT_EQ(page->SetPageSite(&site), S_OK);
    EXPECT_EQ(page->SetObjects(1, &object), S_OK);
    EXPECT_TRUE(about->IsConnected());
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    EXPECT_EQ(page->Apply(), S_OK);
    EXPECT_EQ(page->SetObjects(0, nullptr), S_OK);
    EXPECT_FALSE(about->IsConnected());
    page->SetPageSite(nullptr);
    page->Release();
    made->NonDelegatingRelease();
}

INSTANTIATE_TEST_SUITE_P(BothPages, PropPageAboutTest,
                         ::testing::Values(Created{&PropPageAbout::CreateDemuxerInstance},
                                           Created{&PropPageAbout::CreateParserInstance}));

TEST(SettingsKeyPathTest, EndsWithABackslash) {
    BSTR path = DMX::GetSettingsKeyPath();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(ConfigTest::Utf8(path), "Software\\Zelmora\\Zelmora MPEG Demultiplexer\\");
    // 44 characters: 9 for "Software\", 8 for "Zelmora\" and 27 for the last part with its
    // backslash; the terminator is not counted.
    EXPECT_EQ(SysStringLen(path), 44u);
    SysFreeString(path);
}

}  // namespace
