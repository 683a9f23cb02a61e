// dmxgraph FILE [--out DIR] [--pes] [--stream-parser] [--setting NAME=VALUE]... [--seek T] [--stop T]
//          [--rate R] [--build-index FILE.inx] [--index FILE.inx] [--analyse]
// Plays FILE through the demultiplexer into recording sinks and reports each
// output pin, or (--analyse) runs the analysis over it without a graph. Exit
// 0: played to the end (analysed); 1: the graph (the analysis) failed; 2: usage.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "tools/dmxgraph/GraphAnalyse.h"
#include "tools/dmxgraph/GraphReport.h"
#include "tools/dmxgraph/GraphRun.h"

namespace {

// Turns the command line into one Options value, then either analyses the file or plays it through
// a graph, and prints the result. Arguments are read once from left to right, and a usage error
// ends the program before any file is opened. Reports go to standard output and errors to standard
// error. The graph and the analysis return their failures as an HRESULT with the name of the
// failed step, which main turns into the exit code.
const char kUsage[] =
    "usage: dmxgraph FILE [--out DIR] [--pes] [--stream-parser] [--setting NAME=VALUE]...\n"
    "  --out DIR          write DIR/pins.tsv and per pin pin-<index>.es and pin-<index>.csv\n"
    "  --pes              connect as MPEG-2 PES where a pin offers it\n"
    "  --stream-parser    use the stream-parser variant of the filter\n"
    "  --setting N=V      set the filter's setting N to V for this run only\n"
    "  --seek T, --stop T start and stop at T seconds (the first output pin's IMediaSeeking)\n"
    "  --rate R           play at rate R (negative: backwards)\n"
    "  --build-index F    index the source on connection and save the index to F\n"
    "  --index F          load the index F before seeking\n"
    "  --analyse          analyse the source without a graph (native only): per stream first and\n"
    "                     last time, bit rates, MPEG video flags and time-code times\n";

// A number of seconds or a rate; false when arg is not one.
bool ParseNumber(const char* arg, double* value) {
    // The whole argument has to be consumed: "1.5x" stops at the x and an empty string consumes
    // nothing, so both are refused. The finite check rejects "inf", "nan" and overflows such as
    // "1e999", which strtod itself accepts.
    char* end = nullptr;
    *value = std::strtod(arg, &end);
    return end != arg && *end == '\0' && std::isfinite(*value);
}

// Converts seconds to 100-nanosecond units, rounded to the nearest: 1.5 becomes 15000000. The
// caller has to keep the value within the range of int64_t.
int64_t Units(double seconds) { return static_cast<int64_t>(std::llround(seconds * 10000000.0)); }

// Returns the exit code so that main can report and leave in one statement.
int Usage(const std::string& message) {
    std::cerr << "dmxgraph: " << message << "\n" << kUsage;
    return 2;
}

void PrintFailure(HRESULT hr, const std::string& step) {
    char code[16];
    // The cast gives %X the unsigned value it expects; E_FAIL prints as 0x80004005, ten
    // characters, which fit with the terminator.
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    std::cerr << "dmxgraph: " << step << ": " << code << " (" << DmxGraph::Meaning(hr) << ")\n";
}

}  // namespace

int main(int argc, char** argv) {
    DmxGraph::Options options;
    std::string out;
    bool analyse = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that takes a value matches only if another argument follows. A trailing --out,
        // --setting, --seek, --stop or --rate therefore falls through to the unknown-option
        // message.
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (arg == "--pes") {
            options.pes = true;
        } else if (arg == "--stream-parser") {
            options.streamParser = true;
        } else if (arg == "--setting" && i + 1 < argc) {
            const std::string setting = argv[++i];
            const size_t equals = setting.find('=');
            // The first equals sign splits the pair, so A=B=C sets A to "B=C". An empty name is
            // refused, an empty value is allowed.
            if (equals == std::string::npos || equals == 0) return Usage("--setting takes NAME=VALUE");
            options.settings.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
        } else if ((arg == "--seek" || arg == "--stop" || arg == "--rate") && i + 1 < argc) {
            double value = 0;
            // The next argument is taken even when it starts with a minus sign, which is how
            // "--rate -1" works.
            if (!ParseNumber(argv[++i], &value)) return Usage(arg + " takes a number");
            if (arg == "--rate") {
                options.rate = true;
                options.rateValue = value;
            } else if (std::fabs(value) > 9.0e11) {
                // Protects the conversion in Units: 9.0e11 seconds is 9.0e18 units, just below the
                // int64_t limit of about 9.22e18.
                return Usage(arg + " is out of range");
            } else if (arg == "--seek") {
                options.seek = true;
                options.seekTime = Units(value);
            } else {
                options.stop = true;
                options.stopTime = Units(value);
            }
        } else if (arg == "--analyse") {
            analyse = true;
        } else if (arg == "--build-index" && i + 1 < argc) {
            // Indexed on connection, saved before playing.
            options.settings.emplace_back("Indexing mode", "2");
            options.saveIndex = argv[++i];
        } else if (arg == "--index" && i + 1 < argc) {
            options.loadIndex = argv[++i];
        } else if (arg == "--build-index" || arg == "--index") {
            return Usage(arg + " takes a file");
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short for this branch and is taken as the file name.
            return Usage("unknown option " + arg);
        } else if (options.file.empty()) {
            options.file = arg;
        } else {
            return Usage("one file only");
        }
    }
    if (options.file.empty()) return Usage("no file given");
    if (analyse) {
#ifdef _WIN32
        return Usage("--analyse runs natively only");
#else
        // Only the file name is used here; graph options given alongside are parsed but have no
        // effect.
        const DmxGraph::AnalyseResult result = DmxGraph::Analyse(options.file);
        std::cout << "source: " << options.file << "\n";
        DmxGraph::WriteAnalysis(std::cout, result);
        if (FAILED(result.hr)) {
            PrintFailure(result.hr, result.failed);
            return 1;
        }
        return 0;
#endif
    }

    // Without --out only the counts are reported: no record per sample.
    options.keepSamples = !out.empty();
    const DmxGraph::Result result = DmxGraph::Run(options);
    std::cout << "source: " << options.file << "\n";
    // Written before the failure check, so whatever a failed run did gather is still reported.
    DmxGraph::WriteReport(std::cout, result);
    if (FAILED(result.hr)) {
        PrintFailure(result.hr, result.failed);
        return 1;
    }
    // Reached only after a successful run, so a failed one writes no files to the directory.
    if (!out.empty()) {
        std::string error;
        if (!DmxGraph::WriteOutputs(out, result, &error)) {
            std::cerr << "dmxgraph: " << error << "\n";
            return 1;
        }
    }
    return 0;
}
