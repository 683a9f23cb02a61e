#pragma once
// One run of a file through the demultiplexer: file source -> the
// demultiplexer -> one recording sink input per output pin, played to its
// end. Natively the graph, the file source and the filter are the host's
// (the filter linked in); under Windows the graph and File Source (Async)
// are the system's and the filter is the registered DLL's.
//
// Settings given for the run are set on the filter before it connects; the
// filter's settings key of this host program is removed before and after
// the run, so nothing outlives it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/DShow.h"
#include "platform/host/RecordingSinkFilter.h"

namespace DmxGraph {

struct Options {
    std::string file;
    bool pes = false;           // connect as MPEG-2 PES where a pin offers it
    bool streamParser = false;  // the stream-parser variant of the filter
    std::vector<std::pair<std::string, std::string>> settings;  // name, value
    DWORD timeoutMs = 300000;
    // Off: the sink only counts each pin's samples and bytes (PinRecord's
    // sampleCount and byteCount), keeping no record or bytes per sample.
    bool keepSamples = true;
    // Through the first output pin's IMediaSeeking before running (100 ns).
    bool seek = false;
    int64_t seekTime = 0;
    bool stop = false;
    int64_t stopTime = 0;
    bool rate = false;
    double rateValue = 1.0;
    // After connection: "Index to save" (the index built on connection) and
    // "Index to load" (before the seek); empty: neither.
    std::string saveIndex;
    std::string loadIndex;
};

struct PinResult {
    std::string name;
    std::vector<CMediaType> offered;
    uint32_t program = 0;
    uint32_t streamId = 0;
    uint32_t substreamId = 0;
    uint32_t pid = 0;
    uint32_t headerSkip = 0;
    Host::PinRecord record;  // connection type, samples and bytes
};

struct ReadCounters {
    bool valid = false;  // the system's file source keeps none
    int64_t bytes = 0;
    int64_t requests = 0;
    int64_t windows = 0;
};

struct Result {
    HRESULT hr = S_OK;   // the first failure, S_OK when played to the end
    std::string failed;  // the step that failed
    std::string format;  // "Stream type" by name
    bool usePTSAsMediaTime = false;
    std::vector<PinResult> pins;
    ReadCounters counters;
    // What the seek itself read (--seek, --stop, --rate: before playback
    // starts, so these are the scan's reads; all zero with no seek).
    ReadCounters seekReads;
    // From the first output pin's IMediaSeeking after connection: the
    // duration (100 ns) and the bits per second a second of media time
    // converts to; -1 when the pin has no seeking or the source none.
    int64_t duration = -1;
    int64_t bitRate = -1;
    // The "Base time" setting after connection (100 ns; INT64_MAX: none).
    int64_t baseTime = INT64_MAX;
};

Result Run(const Options& options);

// The meaning of a result code, for the report.
std::string Meaning(HRESULT hr);

}  // namespace DmxGraph
