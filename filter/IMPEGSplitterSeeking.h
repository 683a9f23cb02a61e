#pragma once
// IMPEGSplitterSeeking: through it a host installs three callbacks that
// navigation uses for the duration and for frame-exact seeking.

#include <cstdint>

#include "platform/Platform.h"

PLATFORM_DEFINE_GUID(IID_IMPEGSplitterSeeking, "{244903E0-8E43-422F-A503-06D200C5CDF0}");

namespace DMX {

// The frame number shown at a media time (100 ns).
using TimeToFrameCallback = uint32_t(WINAPI*)(int64_t time, void* context);
// Fills the position record (129 bytes; the filter zeroes it and writes
// the u32 1 at offset 0 and the frame number at offset 4; the host writes
// the frame's i64 byte position at offset 24). True when filled.
using FrameToPositionCallback = bool(WINAPI*)(uint32_t frame, void* record, void* context);
// The duration in seconds. It receives the address of the field in which
// its context is stored, not the context itself.
using DurationCallback = double(WINAPI*)(void** contextField);

}  // namespace DMX

struct IMPEGSplitterSeeking : public IUnknown {
    // Does nothing; S_OK.
    virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;
    // Each setter stores the callback and its context (null clears); S_OK.
    virtual HRESULT STDMETHODCALLTYPE SetDurationCallback(DMX::DurationCallback callback, void* context) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTimeToFrameCallback(DMX::TimeToFrameCallback callback, void* context) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFrameToPositionCallback(DMX::FrameToPositionCallback callback,
                                                                 void* context) = 0;
};
