#pragma once
// The in-memory IStream behind CreateStreamOnHGlobal and the streams of the
// in-memory storage. Clones and reopened storage streams share the bytes,
// each with its own position.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/com/CUnknown.h"
#include "platform/linux/Storage.h"

namespace Platform {

class MemoryStream final : public CUnknown, public IStream {
public:
    using Bytes = std::vector<uint8_t>;

    explicit MemoryStream(std::shared_ptr<Bytes> bytes, std::u16string name = {});
    DECLARE_IUNKNOWN

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* written) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override;

    // Streams never grow past this (the position may point further).
    static constexpr uint64_t kMaxSize = uint64_t{1} << 31;

private:
    std::shared_ptr<Bytes> bytes_;
    std::u16string name_;
    uint64_t position_ = 0;
};

// A CoTaskMemAlloc'ed copy of name for STATSTG::pwcsName; null when empty
// or out of memory.
LPOLESTR CopyNameForStat(const std::u16string& name);

}  // namespace Platform
