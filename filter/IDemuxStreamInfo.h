#pragma once
// IDemuxStreamInfo, on every output pin: which stream of the source the pin
// carries, and how many private header bytes its adapter strips from the
// start of each payload.

#include <cstdint>

#include "platform/Platform.h"

PLATFORM_DEFINE_GUID(IID_IDemuxStreamInfo, "{D84F3C62-DBEB-4085-9D14-DB36AFD5E3C6}");

struct IDemuxStreamInfo : public IUnknown {
    // Each writes one value; E_POINTER for a null pointer.
    virtual HRESULT STDMETHODCALLTYPE GetProgram(uint32_t* program) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStreamId(uint32_t* streamId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSubStreamId(uint32_t* substreamId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPID(uint32_t* pid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHeaderSkip(uint32_t* headerSkip) = 0;
};
