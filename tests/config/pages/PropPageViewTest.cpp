/*
 * Drives the property page view through rows that tie one filter parameter to one field of an
 * edited configuration. A test builds a row, hands its ownership to the view with AddParam, and
 * reads the outcome back as an item count, names and value texts. The texts follow the fields only
 * when an update is asked for, so the order of edit, update and read matters. Reference counts on
 * the parameters show when the view lets a row go. The choice of editor is static and is checked
 * on rows that no view holds.
 */
#include "config/pages/PropPageView.h"

#include <gtest/gtest.h>

#include "config/pages/PropPageDataEnum.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/config/pages/PageTestSupport.h"

namespace {

namespace Id = DMX::ParamId;
using ConfigTest::TestDemuxer;
using ConfigTest::Utf8;
using EditorKind = PropPageView::EditorKind;

// A parameter whose visible-flag or name query fails.
class FailingParam : public IParamConfig {
public:
    // Every interface is refused, and the out pointer is cleared as COM demands of a failed query.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        if (object != nullptr) *object = nullptr;
        return E_NOINTERFACE;
    }
    // The counters only count: the object lives on the test's stack, so reaching zero must not
    // delete it.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
    HRESULT STDMETHODCALLTYPE SetValue(const VARIANT*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetValue(VARIANT*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetVisibleFlag(BOOL) override { return E_NOTIMPL; }
    // The flag reads TRUE even when the call fails, so a caller that looks at the flag and not at
    // the result would go on to add the item.
    HRESULT STDMETHODCALLTYPE IsVisible(BOOL* visible) override {
        *visible = TRUE;
        return visibleResult;
    }
    HRESULT STDMETHODCALLTYPE GetGUID(GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override {
        *name = nullptr;
        return nameResult;
    }
    HRESULT STDMETHODCALLTYPE IsReadOnly(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetInfo(VARIANT*, BSTR*, BSTR*, BOOL*, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDefValue(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryValueCheck(VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumValidValues(LONG*, VARIANT*, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindValidValue(VARIANT*, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindValidValueByName(BSTR, VARIANT*) override { return E_NOTIMPL; }

    // Starts at one for the test's own hold, so a value of one later means that no row refers to
    // the object.
    int refs = 1;
    HRESULT visibleResult = S_OK;
    HRESULT nameResult = S_OK;
};

class PropPageViewTest : public ::testing::Test {
protected:
    // T is deduced from the field, so the row is built for exactly the type it edits.
    template <typename T>
    std::unique_ptr<PropPageDataBase> Row(const GUID& id, T* field) {
        IParamConfig* param = ConfigTest::Param(filter, id);
        std::unique_ptr<PropPageDataBase> row = std::make_unique<PropPageDataEnum<T>>(param, field);
        // Param hands out a reference that the caller must give back. The row has taken its own by
        // now, so the parameter stays alive through the row.
        param->Release();
        return row;
    }

    // Members are destroyed in reverse order: the view with its rows goes first, then the
    // configuration the rows point into, then the filter that supplied the parameters.
    TestDemuxer filter;
    DMX::EConfig edited{false};
    PropPageView view;
};

TEST_F(PropPageViewTest, VisibleParametersBecomeItemsWithNameAndValueText) {
    EXPECT_EQ(view.AddParam(Row(Id::StreamType, &edited.streamType)), S_OK);
    EXPECT_EQ(view.AddParam(Row(Id::AlwaysPTSNavigation, &edited.alwaysPTSNavigation)), S_OK);  // not visible
    EXPECT_EQ(view.AddParam(Row(Id::SupportTSWithoutPSI, &edited.supportTSWithoutPSI)), S_OK);
    // The hidden parameter was accepted with S_OK but made no item, so index 1 belongs to the
    // third row added.
    ASSERT_EQ(view.ItemCount(), 2u);
    EXPECT_EQ(Utf8(view.ItemName(0)), "Stream type");
    EXPECT_EQ(Utf8(view.ItemValueText(0)), "UNKNOWN");
    EXPECT_EQ(Utf8(view.ItemName(1)), "Support TS without PSI /*limited*/");
    EXPECT_EQ(Utf8(view.ItemValueText(1)), "On");
}

TEST_F(PropPageViewTest, UpdatesRefreshTheValueTexts) {
    view.AddParam(Row(Id::StreamType, &edited.streamType));
    view.AddParam(Row(Id::InitMode, &edited.initMode));
    edited.streamType = ZM_COMMON::ST_TRANSPORT;
    edited.initMode = INIT_MODE_SIMPLE;
    // Both fields have changed, but only the named parameter is refreshed: item 1 keeps its old
    // text until UpdateAll.
    view.UpdateParam(Id::StreamType);
    EXPECT_EQ(Utf8(view.ItemValueText(0)), "TRANSPORT");
    EXPECT_EQ(Utf8(view.ItemValueText(1)), "Normal");
    view.UpdateAll();
    EXPECT_EQ(Utf8(view.ItemValueText(1)), "Simple");
}

TEST_F(PropPageViewTest, FailedQueriesAddNothing) {
    FailingParam invisible;
    invisible.visibleResult = E_UNEXPECTED;
    EXPECT_EQ(view.AddParam(std::make_unique<PageTest::RecordingRow>(&invisible)), E_UNEXPECTED);
    FailingParam nameless;
    nameless.nameResult = E_OUTOFMEMORY;
    // This one passes the visibility query, so the error comes from the later name query and is
    // handed on unchanged.
    EXPECT_EQ(view.AddParam(std::make_unique<PageTest::RecordingRow>(&nameless)), E_OUTOFMEMORY);
    EXPECT_EQ(view.ItemCount(), 0u);
    // The refused rows are gone, with their references.
    EXPECT_EQ(invisible.refs, 1);
    EXPECT_EQ(nameless.refs, 1);
}

TEST_F(PropPageViewTest, DestroyReleasesEveryRow) {
    IParamConfig* param = ConfigTest::Param(filter, Id::InitMode);
    // Taken while the test holds its own reference, which keeps the parameter valid for the last
    // count after Destroy.
    const ULONG before = PageTest::RefCount(param);
    view.AddParam(Row(Id::InitMode, &edited.initMode));
    EXPECT_EQ(PageTest::RefCount(param), before + 1);
    view.Destroy();
    EXPECT_EQ(view.ItemCount(), 0u);
    EXPECT_EQ(PageTest::RefCount(param), before);
    param->Release();
}

TEST_F(PropPageViewTest, EditorsByParameter) {
    struct Case {
        const char* name;
        std::unique_ptr<PropPageDataBase> row;
        EditorKind kind;
        LONG count;
    };
    // Declared ahead of the cases so that it outlives the row that points at it.
    uint32_t length = 0;
    IParamConfig* lengthParam = ConfigTest::Param(filter, Id::InitDataLength);
    Case cases[] = {
        {"read-only", Row(Id::StreamType, &edited.streamType), EditorKind::None, 0},
        {"enumeration", Row(Id::InitMode, &edited.initMode), EditorKind::List, 3},
        {"boolean", Row(Id::SubpictureSupport, &edited.subpictureSupport), EditorKind::List, 2},
        {"no valid values", std::make_unique<PropPageDataEnum<uint32_t>>(lengthParam, &length), EditorKind::Edit, 0},
    };
    lengthParam->Release();
    for (Case& c : cases) {
        // Starts at a value no case expects, which proves that the count is written even when
        // there is no list and it must be 0.
        LONG count = -1;
        EXPECT_EQ(PropPageView::ChooseEditor(c.row.get(), &count), c.kind) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
    }
    // A null row means no editor, and the count pointer may be null with it.
    EXPECT_EQ(PropPageView::ChooseEditor(nullptr, nullptr), EditorKind::None);
}

}  // namespace
