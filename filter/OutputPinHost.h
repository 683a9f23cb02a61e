#pragma once
// What an output pin needs of its filter, kept narrow so the pins can be
// built and tested on their own: the settings, the input buffers its samples
// point into, the stream's frame duration and the seeking object.

#include <cstdint>

#include "config/EConfig.h"
#include "filter/InputBufferLookup.h"
#include "parser/framework/StreamIdentifier.h"
#include "platform/Platform.h"

namespace DMX {

class OutputPinHost {
public:
    // The filter's settings record (read without the configuration lock).
    virtual const EConfig* GetSettings() = 0;
    // The input allocator's buffers; null while the input has none.
    virtual InputBufferLookup* GetInputBuffers() = 0;
    // The frame duration (100 ns) of the registry stream with this
    // identifier; false when the registry has no such stream.
    virtual bool GetFrameDuration(const SPL::StreamIdentifier& identifier, uint32_t* duration) = 0;
    // The seeking object's interface riid, with a reference; E_NOINTERFACE
    // when there is none.
    virtual HRESULT QuerySeeking(REFIID riid, void** object) = 0;

protected:
    ~OutputPinHost() = default;
};

}  // namespace DMX
