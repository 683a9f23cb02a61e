/*
 * Opens a file with the host's source filter and a demultiplexer filter, runs the navigation
 * analysis on it, and prints what was learnt of each stream. Analyse goes step by step, each step
 * needing what the earlier ones made; a step that fails sets hr and failed, and all but the
 * analysis itself then return at once. The stream data leaves as copies in AnalyseResult, so
 * WriteAnalysis needs none of the filter's objects. The code is built only where _WIN32 is not
 * defined.
 */
#include "tools/dmxgraph/GraphAnalyse.h"

#ifndef _WIN32

#include <cstdio>
#include <list>

#include "analysis/NavAnalyzeStream.h"
#include "config/SettingEnums.h"
#include "filter/DemuxerFilter.h"
#include "navigation/InputStreamReader.h"
#include "navigation/NavParser.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStreamVES.h"
#include "navigation/TimeLine.h"
#include "platform/WideString.h"
#include "platform/host/FileSourceFilter.h"

namespace DmxGraph {

namespace {

// PID mode is tested first, then the substream: PID 256 gives "pid 0x100", and stream 0xBD with
// substream 0x80 gives "stream 0xbd/0x80".
std::string IdText(const SPL::StreamIdentifier& id) {
    char text[48];
    if (id.pidMode != 0) {
        std::snprintf(text, sizeof text, "pid 0x%x", static_cast<unsigned>(id.pid));
    } else if (id.substreamId != 0) {
        std::snprintf(text, sizeof text, "stream 0x%x/0x%x", id.streamId, id.substreamId);
    } else {
        std::snprintf(text, sizeof text, "stream 0x%x", id.streamId);
    }
    return text;
}

bool IsMultiplex(uint32_t kind) {
    using namespace ZM_COMMON;
    return kind == ST_TRANSPORT || kind == ST_PROGRAM || kind == ST_SYSTEM || kind == ST_PVA;
}

// The value kNone stands for no time and prints as a dash.
std::string TimeText(int64_t t) { return t == DMX::TimeLine::kNone ? "-" : std::to_string(t); }

// Releases what the analysis made, in order.
struct Objects {
    Host::FileSourceFilter* source = nullptr;
    IAsyncReader* reader = nullptr;
    CUnknown* demuxer = nullptr;
    // Null members are skipped, so an early return from Analyse releases just what it had made.
    // The object is declared there ahead of the parser and the driver, so those are destroyed
    // first.
    ~Objects() {
        if (demuxer != nullptr) demuxer->NonDelegatingRelease();
        if (reader != nullptr) reader->Release();
        if (source != nullptr) source->Release();
    }
};

}  // namespace

AnalyseResult Analyse(const std::string& file) {
    AnalyseResult result;
    Objects o;
    o.source = new Host::FileSourceFilter;
    o.source->AddRef();
    result.hr = o.source->Load(Platform::WideFromUtf8(file).c_str(), nullptr);
    if (FAILED(result.hr)) {
        result.failed = "loading the file";
        return result;
    }
    // The reference gained here is released by Objects.
    result.hr = o.source->GetPin(0)->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&o.reader));
    if (FAILED(result.hr)) {
        result.failed = "reading the file";
        return result;
    }
    // A separate hr is kept because a null result may come with a success code, which is then
    // reported as E_OUTOFMEMORY.
    HRESULT hr = S_OK;
    o.demuxer = DMX::DemuxerFilter::CreateDemuxer(nullptr, &hr);
    if (o.demuxer == nullptr || FAILED(hr)) {
        result.hr = FAILED(hr) ? hr : E_OUTOFMEMORY;
        result.failed = "creating the demultiplexer";
        return result;
    }
    o.demuxer->NonDelegatingAddRef();
    auto* filter = static_cast<DMX::DemuxerFilter*>(o.demuxer);
    DMX::EConfig config(false);
    // Copied before Open, which needs initDataLength; Analyze later gets the same copy.
    filter->CopyConfig(&config);
    result.hr = filter->Dispatcher()->Open(o.reader, config.initDataLength);
    if (FAILED(result.hr)) {
        result.failed = "opening the source";
        return result;
    }
    DMX::DataParser* data = filter->Dispatcher()->GetDataParser();
    DMX::NavParser parser;
    SPL::ParserProcessorBase* loop = data->CreateNavigationParser(&parser);
    if (loop == nullptr) {
        result.hr = E_OUTOFMEMORY;
        result.failed = "making the navigation loop";
        return result;
    }
    const DMX::InputStreamReader reader(o.reader);
    result.hr = parser.Open(reader, loop);
    if (FAILED(result.hr)) {
        result.failed = "opening navigation";
        return result;
    }
    parser.SetBuffered(true);
    DMX::SRRoot& root = *filter->GetSRRoot();
    // A multiplex's timestamps serve navigation; a bare stream has none.
    root.Settings().timestampsUsable = IsMultiplex(data->GetKind()) ? 1 : 0;
    root.Settings().streamType = data->GetKind();
    DMX::NavAnalyzeStream driver(&parser);
    result.hr = driver.Analyze(root, reader.GetAvailableLength(), config);
    // No return here: streams are still listed after a failed analysis, with hr and failed telling
    // of it.
    if (FAILED(result.hr)) result.failed = "analysing";
    std::list<DMX::SRStream*> streams;
    root.GetStreams(streams);
    for (const DMX::SRStream* s : streams) {
        AnalysedStream a;
        a.id = IdText(s->streamId);
        a.firstTime = s->firstTime;
        a.lastTime = s->lastTime;
        a.bitRate = s->bitRate;
        a.measuredBitRate = s->measuredBitRate;
        // Picture and GOP values are read from this class alone; mpegVideo tells WriteAnalysis
        // whether to print them.
        if (const auto* ves = dynamic_cast<const DMX::SRStreamVES*>(s)) {
            a.mpegVideo = true;
            a.intraPictures = ves->intraPictures;
            a.gopHeaders = ves->gopHeaders;
            a.firstGopTime = ves->firstGopTime;
            a.lastGopTime = ves->lastGopTime;
        }
        result.streams.push_back(a);
    }
    parser.Close();
    return result;
}

void WriteAnalysis(std::ostream& out, const AnalyseResult& result) {
    for (const AnalysedStream& s : result.streams) {
        out << "stream " << s.id << ": first " << TimeText(s.firstTime) << ", last " << TimeText(s.lastTime)
            << ", bit rate " << s.bitRate << ", measured " << s.measuredBitRate;
        if (s.mpegVideo) {
            // int{} makes the two fields print as numbers even if their type is a character type.
            out << ", intra " << int{s.intraPictures} << ", gop " << int{s.gopHeaders} << ", time codes "
                << TimeText(s.firstGopTime) << " to " << TimeText(s.lastGopTime);
        }
        out << "\n";
    }
}

}  // namespace DmxGraph

#endif
