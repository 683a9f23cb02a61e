#pragma once
// Wine's graph around the filter's DLL for a real file: File Source (Async)
// -> the DLL's demultiplexer (created from its class factory, unregistered)
// -> a recording sink with one input per output pin, without a clock, so
// that every sample is rendered as it arrives.

#include <windows.h>

#include <dshow.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host/RecordingSinkFilter.h"
#include "tests/wine/FilterModule.h"
#include "tests/wine/WineGraph.h"

namespace WineTest {

class DemuxGraph {
public:
    DemuxGraph() = default;
    ~DemuxGraph();
    DemuxGraph(const DemuxGraph&) = delete;
    DemuxGraph& operator=(const DemuxGraph&) = delete;

    // Empty when the graph stands connected, else the step that failed.
    std::string Build(FilterModule& module, const std::wstring& path);

    WineGraph& Graph() { return *graph_; }
    IBaseFilter* Demuxer() const { return demuxer_.Get(); }
    const std::vector<ComPtr<IPin>>& Outputs() const { return outputs_; }
    // The pin's own IMediaSeeking, or null.
    ComPtr<IMediaSeeking> PinSeeking(size_t pin = 0) const;

    // Runs until the graph's EC_COMPLETE: empty, else what came instead.
    std::string RunToCompletion(DWORD timeoutMs = 60000);
    // Each output pin's record, in pin order.
    std::vector<Host::PinRecord> Records() const;
    // Index of the first pin connected with the major type, or -1.
    int PinOfType(REFGUID major) const;

    // Stops and releases everything it holds.
    void Release();

private:
    std::unique_ptr<WineGraph> graph_;
    ComPtr<IBaseFilter> source_, demuxer_, sink_;
    std::vector<ComPtr<IPin>> outputs_;
    Host::RecordingSinkFilter* recorder_ = nullptr;
};

}  // namespace WineTest
