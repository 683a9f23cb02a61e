#pragma once
// Doubles for the page tests: a page site that counts status changes, an
// object that answers no configuration interface, and a row that records
// what its editor hands it.

#include <string>
#include <vector>

#include "config/pages/PropPageDataBase.h"
#include "platform/DShow.h"

namespace PageTest {

class RecordingPageSite : public IPropertyPageSite {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IPropertyPageSite) {
            *object = static_cast<IPropertyPageSite*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
    HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD flags) override {
        statusChanges.push_back(flags);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLocaleID(LCID* locale) override {
        if (locale != nullptr) *locale = 0x409;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown** container) override {
        if (container != nullptr) *container = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

    int refs = 1;
    std::vector<DWORD> statusChanges;
};

// An object that is no configuration: QueryInterface answers only IUnknown.
class PlainObject : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (riid == IID_IUnknown) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// A row that records the values and texts its editor hands it.
class RecordingRow : public PropPageDataBase {
public:
    explicit RecordingRow(IParamConfig* param) : PropPageDataBase(param) {}
    Zelmora::BaseUtils::zmstring GetText() override { return Zelmora::BaseUtils::zmstring(WSTR("start")); }
    Zelmora::BaseUtils::zmstring GetValueText() override { return {}; }
    void SetText(const Zelmora::BaseUtils::zmstring& text) override { texts.push_back(Platform::Utf8FromWide(text.GetText())); }
    uint32_t GetValue() override { return 0; }
    void SetValue(uint32_t value) override { values.push_back(value); }

    std::vector<std::string> texts;
    std::vector<uint32_t> values;
};

// The reference count of a COM object, read by taking and giving back one.
inline ULONG RefCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

}  // namespace PageTest
