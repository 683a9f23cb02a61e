/*
 * Exercises CUnknown's reference counting, interface lookup and aggregation with two small COM
 * objects. One can stand alone or live inside the other, which hands out the inner object's
 * interface as its own. Objects start with a count of zero, so a test takes a reference before it
 * uses one and the last Release destroys it. The fixture compares the number of live objects
 * before and after each test to catch leaks.
 */
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/com/CUnknown.h"

namespace {

PLATFORM_DEFINE_GUID(IID_ICounter, "{0E1D3C65-7A4B-4F3E-9A8C-1B2D3E4F5A6B}");
PLATFORM_DEFINE_GUID(IID_IOuterOnly, "{5B3C8F41-2D6E-4A70-8C9B-0F1E2D3C4B5A}");

struct ICounter : public IUnknown {
    virtual int STDMETHODCALLTYPE Next() = 0;
};

struct IOuterOnly : public IUnknown {
    virtual int STDMETHODCALLTYPE Answer() = 0;
};

// Works with or without an outer object. DECLARE_IUNKNOWN sends the IUnknown calls made on
// ICounter to the owner, while the non-delegating ones act on this object's own count.
class Counter : public CUnknown, public ICounter {
public:
    explicit Counter(LPUNKNOWN outer, bool* destroyed = nullptr) : CUnknown("Counter", outer), destroyed_(destroyed) {}
    ~Counter() override {
        // The flag belongs to the creator and must outlive this object.
        if (destroyed_ != nullptr) *destroyed_ = true;
    }
    DECLARE_IUNKNOWN

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override {
        // A null output skips this branch, so the base class gets to report E_POINTER.
        if (object != nullptr && riid == IID_ICounter) return GetInterface(static_cast<ICounter*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    int STDMETHODCALLTYPE Next() override { return ++value_; }
    ULONG Count() const { return RefCount(); }

private:
    bool* destroyed_;
    int value_ = 0;
};

// Aggregates a Counter: exposes ICounter through the inner object.
class Outer : public CUnknown, public IOuterOnly {
public:
    Outer() : CUnknown("Outer", nullptr) {
        // Passing GetOwner() makes this object the inner one's owner. Only the non-delegating
        // pointer is kept, as it is the one that controls the inner object's own lifetime.
        inner_ = (new Counter(GetOwner(), &innerDestroyed))->NonDelegatingUnknown();
        // The inner count starts at zero; this is the one reference the destructor gives back.
        // Through a delegating pointer it would count on Outer itself and keep Outer alive for
        // good.
        inner_->AddRef();
    }
    // Released in the destructor body, while innerDestroyed still exists for Counter's destructor
    // to write to.
    ~Outer() override { inner_->Release(); }
    DECLARE_IUNKNOWN

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (object != nullptr && riid == IID_IOuterOnly) return GetInterface(static_cast<IOuterOnly*>(this), object);
        if (riid == IID_ICounter) return inner_->QueryInterface(riid, object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    int STDMETHODCALLTYPE Answer() override { return 42; }
    ULONG Count() const { return RefCount(); }

    bool innerDestroyed = false;

private:
    LPUNKNOWN inner_ = nullptr;
};

class CUnknownTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(CUnknown::LiveObjectCount(), liveAtStart_); }
    // Read when the fixture is built, before the test body runs, so objects that already exist do
    // not upset the comparison.
    LONG liveAtStart_ = CUnknown::LiveObjectCount();
};

TEST_F(CUnknownTest, StandAloneObjectCountsReferencesAndDies) {
    bool destroyed = false;
    auto* counter = new Counter(nullptr, &destroyed);
    EXPECT_EQ(CUnknown::LiveObjectCount(), liveAtStart_ + 1);
    EXPECT_EQ(counter->Count(), 0u);
    EXPECT_EQ(counter->AddRef(), 1u);

    ICounter* asCounter = nullptr;
    ASSERT_EQ(counter->QueryInterface(IID_ICounter, reinterpret_cast<void**>(&asCounter)), S_OK);
    EXPECT_EQ(asCounter, static_cast<ICounter*>(counter));
    EXPECT_EQ(counter->Count(), 2u);
    EXPECT_EQ(asCounter->Next(), 1);

    IUnknown* identity = nullptr;
    ASSERT_EQ(asCounter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // The IUnknown answer is the non-delegating one. Asking for it raised the count from 2 to 3,
    // so the Release below returns 2.
    EXPECT_EQ(identity, counter->NonDelegatingUnknown());
    EXPECT_EQ(identity->Release(), 2u);

    EXPECT_EQ(asCounter->Release(), 1u);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(counter->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

TEST_F(CUnknownTest, UnknownInterfaceAndNullOutput) {
    auto* counter = new Counter(nullptr);
    counter->AddRef();
    // Starts non-null to show that a refused query clears the output.
    void* object = reinterpret_cast<void*>(counter);
    EXPECT_EQ(counter->QueryInterface(IID_IOuterOnly, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(counter->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(counter->QueryInterface(IID_ICounter, nullptr), E_POINTER);
    EXPECT_EQ(counter->Count(), 1u);
    counter->Release();
}

TEST_F(CUnknownTest, AggregatedInterfaceSharesTheOuterIdentity) {
    auto* outer = new Outer();
    IUnknown* outerUnknown = outer->NonDelegatingUnknown();
    outerUnknown->AddRef();
    // Two objects: the outer one and the Counter its constructor made.
    EXPECT_EQ(CUnknown::LiveObjectCount(), liveAtStart_ + 2);

    ICounter* counter = nullptr;
    ASSERT_EQ(outerUnknown->QueryInterface(IID_ICounter, reinterpret_cast<void**>(&counter)), S_OK);
    EXPECT_EQ(outer->Count(), 2u);  // the inner object's reference went to the outer object
    EXPECT_EQ(counter->Next(), 1);

    // QueryInterface through the inner interface reaches the outer object.
    IOuterOnly* outerOnly = nullptr;
    ASSERT_EQ(counter->QueryInterface(IID_IOuterOnly, reinterpret_cast<void**>(&outerOnly)), S_OK);
    EXPECT_EQ(outerOnly->Answer(), 42);
    IUnknown* identity = nullptr;
    ASSERT_EQ(counter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // COM compares objects by their IUnknown pointer, so the inner interface must answer with the
    // outer object's.
    EXPECT_EQ(identity, outerUnknown);
    // Four references are held on the outer object here: the first one, counter, outerOnly and
    // identity. The three releases bring it back to 1.
    identity->Release();
    outerOnly->Release();

    counter->Release();
    EXPECT_EQ(outer->Count(), 1u);
    EXPECT_FALSE(outer->innerDestroyed);
    // The last Release deletes the outer object and, through its destructor, the inner one. The
    // flag died with it, so TearDown's live count is what proves both are gone.
    EXPECT_EQ(outerUnknown->Release(), 0u);
}

TEST_F(CUnknownTest, GetInterfaceRefusesNullOutput) {
    auto* counter = new Counter(nullptr);
    EXPECT_EQ(GetInterface(counter->NonDelegatingUnknown(), nullptr), E_POINTER);
    // A refused call must not take a reference, as the caller has no pointer to release it
    // through.
    EXPECT_EQ(counter->Count(), 0u);
    void* object = nullptr;
    EXPECT_EQ(GetInterface(counter->NonDelegatingUnknown(), &object), S_OK);
    EXPECT_EQ(counter->Count(), 1u);
    counter->Release();
}

}  // namespace
