/*
 * Serves reads from a memory block by clamping each request to the bytes that remain, and reports
 * the whole block as available at once. The reference count starts at one, so the creator's own
 * Release is the one that can delete the object.
 */
#include "platform/host/MemoryAsyncReader.h"

#include <cstring>

namespace Host {

HRESULT MemoryAsyncReader::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IAsyncReader)) {
        *object = static_cast<IAsyncReader*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG MemoryAsyncReader::Release() {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT MemoryAsyncReader::SyncRead(LONGLONG position, LONG length, BYTE* buffer) {
    if (buffer == nullptr && length > 0) return E_POINTER;
    if (position < 0 || length < 0) return E_INVALIDARG;
    // At or past the end only an empty read succeeds. This check also keeps the subtraction below
    // from wrapping.
    if (static_cast<unsigned long long>(position) >= size_) return length == 0 ? S_OK : S_FALSE;
    const size_t left = size_ - static_cast<size_t>(position);
    // With 10 bytes, position 8 and length 4, left is 2, so two bytes are copied and S_FALSE is
    // returned.
    const size_t n = left < static_cast<size_t>(length) ? left : static_cast<size_t>(length);
    if (n != 0) std::memcpy(buffer, data_ + position, n);
    return n == static_cast<size_t>(length) ? S_OK : S_FALSE;
}

HRESULT MemoryAsyncReader::Length(LONGLONG* total, LONGLONG* available) {
    if (total == nullptr || available == nullptr) return E_POINTER;
    *total = *available = static_cast<LONGLONG>(size_);
    return S_OK;
}

}  // namespace Host
