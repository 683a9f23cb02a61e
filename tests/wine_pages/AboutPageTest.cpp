/*
 * Hosts the demuxer's and the parser's About page in a window of the test's own and checks the
 * texts, controls and pixels they show. Each parameter case creates its page from a class id,
 * connects it to a site and an object, activates it, and then looks up the dialog the page made
 * inside the frame. Page and dialog start null, so a test calls Activate first; the fixture's
 * destructor takes the connections apart again. The last test needs no page: it runs the
 * transparent drawing on memory contexts and compares single pixels.
 */
#include <gtest/gtest.h>

#include "config/pages/PageClassIds.h"
#include "config/pages/PageResources.h"
#include "config/pages/PropPageAbout.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/wine_pages/PageHost.h"

namespace {

// One page variant: the control with its own name must exist and show filterName, while the
// control of the other variant must be absent from the dialog.
struct AboutCase {
    const char* name;
    const CLSID* clsid;
    int ownNameControl;
    int otherNameControl;
    const wchar_t* filterName;
};

class AboutPageTest : public ::testing::TestWithParam<AboutCase> {
protected:
    // The cleanup sits in the destructor body, where frame and filter are still alive. The frame's
    // reference count is fixed, so a page must let go of its site before the frame is destroyed. A
    // count of zero objects makes the page drop the filter.
    ~AboutPageTest() override {
        if (page != nullptr) {
            if (dialog != nullptr) page->Deactivate();
            IUnknown* none = nullptr;
            page->SetObjects(0, &none);
            page->SetPageSite(nullptr);
            page->Release();
        }
    }
    void Activate() {
        page = PageHost::CreatePage(*GetParam().clsid);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->SetPageSite(&frame), S_OK);
        IUnknown* object = static_cast<IModuleConfig*>(&filter);
        ASSERT_EQ(page->SetObjects(1, &object), S_OK);
        const RECT rect = frame.PageRect();
        ASSERT_EQ(page->Activate(frame.Window(), &rect, FALSE), S_OK);
        // #32770 is the window class Windows gives to standard dialogs, so this finds the page's
        // dialog below the frame.
        dialog = PageHost::FindChild(frame.Window(), L"#32770");
        ASSERT_NE(dialog, nullptr);
        frame.Pump(200);
    }

    PageHost::Frame frame;
    ConfigTest::TestDemuxer filter;
    IPropertyPage* page = nullptr;
    HWND dialog = nullptr;
};

TEST_P(AboutPageTest, ShowsItsOwnFilterNameAndTheVersion) {
    Activate();
    PROPPAGEINFO info{};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_STREQ(info.pszTitle, L"About");
    // The title was allocated for the caller by GetPageInfo, as COM requires, and is freed here.
    CoTaskMemFree(info.pszTitle);
    EXPECT_EQ(PageHost::Text(GetDlgItem(dialog, GetParam().ownNameControl)), GetParam().filterName);
    EXPECT_EQ(GetDlgItem(dialog, GetParam().otherNameControl), nullptr);
    EXPECT_EQ(PageHost::Text(GetDlgItem(dialog, IDC_ABOUT_VERSION)), L"1.0.0.1");
    EXPECT_FALSE(PageHost::Text(GetDlgItem(dialog, IDC_ABOUT_NOTICE)).empty());
    EXPECT_FALSE(PageHost::Text(GetDlgItem(dialog, IDC_ABOUT_WEB)).empty());
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    EXPECT_EQ(page->Apply(), S_OK);
    // Screenshot returns false when DMX_SCREENSHOT_DIR is unset, so this check passes only in an
    // environment set up for pictures.
    EXPECT_TRUE(frame.Screenshot(std::string("about-") + GetParam().name));
}

