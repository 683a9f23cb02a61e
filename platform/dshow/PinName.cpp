/*
 * Copies wide strings into new[] or task memory, matching the way each receiver will free them.
 */
#include "platform/dshow/PinName.h"

#include <cstring>
#include <new>

#include "platform/WideString.h"

namespace Platform {

WCHAR* NewWideCopy(LPCWSTR text) {
    if (text == nullptr) {
        return nullptr;
    }
    const size_t length = WStrLen(text);
    // The extra character is for the terminator, which the copy below includes: "ab" takes three.
    auto* copy = new (std::nothrow) WCHAR[length + 1];
    if (copy != nullptr) {
        std::memcpy(copy, text, (length + 1) * sizeof(WCHAR));
    }
    return copy;
}

HRESULT TaskMemWideCopy(LPCWSTR text, LPWSTR* copy) {
    if (copy == nullptr) {
        return E_POINTER;
    }
    // The caller owns the result and frees it with CoTaskMemFree.
    const size_t length = WStrLen(text);
    *copy = static_cast<LPWSTR>(CoTaskMemAlloc((length + 1) * sizeof(WCHAR)));
    if (*copy == nullptr) {
        return E_OUTOFMEMORY;
    }
    WStrCopy(*copy, length + 1, text);
    return S_OK;
}

}  // namespace Platform
