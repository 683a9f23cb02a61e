/*
 * Turns a table of class entries into COM objects. GetClassObjectFromTemplates finds the entry for
 * a class id and wraps it in a CClassFactory, whose CreateInstance calls the entry's own creation
 * function. The factory keeps a pointer into the table, so the table must outlive it.
 */
#include "platform/dshow/CFactoryTemplate.h"

#include <new>

std::atomic<LONG> CClassFactory::lockCount_{0};

CClassFactory::CClassFactory(const CFactoryTemplate* entry) : CUnknown("Class factory", nullptr), entry_(entry) {}

HRESULT STDMETHODCALLTYPE CClassFactory::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IClassFactory)) {
        return GetInterface(static_cast<IClassFactory*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

HRESULT STDMETHODCALLTYPE CClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    // An aggregating outer object must ask for IUnknown, because it needs the inner object's
    // non-delegating one to control its lifetime.
    if (outer != nullptr && !IsEqualGUID(riid, IID_IUnknown)) {
        return CLASS_E_NOAGGREGATION;
    }
    HRESULT hr = S_OK;
    CUnknown* created = entry_->CreateInstance(outer, &hr);
    if (created == nullptr) {
        // A null object with a success code is reported as E_OUTOFMEMORY, so the caller does not
        // see success without an object.
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        // No reference has been taken yet, so the object is deleted directly.
        delete created;
        return hr;
    }
    // The temporary reference destroys an object that refuses riid.
    created->NonDelegatingAddRef();
    hr = created->NonDelegatingQueryInterface(riid, object);
    created->NonDelegatingRelease();
    return hr;
}

HRESULT STDMETHODCALLTYPE CClassFactory::LockServer(BOOL lock) {
    if (lock) {
        ++lockCount_;
    } else if (lockCount_.load() > 0) {
        --lockCount_;
    }
    return S_OK;
}

HRESULT GetClassObjectFromTemplates(const CFactoryTemplate* templates, int count, REFCLSID clsid, REFIID riid,
                                    void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IClassFactory)) {
        return E_NOINTERFACE;
    }
    for (int i = 0; i < count; ++i) {
        if (templates[i].IsClassID(clsid)) {
            auto* factory = new (std::nothrow) CClassFactory(&templates[i]);
            if (factory == nullptr) {
                return E_OUTOFMEMORY;
            }
            factory->NonDelegatingAddRef();
            const HRESULT hr = factory->NonDelegatingQueryInterface(riid, object);
            factory->NonDelegatingRelease();
            return hr;
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CanUnloadServer() {
    return (CClassFactory::IsLocked() || CUnknown::LiveObjectCount() > 0) ? S_FALSE : S_OK;
}

void InitClassesFromTemplates(const CFactoryTemplate* templates, int count, BOOL loading) {
    for (int i = 0; i < count; ++i) {
        if (templates[i].m_lpfnInit != nullptr) {
            templates[i].m_lpfnInit(loading, templates[i].m_ClsID);
        }
    }
}
