/*
 * Drives a CBasePropertyPage through the calls a property frame makes: setting a site, connecting
 * an object, applying changes and disconnecting. A derived page records what reaches its hooks and
 * returns answers the test chooses, while a minimal site object plays both the frame's site and
 * the edited object. The fixture owns one reference to each of the three. The tests pin down the
 * order the page demands, since calls made out of turn return E_UNEXPECTED.
 */
#include <gtest/gtest.h>

#include "platform/DShow.h"
#include "tests/platform/dshow/LiveObjects.h"

namespace {

class Page : public CBasePropertyPage {
public:
    Page() : CBasePropertyPage("Page", nullptr, 101, 1) {}
    HRESULT OnConnect(IUnknown* object) override {
        connected = object;
        return connectAnswer;
    }
    HRESULT OnDisconnect() override {
        connected = nullptr;
        return S_OK;
    }
    HRESULT OnApplyChanges() override {
        ++applied;
        return applyAnswer;
    }
    // The dirty flag is otherwise set from inside the page, so this lets a test simulate an edit.
    void MakeDirty() { m_bDirty = TRUE; }

    // Borrowed without AddRef, so it is meaningful only between OnConnect and OnDisconnect.
    IUnknown* connected = nullptr;
    HRESULT connectAnswer = S_OK;
    HRESULT applyAnswer = S_OK;
    int applied = 0;
};

class Site : public CUnknown, public IPropertyPageSite {
public:
    Site() : CUnknown("Site", nullptr) {}
    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override {
        // GetInterface adds the reference the caller must release. Other interface ids and a null
        // output pointer are left to CUnknown.
        if (object != nullptr && riid == IID_IPropertyPageSite) return GetInterface(static_cast<IPropertyPageSite*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetLocaleID(LCID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return E_NOTIMPL; }
};

class CBasePropertyPageTest : public LiveObjectsTest {
protected:
    void SetUp() override {
        page_ = new Page;
        // New objects start with a count of zero, so this first reference makes the fixture the
        // owner.
        page_->NonDelegatingAddRef();
        site_ = new Site;
        site_->NonDelegatingAddRef();
        object_ = new Site;  // any object will do
        object_->NonDelegatingAddRef();
    }
    void TearDown() override {
        page_->NonDelegatingRelease();
        site_->NonDelegatingRelease();
        object_->NonDelegatingRelease();
        // Runs after the releases, so the fixture's own references are already gone by then.
        LiveObjectsTest::TearDown();
    }
    Page* page_ = nullptr;
    Site* site_ = nullptr;
    Site* object_ = nullptr;
};

TEST_F(CBasePropertyPageTest, PageSiteIsSetOnceAndCleared) {
    // Setting and clearing must alternate: clearing a site that is absent fails, and so does
    // setting a second one over the first.
    EXPECT_EQ(page_->SetPageSite(nullptr), E_UNEXPECTED);
    EXPECT_EQ(page_->SetPageSite(site_), S_OK);
    EXPECT_EQ(page_->SetPageSite(site_), E_UNEXPECTED);
    EXPECT_EQ(page_->SetPageSite(nullptr), S_OK);
}

TEST_F(CBasePropertyPageTest, ObjectsConnectAndDisconnectThePage) {
    IUnknown* objects[] = {object_->NonDelegatingUnknown(), object_->NonDelegatingUnknown()};
    EXPECT_EQ(page_->SetObjects(1, objects), S_OK);
    EXPECT_EQ(page_->connected, objects[0]);
    // The page edits exactly one object, so a count of 2 is refused although both array entries
    // are valid. A null array is an error for a count of 1 but fine for 0, which means disconnect.
    EXPECT_EQ(page_->SetObjects(2, objects), E_UNEXPECTED);
    EXPECT_EQ(page_->SetObjects(1, nullptr), E_POINTER);
    EXPECT_EQ(page_->SetObjects(0, nullptr), S_OK);
    EXPECT_EQ(page_->connected, nullptr);
}

TEST_F(CBasePropertyPageTest, ApplyRunsOnlyForADirtyConnectedPage) {
    EXPECT_EQ(page_->Apply(), E_UNEXPECTED);  // no objects, no site
    IUnknown* object = object_->NonDelegatingUnknown();
    page_->SetObjects(1, &object);
    EXPECT_EQ(page_->Apply(), E_UNEXPECTED);  // no site yet
    page_->SetPageSite(site_);
    EXPECT_EQ(page_->IsPageDirty(), S_FALSE);
    EXPECT_EQ(page_->Apply(), S_OK);
    // Applying a page without changes succeeds without reaching OnApplyChanges.
    EXPECT_EQ(page_->applied, 0);

    page_->MakeDirty();
    EXPECT_EQ(page_->IsPageDirty(), S_OK);
    page_->applyAnswer = E_FAIL;
    EXPECT_EQ(page_->Apply(), E_FAIL);
    EXPECT_EQ(page_->IsPageDirty(), S_OK);  // a failed apply stays dirty
    page_->applyAnswer = S_OK;
    EXPECT_EQ(page_->Apply(), S_OK);
    // Both the failed and the successful attempt reached the hook.
    EXPECT_EQ(page_->applied, 2);
    EXPECT_EQ(page_->IsPageDirty(), S_FALSE);
    // Undoes the site and the connection before the fixture drops its references.
    page_->SetPageSite(nullptr);
    page_->SetObjects(0, nullptr);
}

TEST_F(CBasePropertyPageTest, HelpAndAcceleratorsAreNotOffered) {
    EXPECT_EQ(page_->Help(nullptr), E_NOTIMPL);
    EXPECT_EQ(page_->TranslateAccelerator(nullptr), E_NOTIMPL);
    IPropertyPage* asPage = nullptr;
    ASSERT_EQ(page_->NonDelegatingQueryInterface(IID_IPropertyPage, reinterpret_cast<void**>(&asPage)), S_OK);
    asPage->Release();
#ifndef _WIN32
    RECT rect{0, 0, 10, 10};
    EXPECT_EQ(page_->Activate(nullptr, &rect, FALSE), E_NOTIMPL);
    PROPPAGEINFO info{};
    ASSERT_EQ(page_->GetPageInfo(&info), S_OK);
    EXPECT_EQ(info.cb, sizeof info);
    // The title comes from the task allocator and belongs to the caller.
    CoTaskMemFree(info.pszTitle);
#endif
}

}  // namespace
