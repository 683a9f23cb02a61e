#pragma once
// The graph a run uses: natively the host's graph and file source with the
// filter linked in; under Windows the system's graph manager and File
// Source (Async), with the filter from its registered DLL.

#include <memory>
#include <string>

#include "platform/DShow.h"
#include "platform/WideString.h"
#include "tools/dmxgraph/GraphRun.h"

namespace DmxGraph {

class GraphBackend {
public:
    virtual ~GraphBackend() = default;
    virtual HRESULT Init() = 0;
    virtual IFilterGraph* Graph() = 0;
    // A loaded file source, with a reference for the caller.
    virtual HRESULT CreateSource(const Platform::WString& path, IBaseFilter** source) = 0;
    virtual HRESULT CreateDemuxer(REFCLSID clsid, IBaseFilter** demuxer) = 0;
    // The source's output pin, with a reference; null when there is none.
    virtual IPin* SourcePin(IBaseFilter* source) = 0;
    virtual HRESULT Run() = 0;
    // S_OK with the ending event's code; E_ABORT on time-out.
    virtual HRESULT Wait(DWORD milliseconds, LONG* code) = 0;
    virtual HRESULT Stop() = 0;
    virtual ReadCounters Counters(IBaseFilter* source) = 0;
    // Reads from the source from MarkReads on (windows: distinct ones
    // within the span); invalid where the source keeps no counters.
    virtual void MarkReads(IBaseFilter* source) = 0;
    virtual ReadCounters ReadsSinceMark(IBaseFilter* source) = 0;
};

std::unique_ptr<GraphBackend> MakeBackend();

}  // namespace DmxGraph
