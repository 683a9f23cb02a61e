/*
 * Keeps the reference count and identity of COM objects, beside a process-wide count raised by
 * construction and lowered by destruction. A new object starts with zero references, so its
 * creator must take one before releasing. Calls through identity_ end in the non-delegating
 * methods here.
 */
#include "platform/com/CUnknown.h"

namespace {
std::atomic<LONG> gLiveObjects{0};
}

CUnknown::CUnknown(const char* name, LPUNKNOWN outer)
    : name_(name), identity_(*this), owner_(outer != nullptr ? outer : &identity_) {
    gLiveObjects.fetch_add(1);
}

CUnknown::CUnknown(const char* name, LPUNKNOWN outer, HRESULT* /*result*/) : CUnknown(name, outer) {}

CUnknown::~CUnknown() { gLiveObjects.fetch_sub(1); }

LONG CUnknown::LiveObjectCount() { return gLiveObjects.load(); }

HRESULT STDMETHODCALLTYPE CUnknown::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IUnknown)) {
        // GetInterface calls AddRef on identity_, so the reference is counted on this object even
        // when it is aggregated.
        return GetInterface(&identity_, object);
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingAddRef() { return refCount_.fetch_add(1) + 1; }

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingRelease() {
    const ULONG count = refCount_.fetch_sub(1) - 1;
    if (count == 0) {
        // A destructor that hands out and releases references to this object
        // must not delete it a second time.
        refCount_.store(1);
        delete this;
        return 0;
    }
    return count;
}

void CUnknown::NonDelegatingReleases(ULONG count) {
    // fetch_sub returns the count before subtraction: with 3 held, giving back 3 deletes the
    // object, giving back 2 leaves 1.
    if (count != 0 && refCount_.fetch_sub(count) == count) {
        refCount_.store(1);
        delete this;
    }
}

HRESULT GetInterface(LPUNKNOWN pointer, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = pointer;
    pointer->AddRef();
    return S_OK;
}
