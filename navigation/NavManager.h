#pragma once
// The filter's navigation hub. The filter creates one, owns it and
// aggregates it (its outer unknown is the filter's). Its lock (the
// navigation lock) comes after the filter lock and the receive lock.
//
// So far it answers no interface: IIndexConfig is asked of it and refused
// with E_NOINTERFACE.

#include "navigation/NavFilter.h"
#include "navigation/NavInput.h"
#include "platform/DShow.h"

namespace DMX {

class NavManager : public CUnknown, public CCritSec {
public:
    // filter and filterLock outlive the manager; outer is the filter's outer unknown.
    NavManager(NavFilter* filter, LPUNKNOWN outer, CCritSec* filterLock, HRESULT* result);
    ~NavManager() override;

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // The input pin's navigation interface (not owned; null when there is no pin).
    void SetInput(NavInput* input) { input_ = input; }
    NavInput* Input() const { return input_; }
    // Tells the manager that an index describes the source.
    virtual void SetIndexed(bool indexed) { indexed_ = indexed; }
    bool IsIndexed() const { return indexed_; }

    NavFilter* Filter() const { return filter_; }
    CCritSec* FilterLock() const { return filterLock_; }

private:
    NavFilter* const filter_;
    CCritSec* const filterLock_;
    NavInput* input_ = nullptr;
    bool indexed_ = false;
};

}  // namespace DMX
