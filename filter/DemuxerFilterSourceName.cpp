// The connected source's file name and the default index names made from it.

#include "filter/DemuxerFilter.h"
#include "platform/WideString.h"

namespace DMX {

namespace {

const WCHAR kIndexSuffix[] = {'.', 'i', 'n', 'x', 0};
constexpr size_t kIndexSuffixLength = 4;

// Releases an interface at the end of a scope.
template <class T>
struct Held {
    T* p = nullptr;
    ~Held() {
        if (p != nullptr) p->Release();
    }
};

}  // namespace

HRESULT DemuxerFilter::GetSourceFileName(WCHAR* buffer) {
    if (buffer == nullptr) {
        return E_POINTER;
    }
    buffer[0] = 0;
    Held<IPin> peer;
    HRESULT hr = input_->ConnectedTo(&peer.p);
    if (FAILED(hr)) {
        return hr;
    }
    PIN_INFO info{};
    hr = peer.p->QueryPinInfo(&info);
    if (FAILED(hr)) {
        return hr;
    }
    Held<IBaseFilter> upstream{info.pFilter};
    if (upstream.p == nullptr) {
        return E_FAIL;
    }
    Held<IFileSourceFilter> source;
    if (FAILED(upstream.p->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&source.p))) ||
        source.p == nullptr) {
        return E_FAIL;
    }
    LPOLESTR name = nullptr;
    hr = source.p->GetCurFile(&name, nullptr);
    if (FAILED(hr)) {
        return hr;
    }
    // A name that could not take the index suffix is refused, never cut: a
    // shortened name could load or overwrite another file.
    hr = S_OK;
    if (name == nullptr || name[0] == 0) {
        hr = E_FAIL;
    } else if (Platform::WStrLen(name) + kIndexSuffixLength >= kMaxPathChars) {
        hr = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    } else {
        Platform::WStrCopy(buffer, kMaxPathChars, name);
    }
    CoTaskMemFree(name);
    return hr;
}

HRESULT DemuxerFilter::NameDefaultIndex() {
    WCHAR name[kMaxPathChars];
    const HRESULT hr = GetSourceFileName(name);
    if (FAILED(hr)) {
        return hr;
    }
    const size_t length = Platform::WStrLen(name);
    Platform::WStrCopy(name + length, kMaxPathChars - length, kIndexSuffix);
    return SetIndexNames(name);
}

}  // namespace DMX
