#pragma once
// What dmxgraph prints and writes of a run: the source format, one line
// per pin (name, media type, format summary, the five IDemuxStreamInfo
// values, samples, bytes) and the source's read counters; with an output
// folder DIR/pins.tsv and per pin pin-<index>.es (the samples' bytes in
// order) and pin-<index>.csv (one row per sample).

#include <ostream>
#include <string>

#include "tools/dmxgraph/GraphRun.h"

namespace DmxGraph {

void WriteReport(std::ostream& out, const Result& result);
// False with *error when a file cannot be written.
bool WriteOutputs(const std::string& folder, const Result& result, std::string* error);

// Short names of the known media-type GUIDs, else the GUID's text.
std::string MajorName(const GUID& guid);
std::string SubtypeName(const GUID& guid);
// "720x480 400000" for video, "48000 Hz 2 ch 16 bit" for audio, "-" else.
std::string FormatSummary(const CMediaType& type);

}  // namespace DmxGraph
