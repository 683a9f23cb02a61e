/*
 * Loads the property pages' DLL and drives its pages through COM alone: each one is made by its
 * class factory, given a site and a filter, activated in a host frame, checked by what its window
 * shows, then taken down. The fixture holds the DLL, the frame and the filter for a test and
 * removes the settings key before and after it. Pages have to be closed before the DLL is asked
 * whether it can unload, since a live page keeps it in use.
 */
#include <gtest/gtest.h>

#include "config/DemuxerSettingIds.h"
#include "config/pages/PageClassIds.h"
#include "config/pages/PageResources.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/wine_pages/PageHost.h"

namespace {

namespace Id = DMX::ParamId;
using PageHost::CellCentre;
using PageHost::FindChild;
using PageHost::ItemText;

// The pages' DLL, loaded as a host loads a library it has not registered.
class PageServer {
public:
    PageServer() : module_(LoadLibraryW(DMX_TEST_PAGES_DLL)) {}
    ~PageServer() {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    bool Loaded() const { return module_ != nullptr; }
    // Takes the steps COM takes for a registered class: the DLL's export gives the factory, the
    // factory gives the page. The caller owns the reference returned. Null means that the export,
    // the class or the page could not be had.
    IPropertyPage* Create(REFCLSID clsid) {
        using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
        auto get = reinterpret_cast<GetClassObject>(
            reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
        IClassFactory* factory = nullptr;
        if (get == nullptr || FAILED(get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) return nullptr;
        IPropertyPage* page = nullptr;
        // The result needs no test of its own: page starts as null, and COM has a failing
        // CreateInstance leave null there.
        factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page));
        factory->Release();
        return page;
    }
    HRESULT CanUnloadNow() {
        using CanUnload = HRESULT(STDAPICALLTYPE*)();
        auto can = reinterpret_cast<CanUnload>(reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
        return can != nullptr ? can() : E_FAIL;
    }

private:
    HMODULE module_;
};

class PageServerTest : public ::testing::Test {
protected:
    PageServerTest() { DeleteSettingsKey(); }
    ~PageServerTest() override { DeleteSettingsKey(); }
    static void DeleteSettingsKey() {
        // The subkey goes first because RegDeleteKeyW refuses a key that still has subkeys. A
        // missing key is no error here, as its absence is what the test wants.
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Zelmora\\Zelmora MPEG Demultiplexer");
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Zelmora");
    }
    // Connects and activates a page of the DLL in the frame.
    void Show(IPropertyPage* page) {
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->SetPageSite(&frame), S_OK);
        IUnknown* object = static_cast<IModuleConfig*>(&filter);
        ASSERT_EQ(page->SetObjects(1, &object), S_OK);
        const RECT rect = frame.PageRect();
        ASSERT_EQ(page->Activate(frame.Window(), &rect, FALSE), S_OK);
        frame.Pump(100);
    }
    // Undoes Show: the window goes first, then the page lets go of the filter and of the frame. It
    // ends with the reference that Create handed out, so the pointer is dead afterwards.
    static void Close(IPropertyPage* page) {
        page->Deactivate();
        IUnknown* none = nullptr;
        page->SetObjects(0, &none);
        page->SetPageSite(nullptr);
        page->Release();
    }
    static std::wstring Title(IPropertyPage* page) {
        PROPPAGEINFO info{};
        if (FAILED(page->GetPageInfo(&info))) return {};
        // The title is copied before it is freed, because GetPageInfo hands the caller a string
        // from the COM task allocator.
        std::wstring title = info.pszTitle;
        CoTaskMemFree(info.pszTitle);
        return title;
    }

    // Declared first and so destroyed last: the DLL stays loaded while the frame and the filter
    // are destroyed.
    PageServer server;
    PageHost::Frame frame;
    ConfigTest::TestDemuxer filter;
};

TEST_F(PageServerTest, TheSettingsPageEditsAppliesAndSaves) {
    ASSERT_TRUE(server.Loaded());
    IPropertyPage* page = server.Create(CLSID_SettingsPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Title(page), L"Settings");
    Show(page);
    HWND list = FindChild(frame.Window(), L"SysListView32");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ItemText(list, 1, 0), L"Init mode");
    EXPECT_EQ(ItemText(list, 1, 1), L"Normal");
    // Nothing tells the page of this change directly from the test, so the wait below gives it up
    // to 3000 to notice.
    filter.SetStreamType(ZM_COMMON::ST_PROGRAM);
    EXPECT_TRUE(frame.PumpUntil([&] { return ItemText(list, 0, 1) == L"PROGRAM"; }, 3000));

    frame.Click(list, CellCentre(list, 1, 0));
    frame.Key(list, VK_F2);
    HWND combo = FindChild(list, L"ComboBox");
    ASSERT_NE(combo, nullptr);
    // CB_SETCURSEL sends no selection notification; the choice counts only once Enter ends the
    // edit. Index 2 is then followed all the way: "Simplest" in the list, "i4:2" in the filter,
    // DWORD 2 in the registry.
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    frame.Key(combo, VK_RETURN);
    EXPECT_FALSE(IsWindow(combo));
    ASSERT_TRUE(frame.PumpUntil([&] { return page->IsPageDirty() == S_OK; }, 3000));
    EXPECT_EQ(ItemText(list, 1, 1), L"Simplest");
    ASSERT_EQ(page->Apply(), S_OK);
    EXPECT_EQ(ConfigTest::ParamValue(filter, Id::InitMode, true), "i4:2");

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Zelmora\\Zelmora MPEG Demultiplexer", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExW(key, L"Init mode", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);
    RegCloseKey(key);
    Close(page);
    EXPECT_EQ(server.CanUnloadNow(), S_OK);
}

TEST_F(PageServerTest, TheAboutPagesShowTheLibrarysVersionAndBitmap) {
    ASSERT_TRUE(server.Loaded());
    // Both pages are titled "About", so the name control is what tells them apart.
    const struct {
        const CLSID* clsid;
        int nameControl;
        const wchar_t* name;
    } pages[] = {{&CLSID_AboutPageDemuxer, IDC_ABOUT_DEMUXER_NAME, L"Zelmora MPEG Demultiplexer"},
                 {&CLSID_AboutPageParser, IDC_ABOUT_PARSER_NAME, L"Zelmora Stream Parser"}};
    for (const auto& about : pages) {
        IPropertyPage* page = server.Create(*about.clsid);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Title(page), L"About");
        Show(page);
        HWND dialog = FindChild(frame.Window(), L"#32770");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(PageHost::Text(GetDlgItem(dialog, about.nameControl)), about.name);
        EXPECT_EQ(PageHost::Text(GetDlgItem(dialog, IDC_ABOUT_VERSION)), L"1.0.0.1");
        // RDW_UPDATENOW has the dialog paint before the call returns, so that the pixel at (60,
        // 40) can be read below.
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
        frame.Pump(100);
        HDC dc = GetDC(dialog);
        EXPECT_EQ(GetPixel(dc, 30 + 30, 10 + 30), RGB(30, 60, 150));
        ReleaseDC(dialog, dc);
        Close(page);
    }
    EXPECT_EQ(server.CanUnloadNow(), S_OK);
}

TEST_F(PageServerTest, UnknownClassesAreRefused) {
    ASSERT_TRUE(server.Loaded());
    // A parameter's id serves as a class id that is not in the DLL's template table, so no factory
    // is found and Create gives null.
    EXPECT_EQ(server.Create(DMX::ParamId::InitMode), nullptr);
}

}  // namespace