TEST_P(AboutPageTest, TheBitmapIsDrawnWithWhiteTransparent) {
    Activate();
    // RDW_UPDATENOW paints before the call returns, so the pixels read below come from a finished
    // drawing.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    frame.Pump(200);
    HDC dc = GetDC(dialog);
    const COLORREF background = GetPixel(dc, 2, 2);
    // The bitmap's corner is white: the dialog shows through it.
    EXPECT_EQ(GetPixel(dc, PropPageAbout::kBitmapX + 1, PropPageAbout::kBitmapY + 1), background);
    // On a white dialog the corner check would hold even for a bitmap drawn opaquely, so the
    // background must differ from white.
    EXPECT_NE(background, RGB(255, 255, 255));
    // Its disc is blue.
    EXPECT_EQ(GetPixel(dc, PropPageAbout::kBitmapX + 30, PropPageAbout::kBitmapY + 30), RGB(30, 60, 150));
    ReleaseDC(dialog, dc);
}

// The two cases mirror each other: the name control expected in one is the control forbidden in
// the other. The last argument makes the case name the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(BothPages, AboutPageTest,
                         ::testing::Values(AboutCase{"demuxer", &CLSID_AboutPageDemuxer, IDC_ABOUT_DEMUXER_NAME,
                                                     IDC_ABOUT_PARSER_NAME, L"Zelmora MPEG Demultiplexer"},
                                           AboutCase{"parser", &CLSID_AboutPageParser, IDC_ABOUT_PARSER_NAME,
                                                     IDC_ABOUT_DEMUXER_NAME, L"Zelmora Stream Parser"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The mask method on memory contexts: every non-white pixel is painted,
// white leaves the target as it was.
TEST(DrawTransparentBitmapTest, WhitePixelsLeaveTheTargetAlone) {
    HDC screen = GetDC(nullptr);
    HDC target = CreateCompatibleDC(screen);
    // The bitmap is made from the screen context, because a new memory context holds a monochrome
    // bitmap and would yield another one.
    HBITMAP targetBitmap = CreateCompatibleBitmap(screen, 8, 4);
    HGDIOBJ targetOld = SelectObject(target, targetBitmap);
    RECT all{0, 0, 8, 4};
    HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
    FillRect(target, &all, green);
    DeleteObject(green);

    HDC source = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 2);
    HGDIOBJ sourceOld = SelectObject(source, bitmap);
    // The colour (254, 255, 255) is one step from white and must still be painted, which shows
    // that the match is exact. Black checks the other extreme of the mask.
    const COLORREF pixels[2][4] = {{RGB(255, 255, 255), RGB(200, 10, 10), RGB(255, 255, 255), RGB(0, 0, 0)},
                                   {RGB(10, 10, 200), RGB(255, 255, 255), RGB(254, 255, 255), RGB(255, 255, 255)}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) SetPixel(source, x, y, pixels[y][x]);
    }
    // A bitmap can be selected into only one context at a time, so it is freed here for the
    // drawing routine.
    SelectObject(source, sourceOld);
    DeleteDC(source);

    PropPageAbout::DrawTransparentBitmap(target, bitmap, 2, 1, RGB(255, 255, 255));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Source (0, 0) is white, so target (2, 1) stays green; source (1, 0) is (200, 10, 10)
            // and must appear at target (3, 1).
            const COLORREF expected = pixels[y][x] == RGB(255, 255, 255) ? RGB(0, 128, 0) : pixels[y][x];
            EXPECT_EQ(GetPixel(target, 2 + x, 1 + y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(GetPixel(target, 0, 0), RGB(0, 128, 0));
    // The bitmap itself is as before.
    source = CreateCompatibleDC(screen);
    sourceOld = SelectObject(source, bitmap);
    EXPECT_EQ(GetPixel(source, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(source, 3, 0), RGB(0, 0, 0));
    SelectObject(source, sourceOld);
    DeleteDC(source);

    // GDI does not delete a bitmap that is still selected into a context, so each one is
    // deselected before its deletion.
    DeleteObject(bitmap);
    SelectObject(target, targetOld);
    DeleteObject(targetBitmap);
    DeleteDC(target);
    ReleaseDC(nullptr, screen);
}

}  // namespace
