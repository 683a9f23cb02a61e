// The host graph of native builds.
#ifndef _WIN32

#include "config/DemuxerSettingIds.h"
#include "filter/DemuxerFilter.h"
#include "platform/host/FileSourceFilter.h"
#include "platform/host/FilterGraph.h"
#include "tools/dmxgraph/GraphBackend.h"

namespace DmxGraph {

namespace {

// Drives a filter graph made of in-process host filters, created with new or by the
// demultiplexer's own factory functions. Init comes first, because Run, Wait and Stop go straight
// to the graph it creates. A filter or pin handed out carries a reference that the caller
// releases. SourcePin and the read-counting calls cast the source back to the host class, so they
// accept only a filter that CreateSource made.
class HostGraph : public GraphBackend {
public:
    ~HostGraph() override {
        // Null when Init was never called. Otherwise the graph is stopped before its reference is
        // given up.
        if (graph_ != nullptr) {
            graph_->Stop();
            graph_->Release();
        }
    }
    HRESULT Init() override {
        graph_ = new Host::FilterGraph;
        graph_->AddRef();
        return S_OK;
    }
    IFilterGraph* Graph() override { return graph_; }
    HRESULT CreateSource(const Platform::WString& path, IBaseFilter** source) override {
        auto* file = new Host::FileSourceFilter;
        file->AddRef();
        const HRESULT hr = file->Load(path.c_str(), nullptr);
        if (FAILED(hr)) {
            // Gives up the only reference taken here; *source is not written on this path.
            file->Release();
            return hr;
        }
        *source = file;
        return S_OK;
    }
    HRESULT CreateDemuxer(REFCLSID clsid, IBaseFilter** demuxer) override {
        // The filter as its class factory makes it.
        HRESULT hr = S_OK;
        // Only the stream-parser id is recognised; every other clsid yields the ordinary
        // demultiplexer instead of an error.
        CUnknown* made = IsEqualGUID(clsid, DMX::CLSID_StreamParser) ? DMX::DemuxerFilter::CreateStreamParser(nullptr, &hr)
                                                                     : DMX::DemuxerFilter::CreateDemuxer(nullptr, &hr);
        if (made == nullptr) return FAILED(hr) ? hr : E_OUTOFMEMORY;
        // This temporary reference keeps the new object alive during the query. A successful query
        // adds the caller's own reference, so the release below drops only the temporary one;
        // after a failed query that release lets the object go.
        made->NonDelegatingAddRef();
        hr = made->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(demuxer));
        made->NonDelegatingRelease();
        return hr;
    }
    IPin* SourcePin(IBaseFilter* source) override {
        CBasePin* pin = static_cast<Host::FileSourceFilter*>(source)->GetPin(0);
        if (pin != nullptr) pin->AddRef();
        return pin;
    }
    HRESULT Run() override { return graph_->Run(); }
    HRESULT Wait(DWORD milliseconds, LONG* code) override { return graph_->WaitForCompletion(milliseconds, code); }
    HRESULT Stop() override { return graph_->Stop(); }
    ReadCounters Counters(IBaseFilter* source) override {
        ReadCounters out;
        // A null source gets the default counters, with valid not set here.
        if (source == nullptr) return out;
        const Host::FileSourceFilter::Counters c = static_cast<Host::FileSourceFilter*>(source)->GetCounters();
        out.valid = true;
        out.bytes = c.bytesDelivered;
        // Adds up three kinds of read: 5 requests, 2 synchronous and 1 aligned read are reported
        // as 8.
        out.requests = c.requests + c.syncReads + c.alignedReads;
        out.windows = c.distinctWindows;
        return out;
    }
    void MarkReads(IBaseFilter* source) override {
        if (source != nullptr) static_cast<Host::FileSourceFilter*>(source)->MarkReads();
    }
    ReadCounters ReadsSinceMark(IBaseFilter* source) override {
        ReadCounters out;
        if (source == nullptr) return out;
        const Host::FileSourceFilter::Span span = static_cast<Host::FileSourceFilter*>(source)->GetSpan();
        out.valid = true;
        out.bytes = span.bytes;
        out.requests = span.reads;
        out.windows = span.distinctWindows;
        return out;
    }

private:
    Host::FilterGraph* graph_ = nullptr;
};

}  // namespace

std::unique_ptr<GraphBackend> MakeBackend() { return std::make_unique<HostGraph>(); }

}  // namespace DmxGraph

#endif
