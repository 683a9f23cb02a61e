#pragma once
// The base of every COM object of this project, on both platforms:
// reference counting, aggregation through an outer (controlling) unknown,
// and a process-wide count of live objects (what DllCanUnloadNow and the
// tests' leak checks look at).
//
// A class exposes interfaces by deriving CUnknown and those interfaces,
// putting DECLARE_IUNKNOWN in its body (so each interface's IUnknown methods
// go to the owner) and overriding NonDelegatingQueryInterface:
//
//   STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
//       if (riid == IID_IThing) return GetInterface(static_cast<IThing*>(this), ppv);
//       return CUnknown::NonDelegatingQueryInterface(riid, ppv);
//   }

#include <atomic>

#include "platform/Platform.h"

// IUnknown's three methods under other names, so that an aggregated object
// can answer its outer object's calls to its own identity.
struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;

protected:
    ~INonDelegatingUnknown() = default;
};
using PNDUNKNOWN = INonDelegatingUnknown*;

class CUnknown : public INonDelegatingUnknown {
public:
    // name is a debugging label (kept, not copied); outer is the controlling
    // unknown of an aggregate, or null for a stand-alone object.
    CUnknown(const char* name, LPUNKNOWN outer);
    // The form used by class factories; *result is left unchanged.
    CUnknown(const char* name, LPUNKNOWN outer, HRESULT* result);
    virtual ~CUnknown();

    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;

    // Answers IID_IUnknown with the non-delegating unknown; everything else
    // is E_NOINTERFACE with a null pointer; a null output is E_POINTER.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    // Deletes the object when the count reaches zero.
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    // The unknown that IUnknown calls go to: the outer object when
    // aggregated, else this object's own non-delegating unknown.
    LPUNKNOWN GetOwner() const { return owner_; }
    // This object's own identity as an IUnknown whose methods are the
    // non-delegating ones: what IID_IUnknown answers with, what a class
    // factory hands out and what an outer object keeps of an inner one.
    LPUNKNOWN NonDelegatingUnknown() { return &identity_; }
    const char* GetName() const { return name_; }

    // Objects derived from CUnknown that exist right now, in this process.
    static LONG LiveObjectCount();

protected:
    ULONG RefCount() const { return refCount_.load(); }
    // Several references taken or given back in one count update (a caller
    // handing them out one by one); the last one deletes the object.
    void NonDelegatingAddRefs(ULONG count) { refCount_.fetch_add(count); }
    void NonDelegatingReleases(ULONG count);

private:
    // A real IUnknown (no reinterpretation of INonDelegatingUnknown's table)
    // whose methods are the owning object's non-delegating ones.
    class Identity final : public IUnknown {
    public:
        explicit Identity(CUnknown& object) : object_(object) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
            return object_.NonDelegatingQueryInterface(riid, object);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return object_.NonDelegatingAddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return object_.NonDelegatingRelease(); }

    private:
        CUnknown& object_;
    };

    const char* const name_;
    Identity identity_;
    LPUNKNOWN const owner_;
    std::atomic<ULONG> refCount_{0};
};

// Stores pointer in *object with a reference taken on it (through its
// IUnknown AddRef); E_POINTER when object is null.
HRESULT GetInterface(LPUNKNOWN pointer, void** object);

// IUnknown's methods of every interface a CUnknown-derived class exposes:
// they go to the owner (the outer object when aggregated).
#define DECLARE_IUNKNOWN                                                         \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override { \
        return GetOwner()->QueryInterface(riid, ppv);                            \
    }                                                                            \
    ULONG STDMETHODCALLTYPE AddRef() override { return GetOwner()->AddRef(); }   \
    ULONG STDMETHODCALLTYPE Release() override { return GetOwner()->Release(); }
