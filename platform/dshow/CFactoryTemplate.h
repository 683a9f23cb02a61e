#pragma once
// The class-factory table of an in-process server: one CFactoryTemplate
// per creatable class (name, class ID, create function, optional
// load/unload routine, optional filter registration record), and the
// class factory that serves an entry.

#include <atomic>

#include "platform/com/CUnknown.h"
#include "platform/dshow/AMovieSetup.h"
#include "platform/dshow/Sdk.h"

// Creates an object aggregated by outer (or stand-alone); a failure is
// stored in *result and may come with a null object.
using LPFNNewCOMObject = CUnknown* (WINAPI*)(LPUNKNOWN outer, HRESULT* result);
// Called with TRUE when the server loads and FALSE when it unloads.
using LPFNInitRoutine = void (*)(BOOL loading, const CLSID* clsid);

// An aggregate, so that servers write their tables as braced lists.
class CFactoryTemplate {
public:
    const WCHAR* m_Name;
    const CLSID* m_ClsID;
    LPFNNewCOMObject m_lpfnNew;
    LPFNInitRoutine m_lpfnInit;
    const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;

    BOOL IsClassID(REFCLSID clsid) const { return IsEqualCLSID(*m_ClsID, clsid) ? TRUE : FALSE; }
    CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result) const { return m_lpfnNew(outer, result); }
};

class CClassFactory : public CUnknown, public IClassFactory {
public:
    explicit CClassFactory(const CFactoryTemplate* entry);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // An aggregated object may only be asked for IID_IUnknown. An object
    // that does not offer riid is destroyed again.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

    // Whether some client holds the server locked.
    static BOOL IsLocked() { return lockCount_.load() > 0 ? TRUE : FALSE; }

private:
    const CFactoryTemplate* const entry_;
    static std::atomic<LONG> lockCount_;
};

// DllGetClassObject over a given table: a class factory for clsid, asked
// for riid (IID_IUnknown or IID_IClassFactory); CLASS_E_CLASSNOTAVAILABLE
// for a class the table does not have.
HRESULT GetClassObjectFromTemplates(const CFactoryTemplate* templates, int count, REFCLSID clsid, REFIID riid,
                                    void** object);
// DllCanUnloadNow: S_FALSE while the server is locked or any object of it
// (class factories included) is alive, else S_OK.
HRESULT CanUnloadServer();
// Runs every entry's load or unload routine.
void InitClassesFromTemplates(const CFactoryTemplate* templates, int count, BOOL loading);
