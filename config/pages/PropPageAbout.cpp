/*
 * Serves both About dialogs from one class: the create functions differ only in the dialog number
 * they pass on. Construction loads the bitmap, OnActivate fills the text controls of the existing
 * dialog, and each WM_PAINT draws the bitmap over what the dialog has painted. OnConnect accepts
 * only an object with IModuleConfig and keeps one reference until disconnection or destruction,
 * though no setting is read through it. Without _WIN32 the page has no bitmap and activation does
 * nothing.
 */
#include "config/pages/PropPageAbout.h"

#include <new>

#include "config/FilterNames.h"
#include "config/IModuleConfig.h"
#include "config/ModuleVersion.h"
#include "config/pages/PageResources.h"
#include "platform/dshow/DllEntry.h"

namespace {

CUnknown* Create(LPUNKNOWN outer, HRESULT* result, int dialogId) {
    if (result == nullptr) return nullptr;
    *result = S_OK;
    PropPageAbout* page = new (std::nothrow) PropPageAbout(outer, dialogId);
    // The constructor is given no result pointer, so running out of memory is the one failure
    // reported here; a bitmap that fails to load still gives a usable page.
    if (page == nullptr) *result = E_OUTOFMEMORY;
    return page;
}

}  // namespace

CUnknown* WINAPI PropPageAbout::CreateDemuxerInstance(LPUNKNOWN outer, HRESULT* result) {
    return Create(outer, result, IDD_ABOUT_DEMUXER);
}

CUnknown* WINAPI PropPageAbout::CreateParserInstance(LPUNKNOWN outer, HRESULT* result) {
    return Create(outer, result, IDD_ABOUT_PARSER);
}

PropPageAbout::PropPageAbout(LPUNKNOWN outer, int dialogId)
    : CBasePropertyPage(nullptr, outer, dialogId, IDS_ABOUT_TITLE) {
#ifdef _WIN32
    // Loaded without LR_SHARED, so the page owns the handle and must delete it. Null after a
    // failed load, which only turns the drawing off.
    bitmap_ = static_cast<HBITMAP>(LoadImageW(g_hInst, MAKEINTRESOURCEW(IDB_ABOUT), IMAGE_BITMAP, 0, 0,
                                              LR_CREATEDIBSECTION | LR_MONOCHROME));
#endif
}

PropPageAbout::~PropPageAbout() {
#ifdef _WIN32
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
#endif
    if (config_ != nullptr) config_->Release();
}

HRESULT PropPageAbout::OnConnect(IUnknown* object) {
    if (object == nullptr) return E_POINTER;
    IUnknown* config = nullptr;
    // The new reference is obtained before the old one is released, so a refused object leaves the
    // earlier connection intact, and reconnecting the same object cannot drop its last reference
    // in between.
    const HRESULT hr = object->QueryInterface(IID_IModuleConfig, reinterpret_cast<void**>(&config));
    if (FAILED(hr)) return hr;
    if (config_ != nullptr) config_->Release();
    config_ = config;
    return S_OK;
}

HRESULT PropPageAbout::OnDisconnect() {
    if (config_ != nullptr) {
        config_->Release();
        config_ = nullptr;
    }
    return S_OK;
}

#ifdef _WIN32

namespace {
constexpr const WCHAR* kLegalNotice = L"(C) Zelmora. All rights reserved.";
constexpr const WCHAR* kWebAddress = L"www.zelmora.example";
}  // namespace

HRESULT PropPageAbout::OnActivate() {
    if (g_hInst == nullptr) return S_OK;
    // Building the version text may throw, and an exception must not cross the COM call. The
    // controls then keep the text of the dialog template and activation still succeeds.
    try {
        HWND dialog = m_Dlg != nullptr ? m_Dlg : m_hwnd;
        const Platform::WString version = ModuleVersion::FileVersionText(g_hInst);
        // A dialog without one of these controls skips it.
        SetDlgItemTextW(dialog, IDC_ABOUT_VERSION, version.c_str());
        SetDlgItemTextW(dialog, IDC_ABOUT_DEMUXER_NAME, DMX::kDemuxerFriendlyName);
        SetDlgItemTextW(dialog, IDC_ABOUT_PARSER_NAME, DMX::kStreamParserFriendlyName);
        SetDlgItemTextW(dialog, IDC_ABOUT_NOTICE, kLegalNotice);
        SetDlgItemTextW(dialog, IDC_ABOUT_WEB, kWebAddress);
    } catch (const std::bad_alloc&) {
    }
    return S_OK;
}

