/*
 * Plays bytes from a temporary file through a graph of source, filter under test and recording
 * sink, and returns what each output pin offered and delivered. Connecting the source opens the
 * stream and creates the output pins, so pins and clock samples are read only after that. Each pin
 * is described and connected, then the graph runs until the connected pins have ended. The records
 * are collected after Stop.
 */
#include "tests/filter/support/GraphRun.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>

#include "config/DemuxerSettingIds.h"
#include "filter/DemuxerFilter.h"
#include "filter/DemuxerPinOutput.h"
#include "filter/MediaTypeGuids.h"
#include "navigation/SRProgram.h"
#include "navigation/SRRoot.h"
#include "platform/host/FileSourceFilter.h"
#include "platform/host/FilterGraph.h"
#include "tests/filter/FilterTestSupport.h"
#include "tests/filter/support/OpenHarness.h"
#include "tests/platform/host/TempFile.h"
#include "tests/support/TestData.h"

namespace GraphRun {

namespace {

// Applies to each connected pin in turn, not to the whole run.
constexpr DWORD kEndWait = 20000;

void Commit(IBaseFilter* filter, const GUID& id, bool on) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
    FilterTest::CommitSetting(filter, id, v);
}

}  // namespace

// Widens char by char, which is right for ASCII names only.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

const Pin* Result::Find(const std::wstring& name) const {
    for (const Pin& pin : pins) {
        if (pin.name == name) return &pin;
    }
    return nullptr;
}

Result PlayFile(const std::string& testDataName, const Options& options) {
    return Play(TestData::ReadFile(testDataName), testDataName, options);
}

Result Play(const std::vector<uint8_t>& bytes, const std::string& fileName, const Options& options) {
    Result result;
    TestFiles::TempFile file(fileName, bytes);
    auto* graph = new Host::FilterGraph;
    graph->AddRef();
    auto* source = new Host::FileSourceFilter;
    source->AddRef();
    IBaseFilter* filter =
        OpenHarness::CreateFilter(options.streamParser ? DMX::CLSID_StreamParser : DMX::CLSID_MpegDemultiplexer);
    Host::RecordingSinkFilter* sink = nullptr;
    // If creating the filter or loading the file fails, the result keeps its initial values and
    // only the releases below run.
    if (filter != nullptr && source->Load(file.WidePath(), nullptr) == S_OK) {
        // The filter's own object behind its IBaseFilter.
        DMX::DemuxerFilter* impl = static_cast<DMX::DemuxerFilter*>(static_cast<CBaseFilter*>(filter));
        // Committed before the connection, because the stream is opened there; a negative value
        // leaves the filter's setting as it is.
        if (options.withoutPSI >= 0) Commit(filter, DMX::ParamId::SupportTSWithoutPSI, options.withoutPSI != 0);
        graph->AddFilter(source, WSTR("Source"));
        graph->AddFilter(filter, WSTR("Demultiplexer"));
        result.connect = graph->ConnectDirect(source->GetPin(0), impl->InputPin(), nullptr);
        // Read before Run, so the clock samples are those found while opening and not while
        // playing.
        std::list<DMX::SRProgram*> programs;
        impl->GetSRRoot()->GetPrograms(programs);
        if (!programs.empty()) {
            result.firstClock = programs.front()->firstClockSample;
            result.lastClock = programs.front()->lastClockSample;
        }
        const int count = static_cast<int>(impl->OutputPins()->GetCount());
        if (SUCCEEDED(result.connect) && count > 0) {
            sink = new Host::RecordingSinkFilter(count);
            sink->AddRef();
            graph->AddFilter(sink, WSTR("Sink"));
            std::vector<bool> connected(static_cast<size_t>(count), false);
            for (int i = 0; i < count; ++i) {
                DMX::DemuxerPinOutput* pin = impl->OutputPins()->GetPin(i);
                Pin info;
                info.name = FilterTest::Text(pin->Name());
                CMediaType type;
                for (int t = 0; pin->GetMediaType(t, &type) == S_OK; ++t) info.types.push_back(type);
                if (!info.types.empty()) {
                    info.major = *info.types.front().Type();
                    info.subtype = *info.types.front().Subtype();
                }
                pin->GetProgram(&info.program);
                pin->GetStreamId(&info.streamId);
                pin->GetSubStreamId(&info.substreamId);
                pin->GetPID(&info.pid);
                pin->GetHeaderSkip(&info.headerSkip);
                const CMediaType* chosen = nullptr;
                for (const CMediaType& t : info.types) {
                    // Without pes the first type offered is taken. With it, a pin that has no
                    // MPEG-2 PES type gets no choice and stays unconnected.
                    if (!options.pes || *t.Type() == DMX::kMediaTypeMPEG2PES) {
                        chosen = &t;
                        break;
                    }
                }
                if (chosen != nullptr) {
                    connected[static_cast<size_t>(i)] =
                        graph->ConnectDirect(pin, sink->GetPin(i), chosen) == S_OK;
                }
                // Unconnected pins are added too, so index i means the same pin here and in the
                // sink. The move comes last because chosen points into info.types.
                result.pins.push_back(std::move(info));
            }
            result.ended = graph->Run() == S_OK;
            for (int i = 0; i < count && result.ended; ++i) {
                // An unconnected pin gets no end of stream and would use up the whole wait. The
                // first timeout clears ended and stops the loop.
                if (connected[static_cast<size_t>(i)]) result.ended = sink->WaitForEndOfStream(i, 1, kEndWait);
            }
            graph->Stop();
            for (int i = 0; i < count; ++i) result.pins[static_cast<size_t>(i)].record = sink->Record(i);
        }
    }
    // The graph drops its references first; the ones taken here keep source, filter and sink alive
    // until their own Release. The temporary file is destroyed on return, after the source is
    // released.
    graph->Release();
    if (sink != nullptr) sink->Release();
    if (filter != nullptr) filter->Release();
    source->Release();
    return result;
}

}  // namespace GraphRun
