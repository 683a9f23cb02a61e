#pragma once
// The property-page base: the IPropertyPage protocol a property frame
// drives (page site, the page's objects, dirty state and Apply) around six
// hooks a page overrides. On Windows the page is the dialog resource
// dialogId of the module, titled by string resource titleId, created in
// the frame's window; Linux has no windows, so there Activate, Deactivate,
// Show and Move answer E_NOTIMPL and the hooks are driven directly.

#include "platform/com/CUnknown.h"
#include "platform/dshow/Sdk.h"

class CBasePropertyPage : public CUnknown, public IPropertyPage {
public:
    CBasePropertyPage(const char* name, LPUNKNOWN outer, int dialogId, int titleId);
    ~CBasePropertyPage() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // IPropertyPage
    HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override;
    HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL modal) override;
    HRESULT STDMETHODCALLTYPE Deactivate() override;
    HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override;
    // One object connects the page to it (OnConnect), none disconnects it
    // (OnDisconnect); more than one is E_UNEXPECTED.
    HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override;
    HRESULT STDMETHODCALLTYPE Show(UINT showCommand) override;
    HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) override;
    HRESULT STDMETHODCALLTYPE IsPageDirty() override;
    // E_UNEXPECTED without objects or page site; OnApplyChanges only when
    // dirty, which clears the dirty flag when it succeeds.
    HRESULT STDMETHODCALLTYPE Apply() override;
    HRESULT STDMETHODCALLTYPE Help(LPCOLESTR helpDir) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message) override;

    // Hooks.
    virtual HRESULT OnConnect(IUnknown* object);
    virtual HRESULT OnDisconnect();
    virtual HRESULT OnActivate();
    virtual HRESULT OnDeactivate();
    virtual HRESULT OnApplyChanges();
    // Every message of the page's dialog; FALSE leaves it to the dialog
    // manager. The base keeps the page a control parent, so the Tab key
    // moves between its controls.
    virtual INT_PTR OnReceiveMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    HWND m_hwnd = nullptr;  // the page's dialog while active
    HWND m_Dlg = nullptr;   // the dialog as its WM_INITDIALOG named it
    IPropertyPageSite* m_pPageSite = nullptr;
    BOOL m_bObjectSet = FALSE;
    BOOL m_bDirty = FALSE;
    const int m_TitleId;
    const int m_DialogId;

#ifdef _WIN32
private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
#endif
};