INT_PTR PropPageAbout::OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        // Default handling comes first because it validates the update region and erases the
        // background; a bitmap drawn earlier could be wiped out. Drawing then needs GetDC, as the
        // paint cycle is already over.
        DefWindowProcW(window, message, wParam, lParam);
        if (bitmap_ != nullptr) {
            HDC dc = GetDC(window);
            if (dc != nullptr) {
                DrawTransparentBitmap(dc, bitmap_, kBitmapX, kBitmapY, RGB(255, 255, 255));
                ReleaseDC(window, dc);
            }
        }
    }
    return CBasePropertyPage::OnReceiveMessage(window, message, wParam, lParam);
}

// Combines target and bitmap off screen through a mask, then copies the result in one step, so no
// half-drawn state shows. With white as the transparent colour, a white pixel has mask 1 and
// inverse 0: work keeps the target, the source turns 0, and OR gives the target. A black pixel has
// mask 0 and inverse 1: work turns 0, the source stays, and OR gives black.
void PropPageAbout::DrawTransparentBitmap(HDC target, HBITMAP bitmap, int x, int y, COLORREF transparent) {
    HDC source = CreateCompatibleDC(target);
    if (source == nullptr) return;
    HGDIOBJ sourceOld = SelectObject(source, bitmap);
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    POINT size{info.bmWidth, info.bmHeight};
    DPtoLP(source, &size, 1);

    HDC back = CreateCompatibleDC(target);
    HDC mask = CreateCompatibleDC(target);
    HDC work = CreateCompatibleDC(target);
    HDC save = CreateCompatibleDC(target);
    HBITMAP backBitmap = CreateBitmap(size.x, size.y, 1, 1, nullptr);
    HBITMAP maskBitmap = CreateBitmap(size.x, size.y, 1, 1, nullptr);
    HBITMAP workBitmap = CreateCompatibleBitmap(target, size.x, size.y);
    HBITMAP saveBitmap = CreateCompatibleBitmap(target, size.x, size.y);
    // All or nothing: if any DC or bitmap is missing, the drawing is skipped and the cleanup below
    // frees what was made.
    if (back != nullptr && mask != nullptr && work != nullptr && save != nullptr && backBitmap != nullptr &&
        maskBitmap != nullptr && workBitmap != nullptr && saveBitmap != nullptr) {
        HGDIOBJ backOld = SelectObject(back, backBitmap);
        HGDIOBJ maskOld = SelectObject(mask, maskBitmap);
        HGDIOBJ workOld = SelectObject(work, workBitmap);
        HGDIOBJ saveOld = SelectObject(save, saveBitmap);
        SetMapMode(source, GetMapMode(target));

        BitBlt(save, 0, 0, size.x, size.y, source, 0, 0, SRCCOPY);
        // A blit from colour to monochrome sets 1 where a pixel equals the source's background
        // colour and 0 elsewhere, which is what makes the mask.
        const COLORREF background = SetBkColor(source, transparent);
        BitBlt(mask, 0, 0, size.x, size.y, source, 0, 0, SRCCOPY);
        SetBkColor(source, background);
        BitBlt(back, 0, 0, size.x, size.y, mask, 0, 0, NOTSRCCOPY);
        BitBlt(work, 0, 0, size.x, size.y, target, x, y, SRCCOPY);
        BitBlt(work, 0, 0, size.x, size.y, mask, 0, 0, SRCAND);
        BitBlt(source, 0, 0, size.x, size.y, back, 0, 0, SRCAND);
        BitBlt(work, 0, 0, size.x, size.y, source, 0, 0, SRCPAINT);
        BitBlt(target, x, y, size.x, size.y, work, 0, 0, SRCCOPY);
        // The AND above blackened the transparent pixels in the caller's bitmap itself. Without
        // this restore the next paint would find no transparent colour there and draw them black.
        BitBlt(source, 0, 0, size.x, size.y, save, 0, 0, SRCCOPY);

        // GDI does not delete a bitmap that is still selected into a DC, so the old ones go back
        // before the deletes below.
        SelectObject(back, backOld);
        SelectObject(mask, maskOld);
        SelectObject(work, workOld);
        SelectObject(save, saveOld);
    }
    SelectObject(source, sourceOld);
    for (HBITMAP made : {backBitmap, maskBitmap, workBitmap, saveBitmap}) {
        if (made != nullptr) DeleteObject(made);
    }
    for (HDC made : {back, mask, work, save, source}) {
        if (made != nullptr) DeleteDC(made);
    }
}

#else  // no dialogs on Linux

HRESULT PropPageAbout::OnActivate() { return S_OK; }

INT_PTR PropPageAbout::OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CBasePropertyPage::OnReceiveMessage(window, message, wParam, lParam);
}

#endif
