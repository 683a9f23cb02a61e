#pragma once
// A filter DLL loaded the way a host uses a filter it has not registered:
// LoadLibraryW, then its class factory from DllGetClassObject.

#include <windows.h>

#include <dshow.h>
#include <wrl/client.h>

#include <string>

namespace WineTest {

class FilterModule {
public:
    explicit FilterModule(const std::wstring& path);
    ~FilterModule();
    FilterModule(const FilterModule&) = delete;
    FilterModule& operator=(const FilterModule&) = delete;

    bool Loaded() const { return module_ != nullptr; }
    // A new, stand-alone object of clsid from the DLL's class factory.
    HRESULT Create(REFCLSID clsid, REFIID riid, void** object);
    // The DLL's own answer: S_OK once every object and lock it served is gone.
    HRESULT CanUnloadNow();

private:
    HMODULE module_;
};

}  // namespace WineTest
