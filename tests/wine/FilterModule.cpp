/*
 * Loads a DLL for the lifetime of one object and looks up its COM entry points by name at each
 * call, so a failed load or a missing export comes back as E_UNEXPECTED instead of a crash.
 */
#include "tests/wine/FilterModule.h"

namespace WineTest {

namespace {

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();

template <typename Fn>
Fn Entry(HMODULE module, const char* name) {
    return module == nullptr ? nullptr : reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

FilterModule::FilterModule(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {}

// Objects obtained through Create must be released before this runs, because their code lives in
// the DLL that may be unmapped here.
FilterModule::~FilterModule() {
    if (module_ != nullptr) FreeLibrary(module_);
}

HRESULT FilterModule::Create(REFCLSID clsid, REFIID riid, void** object) {
    auto getClassObject = Entry<GetClassObjectFn>(module_, "DllGetClassObject");
    if (getClassObject == nullptr) return E_UNEXPECTED;
    Microsoft::WRL::ComPtr<IClassFactory> factory;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf()));
    // The null outer object means no aggregation.
    return FAILED(hr) ? hr : factory->CreateInstance(nullptr, riid, object);
}

HRESULT FilterModule::CanUnloadNow() {
    auto canUnloadNow = Entry<CanUnloadNowFn>(module_, "DllCanUnloadNow");
    return canUnloadNow == nullptr ? E_UNEXPECTED : canUnloadNow();
}

}  // namespace WineTest
