/*
 * Declares the COM contracts between an object with settings, the pages that edit them and the
 * frame that shows the pages. The frame asks the object for its page class ids, creates the pages
 * and gives each a site and the objects to edit; a page reports changes back through its site. The
 * order of the virtual methods fixes the vtable layout, so it has to match in all code that shares
 * these interfaces.
 */
#pragma once
// Property-page interfaces: an object lists its pages, a frame hosts them.

#include "platform/GuidConst.h"
#include "platform/linux/Dispatch.h"
#include "platform/linux/Unknown.h"
#include "platform/linux/WinUser.h"

// By COM convention the object allocates pElems with the task allocator and the caller frees it.
struct CAUUID {
    ULONG cElems;
    GUID* pElems;
};

struct PROPPAGEINFO {
    ULONG cb;
    LPOLESTR pszTitle;
    SIZE size;
    LPOLESTR pszDocString;
    LPOLESTR pszHelpFile;
    DWORD dwHelpContext;
};

// Bit flags, so a page can report DIRTY | VALIDATE (0x3) in one OnStatusChange call.
enum PROPPAGESTATUS { PROPPAGESTATUS_DIRTY = 0x1, PROPPAGESTATUS_VALIDATE = 0x2, PROPPAGESTATUS_CLEAN = 0x4 };

PLATFORM_DEFINE_GUID(IID_ISpecifyPropertyPages, "{B196B28B-BAB4-101A-B69C-00AA00341D07}");
PLATFORM_DEFINE_GUID(IID_IPropertyPageSite, "{B196B28C-BAB4-101A-B69C-00AA00341D07}");
PLATFORM_DEFINE_GUID(IID_IPropertyPage, "{B196B28D-BAB4-101A-B69C-00AA00341D07}");

struct ISpecifyPropertyPages : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) = 0;
};

struct IPropertyPageSite : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLocaleID(LCID* locale) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown** container) = 0;
    virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message) = 0;
};

struct IPropertyPage : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) = 0;
    virtual HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL modal) = 0;
    virtual HRESULT STDMETHODCALLTYPE Deactivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) = 0;
    virtual HRESULT STDMETHODCALLTYPE Show(UINT showCommand) = 0;
    virtual HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) = 0;
    // S_OK means dirty and S_FALSE clean, so SUCCEEDED cannot tell the two apart.
    virtual HRESULT STDMETHODCALLTYPE IsPageDirty() = 0;
    virtual HRESULT STDMETHODCALLTYPE Apply() = 0;
    virtual HRESULT STDMETHODCALLTYPE Help(LPCOLESTR helpDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message) = 0;
};
