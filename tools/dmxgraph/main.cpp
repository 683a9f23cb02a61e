// dmxgraph FILE [--out DIR] [--pes] [--stream-parser] [--setting NAME=VALUE]...
// Plays FILE through the demultiplexer into recording sinks and reports each
// output pin. Exit 0: played to the end; 1: the graph failed; 2: usage.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "tools/dmxgraph/GraphReport.h"
#include "tools/dmxgraph/GraphRun.h"

namespace {

const char kUsage[] =
    "usage: dmxgraph FILE [--out DIR] [--pes] [--stream-parser] [--setting NAME=VALUE]...\n"
    "  --out DIR          write DIR/pins.tsv and per pin pin-<index>.es and pin-<index>.csv\n"
    "  --pes              connect as MPEG-2 PES where a pin offers it\n"
    "  --stream-parser    use the stream-parser variant of the filter\n"
    "  --setting N=V      set the filter's setting N to V for this run only\n";

// Options of features still to come.
bool IsLaterOption(const std::string& arg) {
    return arg == "--seek" || arg == "--stop" || arg == "--rate" || arg == "--index" || arg == "--build-index" ||
           arg == "--analyse";
}

int Usage(const std::string& message) {
    std::cerr << "dmxgraph: " << message << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    DmxGraph::Options options;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (arg == "--pes") {
            options.pes = true;
        } else if (arg == "--stream-parser") {
            options.streamParser = true;
        } else if (arg == "--setting" && i + 1 < argc) {
            const std::string setting = argv[++i];
            const size_t equals = setting.find('=');
            if (equals == std::string::npos || equals == 0) return Usage("--setting takes NAME=VALUE");
            options.settings.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
        } else if (IsLaterOption(arg)) {
            return Usage(arg + " is not available yet: seeking, indexing and analysis come with navigation");
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage("unknown option " + arg);
        } else if (options.file.empty()) {
            options.file = arg;
        } else {
            return Usage("one file only");
        }
    }
    if (options.file.empty()) return Usage("no file given");

    const DmxGraph::Result result = DmxGraph::Run(options);
    std::cout << "source: " << options.file << "\n";
    DmxGraph::WriteReport(std::cout, result);
    if (FAILED(result.hr)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result.hr));
        std::cerr << "dmxgraph: " << result.failed << ": " << code << " (" << DmxGraph::Meaning(result.hr)
                  << ")\n";
        return 1;
    }
    if (!out.empty()) {
        std::string error;
        if (!DmxGraph::WriteOutputs(out, result, &error)) {
            std::cerr << "dmxgraph: " << error << "\n";
            return 1;
        }
    }
    return 0;
}
