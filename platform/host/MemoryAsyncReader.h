#pragma once
// An IAsyncReader over bytes held in memory, for code that reads a source
// synchronously (benchmarks, fuzz targets): SyncRead and Length only; the
// queued and aligned reads are not offered. Reference counted on its own;
// the bytes are not copied and must outlive it.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/dshow/Sdk.h"

namespace Host {

class MemoryAsyncReader : public IAsyncReader {
public:
    MemoryAsyncReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    virtual ~MemoryAsyncReader() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE RequestAllocator(IMemAllocator*, ALLOCATOR_PROPERTIES*, IMemAllocator**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Request(IMediaSample*, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE WaitForNext(DWORD, IMediaSample**, DWORD_PTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SyncReadAligned(IMediaSample*) override { return E_NOTIMPL; }
    // The bytes at position; S_FALSE when the source ends first (the rest
    // of buffer is left as it was).
    HRESULT STDMETHODCALLTYPE SyncRead(LONGLONG position, LONG length, BYTE* buffer) override;
    HRESULT STDMETHODCALLTYPE Length(LONGLONG* total, LONGLONG* available) override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }

private:
    const uint8_t* data_;
    size_t size_;
    std::atomic<ULONG> references_{1};
};

}  // namespace Host
