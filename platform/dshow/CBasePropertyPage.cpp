/*
 * Checks each call from the frame against the page's state before passing it to a hook. Apply
 * needs both a site and a connected object, while Activate, Deactivate, Show and Move depend on
 * whether m_hwnd holds a dialog. On Windows, Activate creates that dialog with this object as its
 * creation parameter, and DialogProc stores the pointer in the window so that later messages reach
 * OnReceiveMessage. The last part of the file stands in for the window calls on other platforms.
 */
#include "platform/dshow/CBasePropertyPage.h"

#include "platform/WideString.h"
#include "platform/dshow/DllEntry.h"

CBasePropertyPage::CBasePropertyPage(const char* name, LPUNKNOWN outer, int dialogId, int titleId)
    : CUnknown(name, outer), m_TitleId(titleId), m_DialogId(dialogId) {}

CBasePropertyPage::~CBasePropertyPage() {
    // SetPageSite's reference is still held here when the site was not cleared with a null call.
    if (m_pPageSite != nullptr) {
        m_pPageSite->Release();
    }
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IPropertyPage)) {
        return GetInterface(static_cast<IPropertyPage*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::SetPageSite(IPropertyPageSite* site) {
    if (site != nullptr) {
        // A new site is refused until a null call has cleared the old one, so the held reference
        // is not overwritten and leaked.
        if (m_pPageSite != nullptr) {
            return E_UNEXPECTED;
        }
        m_pPageSite = site;
        m_pPageSite->AddRef();
        return S_OK;
    }
    if (m_pPageSite == nullptr) {
        return E_UNEXPECTED;
    }
    m_pPageSite->Release();
    // The null keeps the destructor from releasing the site a second time and makes a repeated
    // null call answer E_UNEXPECTED.
    m_pPageSite = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::SetObjects(ULONG count, IUnknown** objects) {
    if (count == 1) {
        if (objects == nullptr || *objects == nullptr) {
            return E_POINTER;
        }
        // Only the flag is kept here. A page that needs the object after OnConnect returns has to
        // hold its own reference to it.
        m_bObjectSet = TRUE;
        return OnConnect(*objects);
    }
    if (count == 0) {
        m_bObjectSet = FALSE;
        return OnDisconnect();
    }
    return E_UNEXPECTED;
}

// Both answers are success codes, so a caller has to compare with S_OK; SUCCEEDED would be true
// for an unchanged page too.
HRESULT STDMETHODCALLTYPE CBasePropertyPage::IsPageDirty() { return m_bDirty ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Apply() {
    if (!m_bObjectSet || m_pPageSite == nullptr) {
        return E_UNEXPECTED;
    }
    if (!m_bDirty) {
        return S_OK;
    }
    // When the hook fails, m_bDirty stays set and the next Apply calls the hook again.
    const HRESULT hr = OnApplyChanges();
    if (SUCCEEDED(hr)) {
        m_bDirty = FALSE;
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Help(LPCOLESTR /*helpDir*/) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CBasePropertyPage::TranslateAccelerator(MSG* /*message*/) { return E_NOTIMPL; }

HRESULT CBasePropertyPage::OnConnect(IUnknown* /*object*/) { return S_OK; }
HRESULT CBasePropertyPage::OnDisconnect() { return S_OK; }
HRESULT CBasePropertyPage::OnActivate() { return S_OK; }
HRESULT CBasePropertyPage::OnDeactivate() { return S_OK; }
HRESULT CBasePropertyPage::OnApplyChanges() { return S_OK; }

#ifdef _WIN32

namespace {

// Measures a dialog resource by creating it hidden.
SIZE DialogSize(int dialogId) {
    SIZE size{0, 0};
    HWND probe = CreateDialogParamW(g_hInst, MAKEINTRESOURCEW(dialogId), GetDesktopWindow(),
                                    [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    if (probe != nullptr) {
        RECT rect;
        if (GetWindowRect(probe, &rect)) {
            // GetWindowRect gives screen coordinates of the outer rectangle, so the differences
            // are the size: left 100 and right 420 give cx 320. If the probe cannot be created,
            // the size stays 0 by 0.
            size.cx = rect.right - rect.left;
            size.cy = rect.bottom - rect.top;
        }
        DestroyWindow(probe);
    }
    return size;
}

}  // namespace

INT_PTR CALLBACK CBasePropertyPage::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CBasePropertyPage* page;
    if (message == WM_INITDIALOG) {
        // WM_INITDIALOG is the one message that carries the creation parameter, so the pointer is
        // saved in the window for the messages that follow.
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        page = reinterpret_cast<CBasePropertyPage*>(lParam);
        if (page == nullptr) {
            return TRUE;
        }
        // This runs while CreateDialogParamW is still executing, so during WM_INITDIALOG m_Dlg is
        // already valid and m_hwnd is still null.
        page->m_Dlg = hwnd;
    } else {
        page = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtrW(hwnd, DWLP_USER));
        // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no pointer is stored yet;
        // they are left to the dialog manager.
        if (page == nullptr) {
            return FALSE;
        }
    }
    return page->OnReceiveMessage(hwnd, message, wParam, lParam);
}

INT_PTR CBasePropertyPage::OnReceiveMessage(HWND /*hwnd*/, UINT message, WPARAM wParam, LPARAM lParam) {
    // Property frames clear WS_EX_CONTROLPARENT behind the page's back; it
    // is what lets Tab move between the page's controls.
    if (message == WM_STYLECHANGING && wParam == static_cast<WPARAM>(GWL_EXSTYLE)) {
        // WM_STYLECHANGING comes before the new style takes effect, and its STYLESTRUCT may be
        // edited, so setting the bit here changes what is applied.
        reinterpret_cast<STYLESTRUCT*>(lParam)->styleNew |= WS_EX_CONTROLPARENT;
    }
    return FALSE;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Activate(HWND parent, LPCRECT rect, BOOL /*modal*/) {
    if (rect == nullptr) {
        return E_POINTER;
    }
    // An active page has to be deactivated first; a second dialog would overwrite the only handle
    // to the first.
    if (m_hwnd != nullptr) {
        return E_UNEXPECTED;
    }
    m_hwnd = CreateDialogParamW(g_hInst, MAKEINTRESOURCEW(m_DialogId), parent, DialogProc,
                                reinterpret_cast<LPARAM>(this));
    if (m_hwnd == nullptr) {
        return E_OUTOFMEMORY;
    }
    // The hook runs once m_hwnd is valid but before the page is placed and shown, so it can set up
    // the controls.
    OnActivate();
    Move(rect);
    return Show(SW_SHOWNORMAL);
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Deactivate() {
    if (m_hwnd == nullptr) {
        return E_UNEXPECTED;
    }
    // Keep the frame's Tab handling from looking into a page that is going.
    const LONG_PTR style = GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE);
    SetWindowLongPtrW(m_hwnd, GWL_EXSTYLE, style & ~static_cast<LONG_PTR>(WS_EX_CONTROLPARENT));
    // The hook runs before DestroyWindow, so it can still read the page's controls.
    OnDeactivate();
    DestroyWindow(m_hwnd);
    // Null handles let Activate create a new dialog later and make Show and Move refuse until
    // then.
    m_hwnd = nullptr;
    m_Dlg = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::GetPageInfo(PROPPAGEINFO* info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    // The buffer starts zeroed, so a string that cannot be loaded leaves an empty title.
    WCHAR title[256] = {};
    LoadStringW(g_hInst, static_cast<UINT>(m_TitleId), title, 256);
    // The title is task memory because the caller of GetPageInfo frees it. The extra element is
    // for the terminator: a title of 4 characters takes 5 WCHARs.
    LPOLESTR copy = static_cast<LPOLESTR>(CoTaskMemAlloc((Platform::WStrLen(title) + 1) * sizeof(WCHAR)));
    if (copy == nullptr) {
        return E_OUTOFMEMORY;
    }
    Platform::WStrCopy(copy, Platform::WStrLen(title) + 1, title);
    info->cb = sizeof(PROPPAGEINFO);
    info->pszTitle = copy;
    info->size = DialogSize(m_DialogId);
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Show(UINT showCommand) {
    if (m_hwnd == nullptr) {
        return E_UNEXPECTED;
    }
    if (showCommand != SW_SHOW && showCommand != SW_SHOWNORMAL && showCommand != SW_HIDE) {
        return E_INVALIDARG;
    }
    ShowWindow(m_hwnd, static_cast<int>(showCommand));
    InvalidateRect(m_hwnd, nullptr, TRUE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Move(LPCRECT rect) {
    if (rect == nullptr) {
        return E_POINTER;
    }
    if (m_hwnd == nullptr) {
        return E_UNEXPECTED;
    }
    // MoveWindow takes a width and height where the RECT holds edges: left 10, top 20, right 210,
    // bottom 120 become 200 by 100.
    MoveWindow(m_hwnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
}

#else  // no windows on Linux

INT_PTR CBasePropertyPage::OnReceiveMessage(HWND /*hwnd*/, UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    return FALSE;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Activate(HWND /*parent*/, LPCRECT rect, BOOL /*modal*/) {
    // The null check comes first, so a bad argument gets the same E_POINTER as on Windows.
    return rect == nullptr ? E_POINTER : E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Deactivate() { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CBasePropertyPage::GetPageInfo(PROPPAGEINFO* info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    // The empty title is a lone terminator, but still allocated, so callers can free it just as
    // they do on Windows.
    LPOLESTR title = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof(WCHAR)));
    if (title == nullptr) {
        return E_OUTOFMEMORY;
    }
    title[0] = 0;
    info->cb = sizeof(PROPPAGEINFO);
    info->pszTitle = title;
    info->size = SIZE{0, 0};
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Show(UINT /*showCommand*/) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Move(LPCRECT rect) { return rect == nullptr ? E_POINTER : E_NOTIMPL; }

#endif
