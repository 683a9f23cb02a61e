#pragma once
// The host's index of one stream, as the host hands it in through
// IIndexConfig::SetIndex: an object with at least 21 virtual slots and entry
// objects with at least 14. Only the declared slots are called; the others
// belong to the host. No interface ID is asked of either object.

#include "platform/Platform.h"

#include <cstdint>

namespace DMX {

struct IHostIndexEntry : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
    // 100 ns.
    virtual HRESULT STDMETHODCALLTYPE GetTime(uint32_t* high, uint32_t* low) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNumber(uint32_t* number) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    // The byte position where reading must start.
    virtual HRESULT STDMETHODCALLTYPE GetPosition(uint32_t* high, uint32_t* low) = 0;
    // "I", "P", "B" or "IDR" in any case; the caller frees it.
    virtual HRESULT STDMETHODCALLTYPE GetPictureType(BSTR* type) = 0;
};

struct IHostIndex : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE HasProgram(uint32_t* has) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProgram(uint32_t* program) = 0;
    virtual HRESULT STDMETHODCALLTYPE HasPID(uint32_t* has) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPID(uint32_t* pid) = 0;
    virtual HRESULT STDMETHODCALLTYPE HasStreamId(uint32_t* has) = 0;
    // stream_id in the low byte.
    virtual HRESULT STDMETHODCALLTYPE GetStreamId(uint32_t* streamId) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEntryCount(uint32_t* count) = 0;
    // 0-based; null when there is none. The caller releases it.
    virtual HRESULT STDMETHODCALLTYPE GetEntry(uint32_t index, IHostIndexEntry** entry) = 0;
};

}  // namespace DMX
