#pragma once
// The About property page: the product bitmap (white drawn as
// transparent), the library's file version, the filter's friendly name and
// the maker's notices. Dialog 101 is the demultiplexer's page, dialog 108
// the stream parser's; each names only its own filter. Nothing to apply.

#include "platform/DShow.h"

class PropPageAbout : public CBasePropertyPage {
public:
    // The class factory's create functions for the two pages. A null
    // result gives null at once.
    static CUnknown* WINAPI CreateDemuxerInstance(LPUNKNOWN outer, HRESULT* result);
    static CUnknown* WINAPI CreateParserInstance(LPUNKNOWN outer, HRESULT* result);

    PropPageAbout(LPUNKNOWN outer, int dialogId);
    ~PropPageAbout() override;

    HRESULT OnConnect(IUnknown* object) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnDeactivate() override { return S_OK; }
    HRESULT OnApplyChanges() override { return S_OK; }
    INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

#ifdef _WIN32
    // Draws bitmap at (x, y), leaving its pixels of the transparent colour unpainted.
    static void DrawTransparentBitmap(HDC target, HBITMAP bitmap, int x, int y, COLORREF transparent);
    bool HasBitmap() const { return bitmap_ != nullptr; }
#endif
    bool IsConnected() const { return config_ != nullptr; }

    // Where the bitmap is painted in the dialog, in pixels.
    static constexpr int kBitmapX = 30;
    static constexpr int kBitmapY = 10;

private:
#ifdef _WIN32
    HBITMAP bitmap_ = nullptr;
#endif
    IUnknown* config_ = nullptr;
};
