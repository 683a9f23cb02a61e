#pragma once
// dmxdump's work on one file: recognise the source with the library's
// detectors in the demultiplexer's order, run the library's parse loop over
// the whole file listening to its streams, and, with an output folder,
// write streams.tsv and each stream's <name>.es and <name>.csv there.

#include "tools/dmxdump/DumpReport.h"

#include <filesystem>
#include <string>

namespace DmxDump {

struct DumpResult {
    bool ok = false;
    // Why the file was refused or could not be dumped.
    std::string error;
    DumpReport report;
};

// folder null: nothing is written. The folder is created when missing.
DumpResult RunDump(const std::string& path, const std::filesystem::path* folder);

}  // namespace DmxDump
