/*
 * Assembles a playback graph around the demultiplexer in two stages, because its output pins are
 * known only after the source is connected: Build then collects those pins, sizes a recording sink
 * to them and joins pin i to sink input i. That shared index lets Records and PinOfType match the
 * sink's records to outputs_. A failed step returns its name and leaves what was made so far for
 * Release. Since outputs_ is only appended to, Release must come before another Build.
 */
#include "tests/wine_filter/DemuxGraph.h"

#include "config/DemuxerSettingIds.h"

namespace WineTest {

DemuxGraph::~DemuxGraph() { Release(); }

std::string DemuxGraph::Build(FilterModule& module, const std::wstring& path) {
    graph_ = std::make_unique<WineGraph>();
    if (graph_->Result() != S_OK) return "graph " + HResultText(graph_->Result());
    HRESULT hr = graph_->AddFileSource(path, source_);
    if (hr != S_OK) return "file source " + HResultText(hr);
    hr = module.Create(DMX::CLSID_MpegDemultiplexer, IID_IBaseFilter, reinterpret_cast<void**>(demuxer_.GetAddressOf()));
    if (hr != S_OK) return "demultiplexer " + HResultText(hr);
    hr = graph_->Add(demuxer_.Get(), L"Demultiplexer");
    if (hr != S_OK) return "adding the demultiplexer " + HResultText(hr);
    hr = graph_->ConnectDirect(source_.Get(), demuxer_.Get());
    if (hr != S_OK) return "connecting the source " + HResultText(hr);
    ComPtr<IEnumPins> pins;
    if (demuxer_->EnumPins(&pins) != S_OK) return "pins";
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION direction{};
        if (pin->QueryDirection(&direction) == S_OK && direction == PINDIR_OUTPUT) outputs_.push_back(pin);
    }
    if (outputs_.empty()) return "no output pin";
    hr = S_OK;
    recorder_ = new Host::RecordingSinkFilter(static_cast<int>(outputs_.size()), nullptr, &hr);
    // sink_ keeps the object alive, while recorder_ is a plain pointer to the same object for the
    // recording methods. It is stored before hr is checked, so Release drops it after a failure
    // too.
    sink_ = static_cast<IBaseFilter*>(recorder_);
    if (hr != S_OK) return "sink " + HResultText(hr);
    hr = graph_->Add(sink_.Get(), L"Recording sink");
    if (hr != S_OK) return "adding the sink " + HResultText(hr);
    for (size_t i = 0; i < outputs_.size(); ++i) {
        hr = graph_->Builder()->ConnectDirect(outputs_[i].Get(), recorder_->GetPin(static_cast<int>(i)), nullptr);
        if (hr != S_OK) return "connecting pin " + std::to_string(i) + " " + HResultText(hr);
    }
    hr = graph_->RemoveClock();
    return hr == S_OK ? std::string() : "clock " + HResultText(hr);
}

ComPtr<IMediaSeeking> DemuxGraph::PinSeeking(size_t pin) const {
    ComPtr<IMediaSeeking> seeking;
    if (pin < outputs_.size()) outputs_[pin].As(&seeking);
    return seeking;
}

std::string DemuxGraph::RunToCompletion(DWORD timeoutMs) {
    const HRESULT hr = graph_->Control()->Run();
    // Run may answer S_FALSE while filters are still changing state, so only real failures end
    // here.
    if (FAILED(hr)) return "Run: " + HResultText(hr);
    long code = 0;
    // Each wait gets the full timeout again, so skipped graph-change events lengthen the total.
    do {
        code = graph_->WaitForEvent(timeoutMs);
    } while (code == EC_GRAPH_CHANGED);
    return code == EC_COMPLETE ? std::string() : "event " + HResultText(code);
}

std::vector<Host::PinRecord> DemuxGraph::Records() const {
    std::vector<Host::PinRecord> records;
    // recorder_ is null until Build reaches the sink; the result is then empty even if pins were
    // collected.
    for (size_t i = 0; recorder_ != nullptr && i < outputs_.size(); ++i) {
        records.push_back(recorder_->Record(static_cast<int>(i)));
    }
    return records;
}

int DemuxGraph::PinOfType(REFGUID major) const {
    for (size_t i = 0; recorder_ != nullptr && i < outputs_.size(); ++i) {
        if (IsEqualGUID(*recorder_->Record(static_cast<int>(i)).connectionType.Type(), major)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void DemuxGraph::Release() {
    if (graph_ && graph_->Control() != nullptr) graph_->Control()->Stop();
    outputs_.clear();
    demuxer_.Reset();
    source_.Reset();
    sink_.Reset();
    recorder_ = nullptr;
    graph_.reset();
}

}  // namespace WineTest
