#pragma once
// dmxgraph --analyse: the source opened as the connection opens it (host
// file source, the demultiplexer's data parser), then the analysis driver
// run over the navigation parser and the records the open made, without a
// graph. Native builds only: under Windows the filter is the DLL's.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/DShow.h"

namespace DmxGraph {

struct AnalysedStream {
    std::string id;  // "pid 0x100", "stream 0xe0" or "stream 0xbd/0x80"
    int64_t firstTime = 0;
    int64_t lastTime = 0;
    uint32_t bitRate = 0;
    uint32_t measuredBitRate = 0;
    bool mpegVideo = false;
    uint8_t intraPictures = 0;
    uint8_t gopHeaders = 0;
    int64_t firstGopTime = 0;
    int64_t lastGopTime = 0;
};

struct AnalyseResult {
    HRESULT hr = S_OK;   // the open's failure, else the analysis's result
    std::string failed;  // the step that failed
    std::vector<AnalysedStream> streams;
};

AnalyseResult Analyse(const std::string& file);
// One line per stream: identifier, first and last time, bit rates (times in
// 100 ns or "-"), and for MPEG video its flags and time-code times.
void WriteAnalysis(std::ostream& out, const AnalyseResult& result);

}  // namespace DmxGraph
