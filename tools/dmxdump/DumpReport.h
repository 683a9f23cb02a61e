#pragma once
// What dmxdump prints: the source format and one line per elementary
// stream (name, program, stream_id, substream id, PID, kind, packets,
// payload bytes, first and last PTS), as aligned columns for the console or
// tab-separated with a header row for streams.tsv.

#include "tools/dmxdump/SourceFormat.h"
#include "tools/dmxdump/StreamRecord.h"

#include <ostream>
#include <string>
#include <vector>

namespace DmxDump {

struct DumpReport {
    SourceFormat format;
    std::vector<StreamSummary> streams;
};

// The fields of one stream in column order; empty where they do not apply.
std::vector<std::string> RowOf(const StreamSummary& stream);
const std::vector<std::string>& ColumnNames();

// "format: ..." and, when there are streams, a header line and one aligned
// line per stream ("-" for empty fields).
void WriteListing(std::ostream& out, const DumpReport& report);
// The header row and one row per stream, tab-separated.
void WriteTsv(std::ostream& out, const DumpReport& report);

}  // namespace DmxDump
