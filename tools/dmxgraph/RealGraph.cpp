// The system's graph under Windows: the graph manager, File Source (Async)
// and the demultiplexer from its registered DLL.
#ifdef _WIN32

#include "tools/dmxgraph/GraphBackend.h"

namespace DmxGraph {

namespace {

// Drives the system's filter graph through COM, holding one graph object through three interfaces:
// building, control and events. Init must succeed before Run or Wait, which use the control and
// event pointers unchecked. Filters are created by class id, so the demultiplexer has to be
// registered. Reads are not counted here: the counter calls ignore their source and return default
// values.
class RealGraph : public GraphBackend {
public:
    ~RealGraph() override {
        // Init can fail halfway, so each pointer is checked by itself. Every interface is released
        // before COM is shut down, since none may be used after that.
        if (control_ != nullptr) {
            control_->Stop();
            control_->Release();
        }
        if (events_ != nullptr) events_->Release();
        if (graph_ != nullptr) graph_->Release();
        if (initialised_) CoUninitialize();
    }
    HRESULT Init() override {
        // S_FALSE, meaning COM was already initialised on this thread, counts as success and also
        // needs its CoUninitialize. A failure, such as a thread already in another apartment mode,
        // must not be balanced, and Init carries on regardless.
        initialised_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(&graph_));
        if (FAILED(hr)) return hr;
        hr = graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_));
        if (FAILED(hr)) return hr;
        return graph_->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events_));
    }
    IFilterGraph* Graph() override { return graph_; }
    HRESULT CreateSource(const Platform::WString& path, IBaseFilter** source) override {
        HRESULT hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                      reinterpret_cast<void**>(source));
        if (FAILED(hr)) return hr;
        IFileSourceFilter* load = nullptr;
        hr = (*source)->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load));
        if (SUCCEEDED(hr)) {
            hr = load->Load(path.c_str(), nullptr);
            load->Release();
        }
        return hr;
    }
    HRESULT CreateDemuxer(REFCLSID clsid, IBaseFilter** demuxer) override {
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(demuxer));
    }
    IPin* SourcePin(IBaseFilter* source) override {
        IEnumPins* pins = nullptr;
        IPin* pin = nullptr;
        if (SUCCEEDED(source->EnumPins(&pins))) {
            // Compared with S_OK because Next reports "no more pins" as S_FALSE, which SUCCEEDED
            // would accept. The reference that Next adds to the first pin passes to the caller.
            if (pins->Next(1, &pin, nullptr) != S_OK) pin = nullptr;
            pins->Release();
        }
        return pin;
    }
    HRESULT Run() override { return control_->Run(); }
    HRESULT Wait(DWORD milliseconds, LONG* code) override {
        // A wait of 0xFFFFFFFF becomes -1 in the cast, which the interface takes as no time limit.
        const HRESULT hr = events_->WaitForCompletion(static_cast<LONG>(milliseconds), code);
        // E_ABORT is what a timeout returns; a graph that is not running is folded into the same
        // code, so callers test for one value.
        return hr == VFW_E_WRONG_STATE || hr == E_ABORT ? E_ABORT : hr;
    }
    // Unlike Run, this may be called when Init failed before obtaining the control interface.
    HRESULT Stop() override { return control_ != nullptr ? control_->Stop() : S_OK; }
    ReadCounters Counters(IBaseFilter* /*source*/) override { return ReadCounters(); }
    void MarkReads(IBaseFilter* /*source*/) override {}
    ReadCounters ReadsSinceMark(IBaseFilter* /*source*/) override { return ReadCounters(); }

private:
    bool initialised_ = false;
    IGraphBuilder* graph_ = nullptr;
    IMediaControl* control_ = nullptr;
    IMediaEvent* events_ = nullptr;
};

}  // namespace

std::unique_ptr<GraphBackend> MakeBackend() { return std::make_unique<RealGraph>(); }

}  // namespace DmxGraph

#endif
