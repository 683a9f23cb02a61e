/*
 * Wraps the COM calls a test needs to build and run a filter graph. The constructor gathers the
 * graph manager's interfaces and keeps the first failure in its result, so a caller must check
 * Result() before using the other methods, which do not test their pointers. Filters are added
 * first, then joined pin to pin, and WaitForEvent follows the run.
 */
#include "tests/wine/WineGraph.h"

#include "tests/support/TestData.h"

#include <cstdio>

namespace WineTest {

ComApartment::ComApartment() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}

ComApartment::~ComApartment() {
    // S_FALSE, for a thread already initialised, is a success too and needs its own
    // CoUninitialize; a failed call must not be balanced.
    if (SUCCEEDED(result_)) CoUninitialize();
}

std::wstring WindowsPath(const std::string& path) {
    std::wstring result;
    // The cast through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    // Each byte becomes one character, so multibyte text is not decoded.
    for (char c : path) result += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return result;
}

std::wstring TestDataPath(const std::string& name) { return WindowsPath(TestData::Path(name)); }

std::string HResultText(HRESULT hr) {
    char text[16];
    snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(hr));
    return text;
}

ComPtr<IPin> FindPin(IBaseFilter* filter, PIN_DIRECTION direction) {
    ComPtr<IEnumPins> pins;
    if (filter == nullptr || FAILED(filter->EnumPins(&pins))) return nullptr;
    ComPtr<IPin> pin;
    // ReleaseAndGetAddressOf drops the previous pin before the next one is stored.
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION pinDirection;
        if (SUCCEEDED(pin->QueryDirection(&pinDirection)) && pinDirection == direction) return pin;
    }
    return nullptr;
}

WineGraph::WineGraph() {
    result_ = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&builder_));
    if (SUCCEEDED(result_)) result_ = builder_.As(&control_);
    // control.h declares no __uuidof for IMediaEvent, so its IID is named.
    if (SUCCEEDED(result_))
        result_ = builder_->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(events_.GetAddressOf()));
    if (SUCCEEDED(result_)) result_ = builder_.As(&seeking_);
}

HRESULT WineGraph::AddNew(REFCLSID clsid, const wchar_t* name, ComPtr<IBaseFilter>& filter) {
    // Any filter the caller's pointer held is released first. If adding fails, the pointer still
    // holds the new filter.
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(filter.ReleaseAndGetAddressOf()));
    return FAILED(hr) ? hr : Add(filter.Get(), name);
}

HRESULT WineGraph::Add(IBaseFilter* filter, const wchar_t* name) { return builder_->AddFilter(filter, name); }

HRESULT WineGraph::AddFileSource(const std::wstring& path, ComPtr<IBaseFilter>& source) {
    HRESULT hr = AddNew(CLSID_AsyncReader, L"File Source (Async)", source);
    if (FAILED(hr)) return hr;
    ComPtr<IFileSourceFilter> file;
    hr = source.As(&file);
    return FAILED(hr) ? hr : file->Load(path.c_str(), nullptr);
}

HRESULT WineGraph::ConnectDirect(IBaseFilter* from, IBaseFilter* to) {
    ComPtr<IPin> out = FindPin(from, PINDIR_OUTPUT);
    ComPtr<IPin> in = FindPin(to, PINDIR_INPUT);
    // FindPin takes the first pin of a direction, connected or not, so further pins must be
    // connected through Builder().
    if (!out || !in) return VFW_E_NOT_FOUND;
    return builder_->ConnectDirect(out.Get(), in.Get(), nullptr);
}

HRESULT WineGraph::RemoveClock() {
    ComPtr<IMediaFilter> filter;
    HRESULT hr = builder_.As(&filter);
    return FAILED(hr) ? hr : filter->SetSyncSource(nullptr);
}

long WineGraph::WaitForEvent(DWORD timeoutMs, LONG_PTR* param1) {
    // The deadline is fixed once, so skipped events do not prolong the wait: after 1500 of 60000
    // ms, GetEvent gets 58500. A timeout of 0 returns at once without looking at the queue.
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return 0;
        long code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        const HRESULT hr = events_->GetEvent(&code, &p1, &p2, static_cast<long>(deadline - now));
        // E_ABORT may also come early, once the queue has been emptied: wait on.
        if (hr == E_ABORT) continue;
        if (hr != S_OK) return 0;
        // This frees whatever the parameters refer to, so param1 is usable afterwards only as a
        // plain number, not as a string or pointer.
        events_->FreeEventParams(code, p1, p2);
        switch (code) {
            case EC_CLOCK_CHANGED:
            case EC_PAUSED:
            case EC_STATE_CHANGE:
                continue;
            default:
                if (param1 != nullptr) *param1 = p1;
                return code;
        }
    }
}

}  // namespace WineTest
